// A scratch folder for tuning files that cannot be named relative to the tuning
// folder. On Linux any folder outside it will do. On Windows a folder elsewhere
// on the same drive is still reached by a relative path ("..\.."), so the folder
// has to be on another drive; under Wine Z: is the Unix root.
#pragma once

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace KorvelTest {

// Nothing when no such folder can be made here.
inline std::optional<std::filesystem::path> makeFolderOutside (const std::filesystem::path& tuningFolder,
                                                               const std::filesystem::path& scratch)
{
	namespace fs = std::filesystem;
	std::random_device random;
	const std::string name = "korvel-elsewhere-" + std::to_string (random ());
#if defined(_WIN32)
	(void)scratch;
	const fs::path base = "Z:\\tmp";
	std::error_code missing;
	if (tuningFolder.root_name () == base.root_name () || !fs::is_directory (base, missing))
		return std::nullopt;
	const fs::path folder = base / name;
#else
	(void)tuningFolder;
	const fs::path folder = scratch / name;
#endif
	std::error_code error;
	fs::create_directories (folder, error);
	if (error)
		return std::nullopt;
	return folder;
}

} // namespace KorvelTest
