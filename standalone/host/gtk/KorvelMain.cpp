// The program's entry on Linux.
#include "AudioChoice.h"
#include "CrashHandler.h"
#include "GtkShell.h"
#include "ProgramBody.h"
#include "audio/SystemDevices.h"

#include <cstdio>
#include <filesystem>

int main (int argc, char** argv)
{
	KorvelApp::AudioChoice audio;
	std::string refusal;
	if (!KorvelApp::parseAudioChoice ({argv + 1, argv + argc}, audio, refusal))
	{
		std::fprintf (stderr, "Korvel: %s\nUsage: Korvel [--audio-driver alsa|jack] [--audio-device NAME]\n",
		              refusal.c_str ());
		return 2;
	}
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
	environment.firstDeviceType = audio.type;
	environment.firstDeviceName = audio.deviceName;
	KorvelApp::runGuarded ([&] { KorvelApp::runProgramBody (std::move (environment)); });
	return 0;
}
