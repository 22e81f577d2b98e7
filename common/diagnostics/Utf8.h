// The one conversion between the product's UTF-16 texts and UTF-8 (file names
// and the log file on Linux, zenity's arguments, stored names, the renderer's
// command line).
#pragma once

#include <string>
#include <string_view>

namespace Quell {

// Appends the UTF-8 form of text to out. A lone surrogate becomes U+FFFD, so a
// damaged text still produces a readable line.
void AppendUtf8(std::string& out, std::u16string_view text);
std::string ToUtf8(std::u16string_view text);

// Strict encoding, for file names: false (and out unchanged) when text holds a
// lone surrogate, which has no UTF-8 form; a stand-in character could name
// another file.
bool EncodeUtf8(std::u16string_view text, std::string& out);

// Lenient decoding, for texts shown or typed: every malformed, overlong or
// surrogate sequence becomes U+FFFD.
std::u16string ToUtf16(std::string_view text);

// Strict decoding: false (and out unchanged) for malformed, overlong or
// surrogate sequences, because a path decoded with guesses would name another file.
bool DecodeUtf8(std::string_view text, std::u16string& out);

} // namespace Quell
