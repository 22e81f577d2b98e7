// The envelope's stages, the substitutions of its trigger and the release.
#include "engine/EnvelopeSlope.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace KorvelVst {
namespace {

// A group with the given times in seconds (0 = stage not in use) and levels.
EnvelopeParameters makeGroup (double attack, double decay, double sustainGain, double fadeNormalized, double release)
{
	EnvelopeParameters group;
	auto setTime = [] (ExpValue& value, double seconds) {
		value.setNormalized (seconds > 0.0 ? value.normalizedFromPlain (seconds) : 0.0);
	};
	setTime (group.attack, attack);
	setTime (group.decay, decay);
	setTime (group.release, release);
	// gain 1 is normalized 1; gain 0 is the silent end
	group.sustain.setNormalized (sustainGain >= 1.0 ? 1.0 : (sustainGain <= 0.0 ? 0.0 : 0.5));
	group.fade.setNormalized (fadeNormalized);
	return group;
}

TEST (EnvelopeSlope, StartsAtTheFirstStageInUse)
{
	const float period = periodAt (48000.0);
	struct Case
	{
		const char* name;
		double attack;
		double decay;
		uint32_t state;
		float level;
	};
	const Case cases[] = {
	    {"attack", 0.01, 0.01, EnvelopeSlope::Attack, 0.f},
	    {"attack without decay", 0.01, 0.0, EnvelopeSlope::Attack, 0.f},
	    {"decay", 0.0, 0.01, EnvelopeSlope::Decay, 1.f},
	    {"straight to the fade", 0.0, 0.0, EnvelopeSlope::Fade, 1.f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		EnvelopeSlope envelope;
		envelope.trigger (makeGroup (c.attack, c.decay, 1.0, 1.0, 0.0), period);
		EXPECT_EQ (envelope.state, c.state);
		EXPECT_EQ (envelope.output (), c.level);
		EXPECT_TRUE (envelope.running);
	}
}

TEST (EnvelopeSlope, SubstitutesSustainLevelsThatTheRampsCannotUse)
{
	const float period = periodAt (48000.0);
	struct Case
	{
		const char* name;
		double decay;
		double sustainGain;
		double fadeNormalized;
		float decayEnd;
		float fadeStart;
	};
	const Case cases[] = {
	    {"silent sustain after a decay: -80 dB", 0.01, 0.0, 1.0, 0.0001f, 0.0001f},
	    {"full sustain that the fade silences: 0.9", 0.01, 1.0, 0.0, 0.9f, 0.9f},
	    {"same without a decay", 0.0, 1.0, 0.0, 0.9f, 0.9f},
	    {"full sustain, steady fade: kept", 0.01, 1.0, 1.0, 1.f, 1.f},
	    {"silent sustain without a decay: kept", 0.0, 0.0, 1.0, 0.f, 0.f},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.name);
		EnvelopeSlope envelope;
		envelope.trigger (makeGroup (0.0, c.decay, c.sustainGain, c.fadeNormalized, 0.0), period);
		EXPECT_EQ (envelope.decay.endValue, c.decayEnd);
		EXPECT_EQ (envelope.fade.startValue, c.fadeStart);
	}
}

TEST (EnvelopeSlope, FullSustainWithSilentFadeDropsToZeroAtTheFirstFadeStep)
{
	const float period = periodAt (48000.0);
	EnvelopeSlope envelope;
	envelope.trigger (makeGroup (0.0, 0.0, 1.0, 0.0, 0.0), period);
	EXPECT_EQ (envelope.output (), 0.9f);
	envelope.process ();
	EXPECT_EQ (envelope.output (), 0.f);
	EXPECT_EQ (envelope.state, EnvelopeSlope::Fade);
	EXPECT_TRUE (envelope.running) << "the fade never ends by itself";
}

TEST (EnvelopeSlope, RunsThroughAttackDecayAndFade)
{
	const float period = periodAt (1000.0);
	EnvelopeSlope envelope;
	// sustain at -25 dB, fade 0 dB per second (normalized 1)
	envelope.trigger (makeGroup (0.01, 0.05, 0.5, 1.0, 0.0), period);
	const float sustain = static_cast<float> (envelope.parameters.sustain.gain);
	int attackSamples = 0;
	while (envelope.state == EnvelopeSlope::Attack)
	{
		envelope.process ();
		++attackSamples;
	}
	EXPECT_EQ (attackSamples, 10);
	EXPECT_EQ (envelope.output (), 1.f) << "the decay starts at its start value in the same sample";
	while (envelope.state == EnvelopeSlope::Decay)
		envelope.process ();
	EXPECT_EQ (envelope.output (), sustain);
	for (int i = 0; i < 1000; ++i)
		envelope.process ();
	EXPECT_EQ (envelope.output (), sustain);
}

TEST (EnvelopeSlope, ReleaseFallsFromTheCurrentLevel)
{
	const float period = periodAt (1000.0);
	EnvelopeSlope envelope;
	envelope.trigger (makeGroup (0.1, 0.0, 1.0, 1.0, 1.0), period);
	for (int i = 0; i < 30; ++i)
		envelope.process ();
	const float reached = envelope.output ();
	ASSERT_GT (reached, 0.2f);
	ASSERT_LT (reached, 0.4f);

	envelope.release ();
	EXPECT_EQ (envelope.state, EnvelopeSlope::Release);
	EXPECT_EQ (envelope.output (), reached) << "no jump at the key release";
	envelope.process ();
	EXPECT_LT (envelope.output (), reached);
	EXPECT_GT (envelope.output (), reached * 0.99f);

	// A second release changes nothing: the fall goes on at the same rate.
	const float before = envelope.output ();
	envelope.release ();
	EXPECT_EQ (envelope.output (), before);
	envelope.process ();
	EXPECT_EQ (envelope.output (), before * envelope.releaseSlope.factor);

	// From about -10 dB the 60 dB-per-second release reaches -60 dB well before 1 s.
	int samples = 1;
	while (envelope.running && samples < 2000)
	{
		envelope.process ();
		++samples;
	}
	EXPECT_EQ (envelope.state, EnvelopeSlope::Finished);
	EXPECT_EQ (envelope.output (), 0.f);
	EXPECT_LT (samples, 850);
	EXPECT_GT (samples, 750);

	envelope.release ();
	EXPECT_EQ (envelope.state, EnvelopeSlope::Finished);
	EXPECT_FALSE (envelope.running);
}

TEST (EnvelopeSlope, WithoutStagesTheNoteIsFullFromItsStartAndSilentFromItsRelease)
{
	const float period = periodAt (44100.0);
	EnvelopeSlope envelope;
	envelope.trigger (makeGroup (0.0, 0.0, 1.0, 1.0, 0.0), period);
	EXPECT_EQ (envelope.output (), 1.f);
	envelope.process ();
	EXPECT_EQ (envelope.output (), 1.f);
	envelope.release ();
	EXPECT_EQ (envelope.output (), 0.f);
	EXPECT_FALSE (envelope.running);
}

TEST (EnvelopeSlope, RetriggerRestartsTheAttackFromZero)
{
	const float period = periodAt (1000.0);
	EnvelopeSlope envelope;
	const EnvelopeParameters group = makeGroup (0.1, 0.0, 1.0, 1.0, 0.5);
	envelope.trigger (group, period);
	for (int i = 0; i < 50; ++i)
		envelope.process ();
	envelope.release ();
	envelope.trigger (group, period);
	EXPECT_EQ (envelope.state, EnvelopeSlope::Attack);
	EXPECT_EQ (envelope.output (), 0.f);

	envelope.reset ();
	EXPECT_EQ (envelope.state, EnvelopeSlope::Idle);
	EXPECT_EQ (envelope.output (), 1.f);
	envelope.resume ();
	EXPECT_FALSE (envelope.running);
}

} // namespace
} // namespace KorvelVst
