// File access shared by the renderer's readers and writers. Paths are UTF-8 in
// the program and converted to the platform's form only here.
//
// Every file the renderer produces is written under a temporary name beside its
// final place and renamed only once it is complete, so that a failed or
// interrupted run leaves no partial file under the name the user asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace KorvelTools {

std::filesystem::path pathFromUtf8 (const std::string& text);
std::string utf8FromPath (const std::filesystem::path& path);

// The whole of a regular file, refused when it is larger than maxBytes.
bool readWholeFile (const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes,
                    std::string& error);

// A file being produced: the caller writes to temporaryPath(), then commit()
// renames it to the final path. Destroyed without a commit, it removes the
// temporary file. While one exists, an interruption (Ctrl+C, termination)
// removes its temporary file before the program ends.
class PendingFile
{
public:
	explicit PendingFile (const std::string& finalPath);
	~PendingFile ();
	PendingFile (const PendingFile&) = delete;
	PendingFile& operator= (const PendingFile&) = delete;

	const std::string& temporaryPath () const { return temporary; }
	const std::string& finalPath () const { return target; }
	bool commit (std::string& error);
	void discard ();

private:
	std::string target;
	std::string temporary;
	bool pending = true;
};

// Why a file at `path` cannot be created, as far as can be told: a missing
// folder, or a folder that is not one; otherwise that it cannot be created.
std::string explainCreateFailure (const std::string& path);

} // namespace KorvelTools
