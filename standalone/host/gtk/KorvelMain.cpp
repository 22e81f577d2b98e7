// The program's entry on Linux.
#include "CrashHandler.h"
#include "GtkShell.h"
#include "ProgramBody.h"
#include "audio/SystemDevices.h"

#include <cstdio>
#include <filesystem>

int main ()
{
	if (!KorvelApp::initialiseGtk ())
	{
		std::fprintf (stderr, "Korvel needs an X display (set DISPLAY).\n");
		return 1;
	}
	KorvelApp::setFatalErrorPresenter (KorvelApp::showGtkErrorMessage);

	std::error_code error;
	std::filesystem::path program = std::filesystem::read_symlink ("/proc/self/exe", error);
	KorvelApp::HostEnvironment environment;
	environment.pluginPath = KorvelApp::pluginPathBeside (program.parent_path ().string ());
	environment.makeShell = KorvelApp::makeGtkShell;
	environment.makeSystemList = Quell::createSystemDeviceList;
	environment.makeLowLatencyList = Quell::createLowLatencyDeviceList;
	KorvelApp::runGuarded ([&] { KorvelApp::runProgramBody (std::move (environment)); });
	return 0;
}
