// The program's windows on Windows: the main window "HostWindow" with menu 103
// and icon 106, the child "VstWindow" the plug-in's view attaches to (HWND) and
// the keyboard strip below it, a 50 ms timer and WM_USER for restart requests.
#pragma once

#include "HostShell.h"

#include <memory>

namespace KorvelApp {

std::unique_ptr<HostShell> makeWin32Shell (HostShellEvents& events);
// A message box without owner, captioned "Korvel", with the error icon.
void showWin32ErrorMessage (std::u16string_view text);

} // namespace KorvelApp
