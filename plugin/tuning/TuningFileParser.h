// The reader of .tun tuning files.
//
// Only the note lines of a "[Tuning]" or "[Exact Tuning]" section count (any
// letter case): "note <0..127> = <cents>", the cents being absolute. Comment
// lines start with ';'. Any other section ends a note section; lines that do not
// fit are skipped, and a later line for a note overrides an earlier one.
#pragma once

#include "tuning/TuningTextReader.h"

#include <array>

namespace KorvelVst::TuningFileParser {

// Stores the cents of every accepted note line; other notes keep their values.
// False when no note line was accepted, or when the file could not be read to
// its end.
bool parse (TuningTextReader& reader, std::array<double, 128>& cents);

} // namespace KorvelVst::TuningFileParser
