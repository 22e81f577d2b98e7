// The keys that are down, and the keys released while the sustain pedal was down,
// as two ordered lists drawn from one fixed pool, so that playing never allocates.
//
// The pool can never run out: a note number is on at most one of the two lists,
// at most once. A key that goes down leaves the pedal list (it is held by the key
// again, not by the pedal), and it has one entry on the key list; a key that goes
// up while the pedal is down moves its entry to the pedal list. 128 note numbers
// thus need at most 128 entries.
#pragma once

#include <array>
#include <cstdint>

namespace KorvelVst {

struct HeldNote
{
	int32_t note = -1;
	float velocity = 0.f; // kept with the key, never used for sound
	int32_t noteId = -1;
	HeldNote* prev = nullptr;
	HeldNote* next = nullptr;
};

class HeldNotePool
{
public:
	static constexpr int32_t capacity = 128;

	HeldNotePool ();
	HeldNotePool (const HeldNotePool&) = delete;
	HeldNotePool& operator= (const HeldNotePool&) = delete;

	// Null when every entry is in use.
	HeldNote* take ();
	void giveBack (HeldNote* entry);

private:
	std::array<HeldNote, capacity> entries;
	HeldNote* firstFree = nullptr;
};

class HeldNoteList
{
public:
	explicit HeldNoteList (HeldNotePool& pool) : pool (pool) {}
	HeldNoteList (const HeldNoteList&) = delete;
	HeldNoteList& operator= (const HeldNoteList&) = delete;
	~HeldNoteList () { clear (); }

	// False (and nothing added) when the pool is exhausted.
	bool append (int32_t note, float velocity, int32_t noteId);
	void remove (HeldNote* entry);
	void clear ();

	HeldNote* findNote (int32_t note) const;
	HeldNote* findNoteId (int32_t noteId) const;
	// By note id, or by note when the id is -1.
	HeldNote* findKey (int32_t note, int32_t noteId) const
	{
		return noteId != -1 ? findNoteId (noteId) : findNote (note);
	}

	bool empty () const { return head == nullptr; }
	HeldNote* first () const { return head; }
	HeldNote* last () const { return tail; }

private:
	HeldNotePool& pool;
	HeldNote* head = nullptr;
	HeldNote* tail = nullptr;
};

} // namespace KorvelVst
