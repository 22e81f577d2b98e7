// The audio driver settings dialog on Windows: dialog resource 104 and its
// procedure, over the shared dialog logic.
#pragma once

#include "DriverSettingsDialog.h"

#include <windows.h>

namespace KorvelApp {

// Modal until OK (1) or Cancel (2); the result of DialogBoxParam.
INT_PTR runWin32DriverSettingsDialog (HWND owner, IDriverSettingsHost& host);

} // namespace KorvelApp
