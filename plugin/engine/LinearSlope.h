// A ramp that adds a constant step per sample until it reaches its end value.
#pragma once

#include "engine/TimeSlope.h"

namespace KorvelVst {

class LinearSlope final : public TimeSlope
{
public:
	LinearSlope ();

	void reset () override;
	// Defined here so that the voices' render loops inline it.
	void process () override
	{
		if (!running)
			return;
		current += step;
		if ((step > 0.f && current >= endValue) || (step <= 0.f && current <= endValue))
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
	// start(). Times below 0.1 ms give a ramp that does not move.
	void setup (float from, float to, float seconds, float period);

	float startValue = 0.f;
	float endValue = 1.f;
	float step;
	float current = 0.f;
};

} // namespace KorvelVst
