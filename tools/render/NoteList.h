// A short performance typed on the command line: notes as "note:start:length",
// separated by spaces, with the MIDI note number (0..127) and the start and
// length in seconds, e.g. "60:0:1 64:0.5:1".
#pragma once

#include "MidiSequence.h"

#include <string>
#include <string_view>

namespace KorvelTools {

// Each note becomes a note-on (velocity 127) and a note-off on channel 1. A
// note that ends where another one starts is released first, so that a repeated
// note is struck again rather than cut off.
bool parseNoteList (std::string_view text, MidiSequence& sequence, std::string& error);

} // namespace KorvelTools
