// The few things the renderer needs from the operating system, behind one seam:
// the command line as UTF-8, the program's folder, terminals, and keeping the
// plug-in's own complaints off the console while the renderer reports them.
#pragma once

#include <string>
#include <vector>

namespace KorvelTools::Platform {

// The arguments after the program name, UTF-8 on every platform (Windows reads
// the wide command line, so that any file name gets through).
std::vector<std::string> arguments (int argc, char** argv);

// Standard output and error carry UTF-8 (a Windows console is told so).
void useUtf8Console ();

// The folder of the running program, UTF-8, without a trailing separator.
std::string programFolder ();

bool standardErrorIsTerminal ();
// Columns of the terminal on standard error; 80 when it cannot be told.
int terminalColumns ();

// The renderer runs without a desktop: a plug-in that would show a dialog
// (on Linux through the display variables) writes its message instead.
void detachFromDesktop ();

// While one exists, what is written to standard error is dropped. The renderer
// uses it around plug-in calls whose failures it reports in its own words.
class StandardErrorMuted
{
public:
	StandardErrorMuted ();
	~StandardErrorMuted ();
	StandardErrorMuted (const StandardErrorMuted&) = delete;
	StandardErrorMuted& operator= (const StandardErrorMuted&) = delete;

private:
	int saved = -1;
};

} // namespace KorvelTools::Platform
