// After its first block the engine allocates nothing: notes beyond the voice pool,
// the pedal, every kind of parameter change and the all-notes-off command are all
// served from memory set aside at construction. Global operator new is replaced
// in this program (AllocationCounter) so that every heap allocation during
// process() is counted.
#include "engine/VoiceProcessor.h"

#include "BlockHost.h"
#include "EngineTestSupport.h"

#include "params/ParameterTable.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

namespace KorvelVst {
namespace {

// One block of a busy performance: a new chord every block so that voices are
// stolen, keys going up, the pedal going up and down, and points on every ramped
// and stepped parameter.
void queueBusyBlock (BlockHost& host, int block)
{
	const int32_t length = 256;
	for (int i = 0; i < 6; ++i)
	{
		const auto note = static_cast<int16_t> (24 + (block * 7 + i * 5) % 80);
		host.noteOn (i * 40, note, block * 10 + i);
		if (block % 3 == 0)
			host.noteOff (i * 40 + 20, note, block * 10 + i);
		else if (i % 2 == 0)
			host.noteOff (i * 40 + 30, note, -1);
	}
	const double phase = (block % 16) / 16.0;
	for (Steinberg::Vst::ParamID id : {ParamIds::MasterVolume, ParamIds::Pan, ParamIds::PitchBend, ParamIds::PortamentoTime,
	                                   ParamIds::Attack, ParamIds::Decay, ParamIds::Sustain, ParamIds::Fade,
	                                   ParamIds::Release, ParamIds::Modulation, ParamIds::Expression,
	                                   ParamIds::ChannelPressure})
	{
		host.point (id, 0, 0.3 + 0.4 * phase);
		host.point (id, length / 2, 0.7 - 0.4 * phase);
		host.point (id, length - 1, 0.5);
	}
	host.point (ParamIds::SustainPedal, 10, block % 2 == 0 ? 1.0 : 0.0);
	host.point (ParamIds::SustainPedal, 200, block % 4 == 0 ? 0.0 : 1.0);
	host.point (ParamIds::OscWaveType, 50, (block % 4) / 3.0);
	host.point (ParamIds::PolyphonicMode, 0, (block / 7 % 3) / 2.0);
	host.point (ParamIds::PitchBendUpRange, 60, (block % 25) / 24.0);
	host.point (ParamIds::PitchBendDownRange, 70, (block % 13) / 24.0);
	host.point (ParamIds::MasterTuneNote, 80, (60 + block % 20) / 127.0);
	host.point (ParamIds::MasterTuneFreq, 90, (430.0 + block % 20) / 9990.0);
	host.point (ParamIds::ScaleRootNote, 100, (55 + block % 10) / 127.0);
	if (block % 50 == 49)
		host.point (ParamIds::AllNotesOff, 150, 1.0);
	if (block % 40 == 39)
		host.point (ParamIds::ResetAllControllers, 160, 1.0);
}

TEST (EngineAllocations, NoneAfterTheFirstBlock)
{
	SampleRateScope rate (48000.0);
	auto engine = std::make_unique<VoiceProcessor> ();
	auto host = std::make_unique<BlockHost> (*engine);
	queueBusyBlock (*host, 0);
	host->render (256);

	long total = 0;
	int servedCommands = 0;
	for (int block = 1; block < 2000; ++block)
	{
		queueBusyBlock (*host, block);
		if (block % 100 == 0)
		{
			engine->command = VoiceProcessor::CommandAllNotesOff;
			engine->commandState = VoiceProcessor::CommandRequested;
		}
		host->data.numSamples = 256;
		host->outputChanges.clearQueues ();
		KorvelTest::AllocationCounter::start ();
		engine->process (host->data);
		total += KorvelTest::AllocationCounter::stop ();
		host->events.clear ();
		host->changes.clearQueues ();
		if (engine->commandState == VoiceProcessor::CommandDone)
		{
			++servedCommands;
			engine->commandEvent.reset ();
			engine->commandState = VoiceProcessor::CommandNone;
		}
	}
	EXPECT_EQ (total, 0);
	EXPECT_EQ (servedCommands, 19);

	// The test really counts: a block that needs more readers than were set aside
	// grows the reader array.
	for (Steinberg::Vst::ParamID id = 100; id < 200; ++id)
		host->point (id, 0, 0.5);
	host->data.numSamples = 16;
	KorvelTest::AllocationCounter::start ();
	engine->process (host->data);
	KorvelTest::AllocationCounter::stop ();
	EXPECT_GT (KorvelTest::AllocationCounter::count (), 0);
}

} // namespace
} // namespace KorvelVst
