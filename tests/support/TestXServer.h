// A private X server (Xvfb) for a test process that needs real X windows, such
// as a host test that attaches the real plug-in's editor.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <string>

namespace KorvelTest {

// Starts Xvfb on a free display at first use (stopped when the process ends)
// and points DISPLAY at it; empty when Xvfb cannot be started.
const std::string& testXDisplay ();
// A mapped top-level window on that display; 0 when there is none.
unsigned long makeTestXWindow (int width, int height);
// A run loop that accepts registrations and never calls them: enough for an
// editor that is attached but never shown to anyone.
Steinberg::Linux::IRunLoop& idleRunLoop ();

} // namespace KorvelTest
