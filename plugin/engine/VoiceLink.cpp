#include "engine/VoiceLink.h"

#include "engine/Voice.h"

namespace KorvelVst {

void VoiceLink::unlink (Voice& voice)
{
	if (voice.prev != nullptr)
		voice.prev->next = voice.next;
	else
		head = voice.next;
	if (voice.next != nullptr)
		voice.next->prev = voice.prev;
	else
		tail = voice.prev;
	voice.prev = nullptr;
	voice.next = nullptr;
	voice.link = nullptr;
	modified = true;
}

void VoiceLink::append (Voice& voice)
{
	if (voice.link != nullptr)
		voice.link->unlink (voice);
	voice.prev = tail;
	voice.next = nullptr;
	if (tail != nullptr)
		tail->next = &voice;
	else
		head = &voice;
	tail = &voice;
	voice.link = this;
	modified = true;
}

void VoiceLink::reset ()
{
	for (Voice* voice = head; voice != nullptr; voice = voice->next)
		voice->reset ();
	modified = true;
}

void VoiceLink::process ()
{
	for (Voice* voice = head; voice != nullptr; voice = voice->next)
		voice->process ();
	modified = true;
}

float VoiceLink::getValue ()
{
	float sum = 0.f;
	for (Voice* voice = head; voice != nullptr; voice = voice->next)
		if (voice->state != Voice::Idle)
			sum += voice->output ();
	return sum;
}

} // namespace KorvelVst
