#pragma once

#include "CHost.h"

namespace KorvelApp {

// The program from log to exit, the same on every platform: folders and log,
// the host and its window, the MIDI ring, the automatic device choice, the
// plug-in, audio and the message loop until the window closes, then everything
// undone in reverse. Run it under runGuarded.
void runProgramBody (HostEnvironment environment);

} // namespace KorvelApp
