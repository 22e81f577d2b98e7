#include "engine/HeldNotes.h"

namespace KorvelVst {

HeldNotePool::HeldNotePool ()
{
	for (auto& entry : entries)
		giveBack (&entry);
}

HeldNote* HeldNotePool::take ()
{
	HeldNote* entry = firstFree;
	if (entry != nullptr)
		firstFree = entry->next;
	return entry;
}

void HeldNotePool::giveBack (HeldNote* entry)
{
	entry->prev = nullptr;
	entry->next = firstFree;
	firstFree = entry;
}

bool HeldNoteList::append (int32_t note, float velocity, int32_t noteId)
{
	HeldNote* entry = pool.take ();
	if (entry == nullptr)
		return false;
	entry->note = note;
	entry->velocity = velocity;
	entry->noteId = noteId;
	entry->prev = tail;
	entry->next = nullptr;
	if (tail != nullptr)
		tail->next = entry;
	else
		head = entry;
	tail = entry;
	return true;
}

void HeldNoteList::remove (HeldNote* entry)
{
	if (entry->prev != nullptr)
		entry->prev->next = entry->next;
	else
		head = entry->next;
	if (entry->next != nullptr)
		entry->next->prev = entry->prev;
	else
		tail = entry->prev;
	pool.giveBack (entry);
}

void HeldNoteList::clear ()
{
	while (head != nullptr)
		remove (head);
}

HeldNote* HeldNoteList::findNote (int32_t note) const
{
	for (HeldNote* entry = head; entry != nullptr; entry = entry->next)
		if (entry->note == note)
			return entry;
	return nullptr;
}

HeldNote* HeldNoteList::findNoteId (int32_t noteId) const
{
	for (HeldNote* entry = head; entry != nullptr; entry = entry->next)
		if (entry->noteId == noteId)
			return entry;
	return nullptr;
}

} // namespace KorvelVst
