// korvel-render as a user runs it: one clear line and a non-zero exit code for
// every bad command line or file, and never an output file left behind by a
// failed or interrupted run.
#include "RenderSupport.h"
#include "RunProgram.h"
#include "ScratchFolder.h"
#include "SmfBytes.h"

#include "FileAccess.h"
#include "PresetFileData.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#if !defined(_WIN32)
#include <csignal>
#endif

namespace {

using namespace RenderTest;
namespace fs = std::filesystem;

class RenderProgram : public ScratchFolder
{
protected:
	void SetUp () override
	{
		ScratchFolder::SetUp ();
		work = scratch / "work";
		capture = scratch / "capture";
		fs::create_directories (work);
		fs::create_directories (capture);
	}

	ProgramResult run (const std::vector<std::string>& arguments)
	{
		return runProgram (KORVEL_RENDER_PATH, arguments, capture);
	}
	std::string put (const char* name, const Bytes& bytes)
	{
		std::ofstream (KorvelTools::pathFromUtf8 (in (name)), std::ios::binary)
		    .write (reinterpret_cast<const char*> (bytes.data ()), std::streamsize (bytes.size ()));
		return in (name);
	}
	// Names are UTF-8 (a plain char path would be read in the ANSI code page on Windows).
	std::string in (const char* name) { return KorvelTools::utf8FromPath (work / KorvelTools::pathFromUtf8 (name)); }
	std::vector<std::string> files ()
	{
		std::vector<std::string> names;
		for (const auto& entry : fs::directory_iterator (work))
			names.push_back (KorvelTools::utf8FromPath (entry.path ().filename ()));
		std::sort (names.begin (), names.end ());
		return names;
	}

