// The sound source of a voice: a phase accumulator with four naive waveforms (no
// band-limiting). The waveform is the voice processor's current OscWaveType, read
// at every evaluation, so a change reaches every sounding voice at once.
#pragma once

#include "engine/DspParts.h"

namespace KorvelVst {

class VoiceProcessor;

class Oscillator final : public DspParts
{
public:
	enum WaveType
	{
		Square = 0,
		Saw = 1,
		Triangle = 2,
		Sine = 3,
	};

	void reset () override;
	// Advances the phase by one sample of frequency x bend x glide.
	void process () override;
	// Silence without an owner or for an unknown wave type.
	float getValue () override;

	// Where the wave type is read; may be null.
	const VoiceProcessor* owner = nullptr;
	float frequency = 0.f;
	// Position in the cycle, kept in [0, 1).
	float phase = 0.f;
	float bendRatio = 1.f;
	float glideRatio = 1.f;
	// Seconds per sample of the engine it plays in.
	float period = kDefaultSamplePeriod;

	static float wrapPhase (float value);
};

} // namespace KorvelVst
