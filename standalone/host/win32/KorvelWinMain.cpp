// The program's entry on Windows.
#include "CrashHandler.h"
#include "ProgramBody.h"
#include "Win32Shell.h"
#include "audio/SystemDevices.h"

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <filesystem>

int WINAPI wWinMain (HINSTANCE, HINSTANCE, PWSTR, int)
{
	INITCOMMONCONTROLSEX controls {sizeof (INITCOMMONCONTROLSEX), 0xFF};
	InitCommonControlsEx (&controls);
	CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
	KorvelApp::setFatalErrorPresenter (KorvelApp::showWin32ErrorMessage);

	wchar_t path[MAX_PATH] {};
	GetModuleFileNameW (nullptr, path, MAX_PATH);
	std::u8string folder = std::filesystem::path (path).parent_path ().u8string ();
	KorvelApp::HostEnvironment environment;
	environment.pluginPath = KorvelApp::pluginPathBeside (std::string (folder.begin (), folder.end ()));
	environment.makeShell = KorvelApp::makeWin32Shell;
	environment.makeSystemList = Quell::createSystemDeviceList;
	environment.makeLowLatencyList = Quell::createLowLatencyDeviceList;
	KorvelApp::runGuarded ([&] { KorvelApp::runProgramBody (std::move (environment)); });

	CoUninitialize ();
	return 0;
}
