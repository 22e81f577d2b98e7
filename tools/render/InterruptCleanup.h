// Removes the renderer's temporary files when the program is interrupted
// (Ctrl+C, or termination on Linux), so that no partial output stays behind.
#pragma once

#include <filesystem>

namespace KorvelTools::InterruptCleanup {

// Installs the handler (once) and adds the file; false when the list is full or
// the path is too long to keep, in which case an interruption leaves it.
bool add (const std::filesystem::path& path);
void remove (const std::filesystem::path& path);

} // namespace KorvelTools::InterruptCleanup
