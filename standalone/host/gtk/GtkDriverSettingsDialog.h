// The audio driver settings dialog on Linux: a modal GTK dialog titled
// "オーディオドライバ設定" with the controls and groups of the Windows resource,
// at the same places (two pixels per horizontal dialog unit, two and a half
// per vertical one).
#pragma once

#include "DriverSettingsDialog.h"

#include <gtk/gtk.h>

namespace KorvelApp {

// Runs until OK, Cancel or the window's close button.
void runGtkDriverSettingsDialog (GtkWindow* parent, IDriverSettingsHost& host);

} // namespace KorvelApp
