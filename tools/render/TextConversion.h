// UTF-8 (the program's texts: command line, paths, messages) to and from UTF-16
// (the plug-in's texts). Invalid sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace KorvelTools {

std::u16string utf16FromUtf8 (std::string_view text);
std::string utf8FromUtf16 (std::u16string_view text);

} // namespace KorvelTools