	fs::path work, capture;
};

TEST_F (RenderProgram, BadInputGivesOneLineAndNoFile)
{
	const Bytes truncatedMidi = file ({header (0, 1, 96), Bytes {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90, 0x3C}});
	const std::string brokenMidi = put ("broken.mid", truncatedMidi);
	const std::string badScale = put ("bad.scl", {'n', 'o', 't', '\n', 'a', '\n', 's', 'c', 'a', 'l', 'e', '\n'});
	const std::string textFile = put ("scale.txt", {'1', '\n'});
	const std::string badState = put ("bad.state", {0, 0, 1, 2});
	std::vector<std::uint8_t> preset;
	std::string error;
	const Steinberg::TUID otherPlugin = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	ASSERT_TRUE (KorvelTools::makePresetFile (otherPlugin, std::vector<std::uint8_t> (87, 0), preset, error));
	const std::string foreignPreset = put ("other.vstpreset", preset);
	const std::vector<std::string> before = files ();

	const std::string out = in ("out.wav");
	const std::vector<std::string> notes {"--notes", "60:0:1", "-o", out};
	const auto with = [&notes] (std::initializer_list<std::string> extra) {
		std::vector<std::string> arguments = notes;
		arguments.insert (arguments.end (), extra);
		return arguments;
	};
	const struct
	{
		const char* name;
		std::vector<std::string> arguments;
		int exitCode;
		std::string says;
	} cases[] = {
	    {"missing MIDI file", {in ("none.mid"), "-o", out}, 1, "does not exist"},
	    {"broken MIDI file", {brokenMidi, "-o", out}, 1, "MIDI file"},
	    {"bad note list", {"--notes", "60:0", "-o", out}, 1, "note:start:length"},
	    {"missing tuning file", with ({"--tuning", in ("none.scl")}), 1, "does not exist"},
	    {"bad tuning file", with ({"--tuning", badScale}), 1, "could not load the tuning file"},
	    {"tuning file of another kind", with ({"--tuning", textFile}), 1, "neither a scale file"},
	    {"unknown parameter", with ({"--param", "Atack=250ms"}), 1, "unknown parameter 'Atack'"},
	    {"unparsable value", with ({"--param", "Attack=soon"}), 1, "cannot take the value 'soon'"},
	    {"read-only parameter", with ({"--param", "Version=1"}), 1, "read-only"},
	    {"bad state", with ({"--state", badState}), 1, "refused the state"},
	    {"foreign preset", with ({"--preset", foreignPreset}), 1, "another plug-in"},
	    {"missing output folder", {"--notes", "60:0:1", "-o", in ("none/out.wav")}, 1, "does not exist"},
	    {"missing plug-in", with ({"--plugin", in ("none.vst3")}), 1, "cannot load the plug-in"},
	    {"unknown option", with ({"--loud"}), 2, "unknown option '--loud'"},
	    {"bad sample rate", with ({"--rate", "fast"}), 2, "--rate"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		const ProgramResult result = run (c.arguments);
		EXPECT_EQ (result.exitCode, c.exitCode);
		EXPECT_EQ (result.err.rfind ("korvel-render: ", 0), 0u) << result.err;
		EXPECT_NE (result.err.find (c.says), std::string::npos) << result.err;
		EXPECT_EQ (std::count (result.err.begin (), result.err.end (), '\n'), 1) << result.err;
		EXPECT_EQ (result.out, "");
		EXPECT_EQ (files (), before);
	}
}

// The left channel of a 24-bit stereo WAV file, found by walking its chunks.
std::vector<float> leftChannelOf24BitWav (const std::vector<std::uint8_t>& wav)
{
	const auto read32 = [&wav] (std::size_t at) {
		return wav[at] | (wav[at + 1] << 8) | (wav[at + 2] << 16) | (std::uint32_t (wav[at + 3]) << 24);
	};
	std::vector<float> left;
	for (std::size_t at = 12; at + 8 <= wav.size (); at += 8 + read32 (at + 4) + (read32 (at + 4) & 1))
	{
		if (std::memcmp (&wav[at], "data", 4) != 0)
			continue;
		const std::size_t end = std::min<std::size_t> (wav.size (), at + 8 + read32 (at + 4));
		for (std::size_t frame = at + 8; frame + 6 <= end; frame += 6)
		{
			const auto value = std::int32_t ((wav[frame] << 8) | (wav[frame + 1] << 16) | (std::uint32_t (wav[frame + 2]) << 24)) >> 8;
			left.push_back (float (value) / 8388607.f);
		}
	}
	return left;
}

TEST_F (RenderProgram, RendersAndSaysWhere)
{
	// File names beyond ASCII, on the command line and handed to the plug-in.
	const std::string scale = in ("純正律.scl");
	fs::copy_file (KORVEL_DEMO_SCALE, KorvelTools::pathFromUtf8 (scale));
	const std::string wavName = in ("和音-ä.wav");
	const ProgramResult result =
	    run ({"--notes", "60:0:0.5 70:0.5:0.5", "--tuning", scale, "--param", "Osc Wave Type=Sin Wave", "--bits", "24",
	          "-o", wavName, "--save-preset", in ("phrase.vstpreset")});
	ASSERT_EQ (result.exitCode, 0) << result.err;
	EXPECT_EQ (result.err, "");
	EXPECT_NE (result.out.find ("和音-ä.wav"), std::string::npos) << result.out;
	EXPECT_EQ (files (), (std::vector<std::string> {"phrase.vstpreset", "和音-ä.wav", "純正律.scl"}));

	std::vector<std::uint8_t> wav;
	std::string error;
	ASSERT_TRUE (KorvelTools::readWholeFile (wavName, wav, 1 << 24, error));
	ASSERT_GT (wav.size (), 44u);
	EXPECT_EQ (wav[4] | (wav[5] << 8) | (wav[6] << 16) | (std::uint32_t (wav[7]) << 24), wav.size () - 8);
	EXPECT_EQ (wav[34], 24);
	// The pitches in the file are those of the just scale: C4 264 Hz, Bb4 475.2 Hz.
	const std::vector<float> left = leftChannelOf24BitWav (wav);
	ASSERT_GE (left.size (), 48000u);
	EXPECT_NEAR (measureFrequency (left, 48000, 0.1, 0.45), 264.0, 0.05);
	EXPECT_NEAR (measureFrequency (left, 48000, 0.6, 0.95), 475.2, 0.1);
}

#if !defined(_WIN32)
TEST_F (RenderProgram, InterruptedRenderLeavesNoFile)
{
	// Ten minutes at a high rate: long enough to be caught while writing.
	const int child = startProgram (KORVEL_RENDER_PATH,
	                                {"--notes", "60:0:600", "--rate", "384000", "-q", "-o", in ("long.wav")}, capture);
	ASSERT_GT (child, 0);
	bool writing = false;
	for (int i = 0; i < 400 && !writing; ++i)
	{
		std::this_thread::sleep_for (std::chrono::milliseconds (25));
		writing = !files ().empty ();
	}
	EXPECT_TRUE (writing);
	kill (child, SIGINT);
	EXPECT_EQ (waitForProgram (child), 128 + SIGINT);
	EXPECT_EQ (files (), std::vector<std::string> {});
}
#endif

} // namespace
