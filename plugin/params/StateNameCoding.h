// How the tuning file name is stored in the state stream: an ASCII-only name as
// its bytes; any other name as the marker EF BB BF followed by UTF-8. Bytes
// without the marker are read in the system's 8-bit encoding, which is how
// streams from older writers hold non-ASCII names. The terminating zero byte is
// the stream's business, not part of these bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace KorvelVst::StateNameCoding {

// Longest name a state restores, in UTF-16 code units.
constexpr std::size_t kMaxNameUnits = 127;

// Bytes kept while reading a stored name. More cannot decode to kMaxNameUnits
// units in any encoding in use, so a longer name is known to be refused without
// keeping all of it.
constexpr std::size_t kMaxStoredNameBytes = 1024;

// The name up to its first U+0000 (a zero byte would end the field early and
// shift every field after it).
std::string encode (std::u16string_view name);

// Empty when the bytes do not decode or need more than kMaxNameUnits units:
// a half-decoded name would point at a file nobody chose.
std::u16string decode (std::string_view bytes);

} // namespace KorvelVst::StateNameCoding
