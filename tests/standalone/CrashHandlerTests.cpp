// The crash guard in a real process: each fault ends the test program with its
// report in the log, the fixed sentence on screen, and exit code 0.
#include "CrashHandler.h"

#include "diagnostics/DebugLog.h"
#include "diagnostics/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace KorvelTest {
namespace {

namespace fs = std::filesystem;

fs::path programFolder ()
{
#if defined(_WIN32)
	wchar_t path[MAX_PATH] {};
	GetModuleFileNameW (nullptr, path, MAX_PATH);
	return fs::path (path).parent_path ();
#else
	return fs::read_symlink ("/proc/self/exe").parent_path ();
#endif
}

std::string readFile (const fs::path& file)
{
	std::ifstream in (file, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

struct ProgramRun
{
	int exitCode;
	std::string log;
	std::string shown;
};

class CrashGuardTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		std::random_device random;
		scratch = fs::temp_directory_path () / ("korvel-crash-" + std::to_string (random ()));
		fs::create_directories (scratch);
#if !defined(_WIN32)
		setenv ("HOME", scratch.c_str (), 1);
		setenv ("XDG_CONFIG_HOME", (scratch / ".config").c_str (), 1);
		setenv ("XDG_DATA_HOME", (scratch / ".local/share").c_str (), 1);
		unsetenv ("DISPLAY");
#endif
	}
	void TearDown () override
	{
		std::error_code ignored;
		fs::remove_all (scratch, ignored);
	}

	ProgramRun run (const std::string& how)
	{
		fs::path program = programFolder () / "korvel_crash_program";
#if defined(_WIN32)
		program += ".exe";
#endif
		fs::path shown = scratch / "shown.txt";
		// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
		// "literal" + std::string.
		std::string command (1, '"');
		command.append (program.string ()).append ("\" ").append (how).append (" > \"").append (shown.string ()).append ("\"");
#if defined(_WIN32)
		command = "\"" + command + "\"";
#endif
		int status = std::system (command.c_str ());
#if !defined(_WIN32)
		status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
#endif
		Quell::PrepareFolders ();
		const std::u16string& folder = Quell::LogFolder ();
#if defined(_WIN32)
		fs::path log = fs::path (std::wstring (folder.begin (), folder.end ())) / "KorvelApp.log";
#else
		fs::path log = fs::path (Quell::ToUtf8 (folder)) / "KorvelApp.log";
#endif
		return {status, readFile (log), readFile (shown)};
	}

	fs::path scratch;
};

TEST_F (CrashGuardTest, EachFaultIsReportedAndTheProgramEndsNormally)
{
	struct Case
	{
		const char* how;
		const char* report; // regular expression for the report line
	};
	const Case cases[] = {
	    {"access", "Access Violation : code=C0000005, flag=0, adr=[0-9A-Fa-fx]+, param= 00000001 00000010"},
	    {"divide", "Divide by Zero \\(Integer\\) : code=C0000094, flag=0, adr=[0-9A-Fa-fx]+"},
	    {"throw", "x"},
#if !defined(_WIN32)
	    // Running into the stack's guard region, reported from the alternate stack.
	    {"stack", "Stack Overflow : code=C00000FD, flag=0, adr=[0-9A-Fa-fx]+, param= 0000000[01] [0-9A-F]{8}"},
#endif
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.how);
		ProgramRun result = run (c.how);
		EXPECT_EQ (result.exitCode, 0);
		std::regex line (std::string ("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ") + c.report + "\r?\n");
		EXPECT_TRUE (std::regex_search (result.log, line)) << result.log;
		EXPECT_NE (result.log.find ("after guard"), std::string::npos);
		std::regex shown (std::string ("^Sorry, this application encountered fatal error\\.\r?\n\r?\n") + c.report + "\r?\n?$");
		EXPECT_TRUE (std::regex_search (result.shown, shown)) << result.shown;
	}
}

TEST (CrashReport, NamesCodesAndParameters)
{
	KorvelApp::CrashRecord record;
	record.code = 0xC00000FD;
	record.address = nullptr;
	EXPECT_EQ (KorvelApp::formatCrashReport (record).rfind (u"Stack Overflow : code=C00000FD, flag=0, adr=", 0), 0u);
	record.code = 0x12345678;
	record.flags = 1;
	record.parameterCount = 3;
	record.parameters[0] = 0;
	record.parameters[1] = static_cast<uintptr_t> (0xABCDEF0123ull & UINTPTR_MAX);
	record.parameters[2] = 7;
	std::u16string report = KorvelApp::formatCrashReport (record);
	EXPECT_EQ (report.rfind (u"Unknown Exception : code=12345678, flag=1, adr=", 0), 0u);
	// Each parameter by its low 32 bits.
	EXPECT_NE (report.find (u", param= 00000000 CDEF0123 00000007"), std::u16string::npos) << Quell::ToUtf8 (report);
}

} // namespace
} // namespace KorvelTest
