// The amplitude envelope of one voice: attack, decay, a fade that keeps changing
// the level while the key is held (0 dB per second is a steady sustain), release.
#pragma once

#include "params/GlobalParameterState.h"
#include "engine/ExpSlope.h"
#include "engine/LinearSlope.h"

#include <cstdint>

namespace KorvelVst {

class EnvelopeSlope final : public TimeSlope
{
public:
	enum State : uint32_t
	{
		Idle = 0,     // output 1.0, not running
		Attack = 1,   // 0 -> 1, linear
		Decay = 2,    // 1 -> sustain level, exponential
		Fade = 3,     // from the sustain level, exponential without end
		Release = 4,  // from the level at key release toward 0.001
		Finished = 5, // output 0.0
	};

	void reset () override;
	void process () override;
	float getValue () override { return level; }
	// Enters the first stage in use: a stage whose normalized value is 0 is skipped.
	void start () override;
	void resume () override;

	// Note start: takes a copy of the group, sets up every stage for samples of
	// `period` seconds, then start().
	void trigger (const EnvelopeParameters& group, float period);
	// Key release: the release stage falls from wherever the level stands; without
	// a release stage the envelope finishes at once.
	void release ();

	uint32_t state = Idle;
	EnvelopeParameters parameters;
	LinearSlope attack;
	ExpSlope decay;
	NonstopExpSlope fade;
	ExpSlope releaseSlope;
	float level = 1.f;

private:
	void enterDecay ();
	void enterFade ();
};

// Defined here so that the voices' render loops inline them.

inline void EnvelopeSlope::process ()
{
	if (!running)
		return;
	switch (state)
	{
		case Attack:
			attack.process ();
			level = attack.output ();
			if (!attack.running)
			{
				if (parameters.decay.normalized > 0.0)
					enterDecay ();
				else
					enterFade ();
			}
			break;
		case Decay:
			decay.process ();
			level = decay.output ();
			if (!decay.running)
				enterFade ();
			break;
		case Fade:
			fade.process ();
			level = fade.output ();
			break;
		case Release:
			releaseSlope.process ();
			level = releaseSlope.output ();
			if (!releaseSlope.running)
			{
				state = Finished;
				level = 0.f;
				running = false;
			}
			break;
		default:
			level = 0.f;
			running = false;
			break;
	}
	modified = true;
}

inline void EnvelopeSlope::enterDecay ()
{
	state = Decay;
	decay.start ();
	level = decay.output ();
}

inline void EnvelopeSlope::enterFade ()
{
	state = Fade;
	fade.start ();
	level = fade.output ();
}

} // namespace KorvelVst
