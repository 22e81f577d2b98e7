// The MIDI file seam where no packaged reader exists (Windows): the project's
// own reader.
#include "MidiSequence.h"

#include "SmfParser.h"

namespace KorvelTools {

bool readMidiBytes (std::span<const std::uint8_t> bytes, MidiSequence& sequence, std::string& error)
{
	return parseStandardMidiFile (bytes, sequence, error);
}

} // namespace KorvelTools
