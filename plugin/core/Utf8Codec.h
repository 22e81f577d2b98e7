// Strict conversion between UTF-16 and UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace KorvelVst::Utf8Codec {

// Refuses anything that is not well-formed UTF-8: stray continuation bytes,
// truncated sequences, overlong forms, encoded surrogates and values above
// U+10FFFF. Never returns a partial result.
std::optional<std::u16string> decode (std::string_view bytes);

// An unpaired surrogate has no UTF-8 form and is written as U+FFFD.
std::string encode (std::u16string_view text);

} // namespace KorvelVst::Utf8Codec
