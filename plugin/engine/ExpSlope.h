// Ramps that multiply their value by a constant factor per sample.
#pragma once

#include "engine/TimeSlope.h"

namespace KorvelVst {

// Stops exactly on its end value.
class ExpSlope : public TimeSlope
{
public:
	ExpSlope ();

	void reset () override;
	// Defined here so that the voices' render loops inline it.
	void process () override
	{
		if (!running)
			return;
		current *= factor;
		if ((factor > 1.f && current >= endValue) || (factor <= 1.f && current <= endValue))
		{
			current = endValue;
			running = false;
		}
		modified = true;
	}
	float getValue () override { return current; }
	void start () override;
	void resume () override;

	// Ramp from `from` to `to` in `seconds` at samples of `period` seconds, then
	// start(). The ramp does not move
	// when the two are equal, when `from` is not positive (no factor reaches the end
	// from there) or when the time is below 0.1 ms.
	void setup (float from, float to, float seconds, float period);

	float startValue = 0.1f;
	float endValue = 1.f;
	float factor;
	float current = 0.1f;
};

// Keeps multiplying past its end value until stopped: the envelope's fade, whose
// factor is the change per second.
class NonstopExpSlope final : public ExpSlope
{
public:
	void process () override
	{
		if (!running)
			return;
		current *= factor;
		modified = true;
	}
};

} // namespace KorvelVst
