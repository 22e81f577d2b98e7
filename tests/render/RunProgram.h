// Runs a program as a user would from a shell, with its standard output and
// error captured, for tests of a command-line tool's exit codes and messages.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace RenderTest {

struct ProgramResult
{
	int exitCode = -1;
	std::string out;
	std::string err;
};

// Waits for the program to end. `scratch` is a folder for the captured output.
ProgramResult runProgram (const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch);

#if !defined(_WIN32)
// Starts the program without waiting; returns its process id.
int startProgram (const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& scratch);
// Waits for a started program; its exit code, or 128 + the signal that ended it.
int waitForProgram (int processId);
#endif

} // namespace RenderTest
