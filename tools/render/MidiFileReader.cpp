#include "MidiSequence.h"

#include "FileAccess.h"
#include "SmfParser.h"

namespace KorvelTools {

namespace {
// Far beyond any musical file; keeps a wrong path from filling memory.
constexpr std::size_t kMaxMidiFileBytes = 64u << 20;
} // namespace

bool readMidiFile (const std::string& path, MidiSequence& sequence, std::string& error)
{
	sequence = {};
	std::vector<std::uint8_t> bytes;
	if (!readWholeFile (path, bytes, kMaxMidiFileBytes, error))
		return false;
	std::string reason;
	if (!parseStandardMidiFile (bytes, sequence, reason))
	{
		error = "'" + path + "' is not a readable MIDI file: " + reason;
		return false;
	}
	return true;
}

} // namespace KorvelTools
