// The lines of a log or trace, without their ends: the programs write LF on
// Linux and CR LF on Windows, and the tests compare the text alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace KorvelTest {

inline std::vector<std::string> linesOf (std::istream& in)
{
	std::vector<std::string> lines;
	for (std::string line; std::getline (in, line);)
	{
		if (!line.empty () && line.back () == '\r')
			line.pop_back ();
		lines.push_back (line);
	}
	return lines;
}

inline std::vector<std::string> linesOf (const std::string& text)
{
	std::istringstream in (text);
	return linesOf (in);
}

// No lines when the file cannot be read.
inline std::vector<std::string> fileLines (const std::filesystem::path& file)
{
	std::ifstream in (file, std::ios::binary);
	return linesOf (in);
}

} // namespace KorvelTest
