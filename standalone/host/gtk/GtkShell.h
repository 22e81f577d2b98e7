// The program's window on Linux, built with GTK 3 on its X11 backend: the main
// window "Kor-Vel" with its menu bar, the editor area (a native X window the
// plug-in's view embeds into) and the keyboard strip below it.
#pragma once

#include "HostShell.h"

#include <memory>

namespace KorvelApp {

// False when GTK cannot open an X display.
bool initialiseGtk ();
std::unique_ptr<HostShell> makeGtkShell (HostShellEvents& events);
// A modal GTK error dialog captioned "Korvel" (without an owner window).
void showGtkErrorMessage (std::u16string_view text);

} // namespace KorvelApp
