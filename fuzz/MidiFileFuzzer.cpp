// The renderer's MIDI file reader on arbitrary bytes: it must refuse or read
// without fault, and what it reads must be playable: messages in time order,
// every time finite and not negative, the end not before the last message.
#include "MidiSequence.h"
#include "SmfParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
	const std::span<const std::uint8_t> bytes (data, size);
	KorvelTools::MidiSequence sequence;
	std::string error;
	if (!KorvelTools::parseStandardMidiFile (bytes, sequence, error))
	{
		if (error.empty () || !sequence.messages.empty ())
			std::abort (); // a refusal gives its reason and nothing else
		return 0;
	}
	double previous = 0;
	for (const auto& message : sequence.messages)
	{
		if (!std::isfinite (message.seconds) || message.seconds < previous || message.status < 0x80 ||
		    message.status >= 0xF0 || message.data1 > 0x7F || message.data2 > 0x7F)
			std::abort ();
		previous = message.seconds;
	}
	if (!std::isfinite (sequence.endSeconds) || sequence.endSeconds < previous)
		std::abort ();
	return 0;
}
