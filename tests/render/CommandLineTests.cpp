// Reading the renderer's command line and note lists: the forms that work, and
// one clear reason for each form that does not.
#include "NoteList.h"
#include "RenderOptions.h"

#include <gtest/gtest.h>

namespace {

using namespace KorvelTools;

TEST (NoteList, NotesBecomeTimedNoteOnsAndOffs)
{
	MidiSequence sequence;
	std::string error;
	ASSERT_TRUE (parseNoteList ("  64:0.5:1\t60:0:1.5 60:1.5:0.25 ", sequence, error)) << error;
	// At 1.5 s note 60 ends and starts again: the release comes first.
	const std::vector<TimedMidiMessage> expected {
	    {0.0, 0x90, 60, 127}, {0.5, 0x90, 64, 127}, {1.5, 0x80, 64, 0},
	    {1.5, 0x80, 60, 0},   {1.5, 0x90, 60, 127}, {1.75, 0x80, 60, 0},
	};
	EXPECT_EQ (sequence.messages, expected);
	EXPECT_DOUBLE_EQ (sequence.endSeconds, 1.75);
}

TEST (NoteList, RefusesMalformedNotes)
{
	const struct
	{
		const char* text;
		const char* reason;
	} cases[] = {
	    {"", "empty"},
	    {"   ", "empty"},
	    {"60:0", "note:start:length"},
	    {"60:0:1:5", "note:start:length"},
	    {"60-0-1", "note:start:length"},
	    {"128:0:1", "0 to 127"},
	    {"-1:0:1", "0 to 127"},
	    {"C4:0:1", "0 to 127"},
	    {"60:-1:1", "seconds"},
	    {"60:0:0", "length above 0"},
	    {"60:0:nan", "seconds"},
	    {"60:0:inf", "seconds"},
	    {"60:1e9:1", "seconds"},
	    {"60:0,5:1", "seconds"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.text);
		MidiSequence sequence;
		std::string error;
		EXPECT_FALSE (parseNoteList (c.text, sequence, error));
		EXPECT_NE (error.find (c.reason), std::string::npos) << error;
	}
}

TEST (RenderCommandLine, ReadsEveryOption)
{
	RenderOptions options;
	std::string error;
	ASSERT_EQ (parseCommandLine ({"song.mid", "-o", "out.wav", "--rate=44100", "--block", "64", "--bits", "24",
	                              "--length", "2.5", "--tail=0", "--tuning", "ji.scl", "--param", "Attack=250ms",
	                              "--param=Master Tune Note=A4", "--state", "in.state", "--save-state", "out.state",
	                              "--save-preset", "out.vstpreset", "--plugin", "K.vst3", "-q"},
	                             options, error),
	           CommandLineResult::Run)
	    << error;
	EXPECT_EQ (options.midiFile, "song.mid");
	EXPECT_EQ (options.output, "out.wav");
	EXPECT_EQ (options.sampleRate, 44100);
	EXPECT_EQ (options.blockSize, 64);
	EXPECT_EQ (options.encoding, SampleEncoding::Pcm24);
	EXPECT_EQ (options.lengthSeconds, 2.5);
	EXPECT_EQ (options.tailSeconds, 0.0);
	EXPECT_EQ (options.tuningFile, "ji.scl");
	EXPECT_EQ (options.parameters, (std::vector<std::string> {"Attack=250ms", "Master Tune Note=A4"}));
	EXPECT_EQ (options.stateFile, "in.state");
	EXPECT_EQ (options.saveStateFile, "out.state");
	EXPECT_EQ (options.savePresetFile, "out.vstpreset");
	EXPECT_EQ (options.pluginPath, "K.vst3");
	EXPECT_TRUE (options.quiet);

	// Settings alone may be saved without rendering anything.
	EXPECT_EQ (parseCommandLine ({"--param", "Attack=1s", "--save-preset", "p.vstpreset"}, options, error),
	           CommandLineResult::Run);
	EXPECT_EQ (parseCommandLine ({"--notes", "60:0:1", "--help"}, options, error), CommandLineResult::ShowHelp);
}

TEST (RenderCommandLine, RefusesBadCommandLines)
{
	const struct
	{
		std::vector<std::string> arguments;
		const char* reason;
	} cases[] = {
	    {{}, "no output file"},
	    {{"--notes", "60:0:1"}, "no output file"},
	    {{"-o", "x.wav"}, "nothing to render"},
	    {{"a.mid", "b.mid", "-o", "x.wav"}, "more than one MIDI file"},
	    {{"a.mid", "--notes", "60:0:1", "-o", "x.wav"}, "either a MIDI file or --notes"},
	    {{"a.mid", "-o", "x.wav", "--state", "s", "--preset", "p"}, "either --state or --preset"},
	    {{"a.mid", "-o", "x.wav", "--volume", "3"}, "unknown option '--volume'"},
	    {{"a.mid", "-o"}, "needs a value"},
	    {{"a.mid", "-o", "x.wav", "--rate", "44.1k"}, "--rate"},
	    {{"a.mid", "-o", "x.wav", "--rate", "1000"}, "--rate"},
	    {{"a.mid", "-o", "x.wav", "--block", "0"}, "--block"},
	    {{"a.mid", "-o", "x.wav", "--block", "100000"}, "--block"},
	    {{"a.mid", "-o", "x.wav", "--bits", "8"}, "--bits"},
	    {{"a.mid", "-o", "x.wav", "--length", "0"}, "--length"},
	    {{"a.mid", "-o", "x.wav", "--length", "-3"}, "--length"},
	    {{"a.mid", "-o", "x.wav", "--tail", "nan"}, "--tail"},
	    {{"a.mid", "-o", "x.wav", "--param", "Attack"}, "--param"},
	    {{"a.mid", "-o", ""}, "--output"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (::testing::PrintToString (c.arguments));
		RenderOptions options;
		std::string error;
		EXPECT_EQ (parseCommandLine (c.arguments, options, error), CommandLineResult::Invalid);
		EXPECT_NE (error.find (c.reason), std::string::npos) << error;
	}
}

} // namespace
