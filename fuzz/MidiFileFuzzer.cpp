// The renderer's MIDI file readers on arbitrary bytes: the own reader must
// refuse or read without fault; on Linux, whatever it accepts goes on to libsmf
// (which stops the program on an assertion for some malformed files) and must
// read the same there, message for message.
#include "MidiSequence.h"
#include "SmfParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
	const std::span<const std::uint8_t> bytes (data, size);
	KorvelTools::MidiSequence own;
	std::string error;
	if (!KorvelTools::parseStandardMidiFile (bytes, own, error))
		return 0;
	KorvelTools::MidiSequence seam;
	if (!KorvelTools::readMidiBytes (bytes, seam, error))
		std::abort (); // accepted by one reader, refused by the other
	if (seam.messages.size () != own.messages.size ())
		std::abort ();
	for (std::size_t i = 0; i < own.messages.size (); ++i)
	{
		const auto& a = own.messages[i];
		const auto& b = seam.messages[i];
		if (a.status != b.status || a.data1 != b.data1 || a.data2 != b.data2 ||
		    !(std::fabs (a.seconds - b.seconds) <= 1e-6 * std::max (1.0, std::fabs (a.seconds))))
			std::abort ();
	}
	return 0;
}
