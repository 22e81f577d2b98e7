// The reader of Scala scale files (.scl).
//
// Layout, line by line: '!' comment lines anywhere before a pitch; one
// description line (whatever it holds); the note count; then that many pitches,
// one per line, each followed by anything (a remark, say). A pitch is cents
// (digits with a point: "701.955", ".5", "5."), a ratio ("3/2", "3 / 2") or a
// whole number ("2" is 2/1). Signs are not part of the format.
#pragma once

#include "tuning/TuningTextReader.h"

#include <vector>

namespace KorvelVst::ScaleFileParser {

// The pitches as frequency ratios in file order; the last one is the period.
// False for a malformed file: a count or term that does not fit (32 bits for
// the count, 64 for ratio terms), a zero denominator, a pitch that is not a
// finite positive ratio, or a file that ends before the last pitch.
bool parse (TuningTextReader& reader, std::vector<double>& pitches);

} // namespace KorvelVst::ScaleFileParser
