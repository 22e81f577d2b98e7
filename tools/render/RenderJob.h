// One run of korvel-render: read the input, host the plug-in, set it up (state or
// preset, tuning, parameters), render, and save what was asked for. Every file it
// produces appears only when the whole run has succeeded.
#pragma once

#include "RenderOptions.h"

#include <string>
#include <vector>

namespace KorvelTools {

struct RenderOutcome
{
	int exitCode = 0;
	// What to print: the summary on success (empty when quiet), else the one
	// line that says what went wrong.
	std::string message;
	// Lines for standard error that do not change the outcome (clipping).
	std::vector<std::string> warnings;
};

RenderOutcome runRenderJob (const RenderOptions& options);

// Where the plug-in is looked for when no path is given: VST3/Korvel.vst3 in the
// program's folder, as the build lays it out.
std::string defaultPluginPath ();

} // namespace KorvelTools
