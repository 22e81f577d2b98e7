#include "RunProgram.h"

#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace RenderTest {

namespace {

std::string slurp (const std::filesystem::path& path)
{
	std::ifstream file (path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf ();
	return text.str ();
}

#if defined(_WIN32)

// Quotes one argument the way the C runtime splits a command line.
std::wstring quote (const std::wstring& argument)
{
	std::wstring out = L"\"";
	std::size_t backslashes = 0;
	for (wchar_t c : argument)
	{
		if (c == L'\\')
		{
			++backslashes;
			continue;
		}
		out.append (c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
		backslashes = 0;
		out += c;
	}
	out.append (2 * backslashes, L'\\');
	return out + L"\"";
}

std::wstring wide (const std::string& utf8)
{
	const auto path = std::filesystem::path (std::u8string (utf8.begin (), utf8.end ()));
	return path.wstring ();
}

HANDLE inheritableFile (const std::filesystem::path& path)
{
	SECURITY_ATTRIBUTES security {sizeof (security), nullptr, TRUE};
	return CreateFileW (path.c_str (), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
	                    FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

} // namespace

#if defined(_WIN32)

ProgramResult runProgram (const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch)
{
	std::wstring commandLine = quote (wide (program));
	for (const std::string& argument : arguments)
		commandLine += L" " + quote (wide (argument));
	// Fresh capture files for every run: under Wine a helper process that the
	// program started (the desktop or a system service) can inherit the output
	// handles and outlive it, keeping the previous run's files open, and their
	// old text would then be read as this run's.
	static int runs = 0;
	++runs;
	const std::filesystem::path outPath = scratch / ("stdout-" + std::to_string (runs) + ".txt");
	const std::filesystem::path errPath = scratch / ("stderr-" + std::to_string (runs) + ".txt");
	HANDLE out = inheritableFile (outPath);
	HANDLE err = inheritableFile (errPath);
	ProgramResult result;
	if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
	{
		if (out != INVALID_HANDLE_VALUE)
			CloseHandle (out);
		if (err != INVALID_HANDLE_VALUE)
			CloseHandle (err);
		result.exitCode = -1;
		result.err = "test: the output capture files could not be made (error " + std::to_string (GetLastError ()) + ")";
		return result;
	}
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle (STD_INPUT_HANDLE);
	startup.hStdOutput = out;
	startup.hStdError = err;
	PROCESS_INFORMATION process {};
	if (CreateProcessW (nullptr, commandLine.data (), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
	{
		WaitForSingleObject (process.hProcess, INFINITE);
		DWORD code = 0;
		GetExitCodeProcess (process.hProcess, &code);
		result.exitCode = static_cast<int> (code);
		CloseHandle (process.hThread);
		CloseHandle (process.hProcess);
	}
	CloseHandle (out);
	CloseHandle (err);
	result.out = slurp (outPath);
	result.err = slurp (errPath);
	std::error_code ignored;
	std::filesystem::remove (outPath, ignored);
	std::filesystem::remove (errPath, ignored);
	return result;
}

#else

int startProgram (const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& scratch)
{
	std::vector<std::string> all {program};
	all.insert (all.end (), arguments.begin (), arguments.end ());
	std::vector<char*> argv;
	for (std::string& argument : all)
		argv.push_back (argument.data ());
	argv.push_back (nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, (scratch / "stdout.txt").c_str (),
	                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, (scratch / "stderr.txt").c_str (),
	                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
	pid_t child = -1;
	if (posix_spawn (&child, program.c_str (), &actions, nullptr, argv.data (), environ) != 0)
		child = -1;
	posix_spawn_file_actions_destroy (&actions);
	return child;
}

int waitForProgram (int processId)
{
	int status = 0;
	if (processId <= 0 || waitpid (processId, &status, 0) != processId)
		return -1;
	if (WIFSIGNALED (status))
		return 128 + WTERMSIG (status);
	return WEXITSTATUS (status);
}

ProgramResult runProgram (const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch)
{
	ProgramResult result;
	result.exitCode = waitForProgram (startProgram (program, arguments, scratch));
	result.out = slurp (scratch / "stdout.txt");
	result.err = slurp (scratch / "stderr.txt");
	return result;
}

#endif

} // namespace RenderTest
