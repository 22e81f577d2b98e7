// Finding and opening tuning files by their UTF-16 names.
//
// Names stored by the product are relative to the tuning folder where they can
// be; on Windows the file is opened by its wide name, on other platforms by its
// UTF-8 name.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace KorvelVst::TuningFileAccess {

// True for a path that starts at a root: "/..." on Linux; "C:...", "\..." or
// "/..." on Windows.
bool isAbsolute (std::u16string_view path);

// A relative name with the platform's separators ('\' read as '/' on Linux,
// where names saved on Windows would otherwise not be found).
std::u16string toNativeSeparators (std::u16string_view relativePath);

// An absolute path as it is; a relative one below the tuning folder.
std::u16string resolve (std::u16string_view path);

// Whether the name ends in the extension (".scl"), ignoring ASCII letter case.
bool hasExtension (std::u16string_view path, std::u16string_view extension);

// Opens a regular file for reading bytes. On failure returns null and sets the
// reason to a text for the log (the system's error text where there is one).
// Directories and devices are refused: reading them could block or never end.
std::FILE* open (std::u16string_view path, std::u16string& reason);

} // namespace KorvelVst::TuningFileAccess
