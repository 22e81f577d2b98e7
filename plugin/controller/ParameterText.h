// Text helpers of the parameter classes. Every text a parameter prints lives in
// a String128 (128 UTF-16 code units, the last one always zero), and every text a
// user types is read no further than that, so nothing here can run past a buffer.
//
// Numbers are printed and read in the "C" notation (a point as decimal mark)
// whatever locale the host process has set: a host in a locale with a decimal
// comma must not turn "0.25" into 0.
#pragma once

#include "pluginterfaces/vst/vsttypes.h"
#include "utf16cast.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace KorvelVst::ParameterText {

using Steinberg::int32;
using Steinberg::int64;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

inline constexpr std::size_t kCapacity = 128;

// Length of a zero-terminated text, counted no further than kCapacity; 0 for null.
std::size_t boundedLength (const TChar* text);
// The text up to its terminator, and no further than kCapacity code units.
std::u16string_view boundedView (const TChar* text);

// Replaces `out` with `text`, cut to fit.
void assign (String128 out, std::u16string_view text);
// Appends to the text already in `out`, cut to fit.
void append (String128 out, std::u16string_view text);
// Appends 8-bit ASCII text, widened code unit by code unit.
void appendAscii (String128 out, std::string_view text);

// Appends `value` as printf's "%.*lf" prints it with this precision (a negative
// precision means 6, as for printf).
void appendFixed (String128 out, double value, int32 precision);
// Appends `value` as a signed decimal integer.
void appendInteger (String128 out, int64 value);

// Reads a decimal number from `text`, starting at code unit `offset`. The first
// comma at or after the offset counts as a decimal point; if no number starts at
// the offset, each following position is tried in turn, and text after the number
// is ignored. Leading white space, a sign, a fraction and an exponent are read.
// Infinities and "not a number" are never produced: a number too large for a
// double is no number.
std::optional<double> scanDecimal (const TChar* text, std::size_t offset = 0);

// Reads the first signed decimal integer in `text`, trying each position in turn.
// A value beyond the 64-bit range is held at the nearest end of it.
std::optional<int64> scanInteger (const TChar* text);

// True when the bounded text ends with `suffix` (compared code unit by code unit).
bool endsWith (const TChar* text, std::u16string_view suffix);

} // namespace KorvelVst::ParameterText
