// korvel-render: renders notes (a MIDI file or a note list) through the Korvel
// plug-in to an audio file, hosting the plug-in exactly as a DAW does.
#include "Platform.h"
#include "RenderJob.h"
#include "RenderOptions.h"

#include <cstdio>

int main (int argc, char** argv)
{
	using namespace KorvelTools;
	Platform::useUtf8Console ();
	RenderOptions options;
	std::string error;
	switch (parseCommandLine (Platform::arguments (argc, argv), options, error))
	{
		case CommandLineResult::ShowHelp:
			std::fputs (usageText (), stdout);
			return 0;
		case CommandLineResult::Invalid:
			std::fprintf (stderr, "korvel-render: %s (see --help)\n", error.c_str ());
			return 2;
		case CommandLineResult::Run:
			break;
	}
	const RenderOutcome outcome = runRenderJob (options);
	for (const std::string& warning : outcome.warnings)
		std::fprintf (stderr, "korvel-render: warning: %s\n", warning.c_str ());
	if (outcome.exitCode != 0)
		std::fprintf (stderr, "korvel-render: %s\n", outcome.message.c_str ());
	else if (!outcome.message.empty ())
		std::printf ("korvel-render: %s\n", outcome.message.c_str ());
	return outcome.exitCode;
}
