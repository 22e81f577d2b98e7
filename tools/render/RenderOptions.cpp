#include "RenderOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace KorvelTools {

namespace {

constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 384000;
constexpr int kLargestBlock = 8192;
constexpr double kLongestSeconds = 24 * 3600;

template <typename Number>
bool parseNumber (const std::string& text, Number& value)
{
	const char* end = text.data () + text.size ();
	auto [stop, code] = std::from_chars (text.data (), end, value);
	return code == std::errc () && stop == end && !text.empty ();
}

bool parseSeconds (const std::string& text, double& seconds, bool allowZero)
{
	return parseNumber (text, seconds) && std::isfinite (seconds) && (allowZero ? seconds >= 0 : seconds > 0) &&
	       seconds <= kLongestSeconds;
}

} // namespace

const char* usageText ()
{
	return "usage: korvel-render [options] (MIDIFILE | --notes LIST) -o OUTPUT.wav\n"
	       "\n"
	       "Renders notes through the Korvel plug-in, hosted as a DAW hosts it, to a WAV file.\n"
	       "\n"
	       "Input:\n"
	       "  MIDIFILE               a Standard MIDI File (formats 0 and 1)\n"
	       "  --notes LIST           notes as note:start:length in seconds, e.g. \"60:0:1 64:0.5:1\"\n"
	       "Output:\n"
	       "  -o, --output FILE      the WAV file to write\n"
	       "  --rate HZ              sample rate, 8000 to 384000 (default 48000)\n"
	       "  --block N              block size in samples, 1 to 8192 (default 512)\n"
	       "  --bits 32|24|16        32-bit float (default), or 24- or 16-bit integer samples\n"
	       "  --length SECONDS       exact length; otherwise the render ends when the sound has died away\n"
	       "  --tail SECONDS         the longest the sound may ring on after the last note (default 30)\n"
	       "Sound:\n"
	       "  --tuning FILE          a scale (.scl) or tuning (.tun) file, loaded as the editor loads it\n"
	       "  --param NAME=VALUE     a parameter by title or id, the value as the plug-in shows it,\n"
	       "                         e.g. --param Attack=250ms --param \"Master Tune Note=A4\" (repeatable)\n"
	       "  --list-params          print the parameters that can be set, and exit\n"
	       "  --state FILE           restore a processor state before rendering\n"
	       "  --preset FILE          load a VST 3 preset (.vstpreset) before rendering\n"
	       "  --save-state FILE      save the processor state after rendering\n"
	       "  --save-preset FILE     save a VST 3 preset after rendering\n"
	       "Other:\n"
	       "  --plugin PATH          the plug-in to host (default: VST3/Korvel.vst3 beside this program)\n"
	       "  -q, --quiet            no progress bar and no summary\n"
	       "  -h, --help             this text\n";
}

CommandLineResult parseCommandLine (const std::vector<std::string>& arguments, RenderOptions& options,
                                    std::string& error)
{
	options = {};
	using Handler = std::function<bool (const std::string&)>;
	const auto text = [] (std::string& field) {
		return Handler ([&field] (const std::string& value) {
			field = value;
			return !value.empty ();
		});
	};
	const std::map<std::string, Handler> withValue {
	    {"--output", text (options.output)},
	    {"--tuning", text (options.tuningFile)},
	    {"--state", text (options.stateFile)},
	    {"--save-state", text (options.saveStateFile)},
	    {"--preset", text (options.presetFile)},
	    {"--save-preset", text (options.savePresetFile)},
	    {"--plugin", text (options.pluginPath)},
	    {"--notes", [&] (const std::string& value) {
		     options.noteList = value;
		     return true;
	     }},
	    {"--param", [&] (const std::string& value) {
		     options.parameters.push_back (value);
		     return value.find ('=') != std::string::npos;
	     }},
	    {"--rate", [&] (const std::string& value) {
		     return parseNumber (value, options.sampleRate) && options.sampleRate >= kLowestRate &&
		            options.sampleRate <= kHighestRate;
	     }},
	    {"--block", [&] (const std::string& value) {
		     return parseNumber (value, options.blockSize) && options.blockSize >= 1 &&
		            options.blockSize <= kLargestBlock;
	     }},
	    {"--bits", [&] (const std::string& value) {
		     if (value == "32")
			     options.encoding = SampleEncoding::Float32;
		     else if (value == "24")
			     options.encoding = SampleEncoding::Pcm24;
		     else if (value == "16")
			     options.encoding = SampleEncoding::Pcm16;
		     else
			     return false;
		     return true;
	     }},
	    {"--length", [&] (const std::string& value) {
		     double seconds = 0;
		     if (!parseSeconds (value, seconds, false))
			     return false;
		     options.lengthSeconds = seconds;
		     return true;
	     }},
	    {"--tail", [&] (const std::string& value) { return parseSeconds (value, options.tailSeconds, true); }},
	};
	const std::map<std::string, std::string> shortNames {{"-o", "--output"}};

	for (std::size_t i = 0; i < arguments.size (); ++i)
	{
		std::string argument = arguments[i];
		if (argument == "-h" || argument == "--help")
			return CommandLineResult::ShowHelp;
		if (argument == "-q" || argument == "--quiet")
		{
			options.quiet = true;
			continue;
		}
		if (argument == "--list-params")
		{
			options.listParameters = true;
			continue;
		}
		if (argument.size () < 2 || argument[0] != '-')
		{
			if (!options.midiFile.empty ())
			{
				error = "more than one MIDI file given ('" + options.midiFile + "' and '" + argument + "')";
				return CommandLineResult::Invalid;
			}
			options.midiFile = argument;
			continue;
		}
		std::optional<std::string> inlineValue;
		if (const auto equals = argument.find ('='); argument.rfind ("--", 0) == 0 && equals != std::string::npos)
		{
			inlineValue = argument.substr (equals + 1);
			argument.resize (equals);
		}
		if (auto alias = shortNames.find (argument); alias != shortNames.end ())
			argument = alias->second;
		auto handler = withValue.find (argument);
		if (handler == withValue.end ())
		{
			error = "unknown option '" + argument + "'";
			return CommandLineResult::Invalid;
		}
		if (!inlineValue && i + 1 >= arguments.size ())
		{
			error = "option '" + argument + "' needs a value";
			return CommandLineResult::Invalid;
		}
		const std::string value = inlineValue ? *inlineValue : arguments[++i];
		if (!handler->second (value))
		{
			error = "option '" + argument + "' cannot take the value '" + value + "'";
			return CommandLineResult::Invalid;
		}
	}

	if (options.listParameters)
		return CommandLineResult::Run;
	if (!options.midiFile.empty () && options.noteList)
	{
		error = "give either a MIDI file or --notes, not both";
		return CommandLineResult::Invalid;
	}
	if (!options.stateFile.empty () && !options.presetFile.empty ())
	{
		error = "give either --state or --preset, not both";
		return CommandLineResult::Invalid;
	}
	const bool savesSettings = !options.saveStateFile.empty () || !options.savePresetFile.empty ();
	const bool hasInput = !options.midiFile.empty () || options.noteList.has_value ();
	if (options.output.empty () && (hasInput || !savesSettings))
	{
		error = "no output file: give -o FILE.wav";
		return CommandLineResult::Invalid;
	}
	if (!options.output.empty () && !hasInput)
	{
		error = "nothing to render: give a MIDI file or --notes";
		return CommandLineResult::Invalid;
	}
	return CommandLineResult::Run;
}

} // namespace KorvelTools
