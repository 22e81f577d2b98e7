#include "engine/Oscillator.h"

#include "engine/LinearInterpol.h"
#include "engine/VoiceProcessor.h"

#include <cmath>

namespace KorvelVst {

float Oscillator::wrapPhase (float value)
{
	float fraction = value - std::trunc (value);
	if (!(fraction >= 0.f))
		// An infinite step (an absurd tuning times a bend) gives NaN: start over
		// rather than sound NaN until the next note.
		fraction = fraction < 0.f ? fraction + 1.f : 0.f;
	return fraction;
}

void Oscillator::reset ()
{
	frequency = 0.f;
	phase = wrapPhase (0.f);
	bendRatio = 1.f;
	glideRatio = 1.f;
	modified = true;
}

void Oscillator::process ()
{
	const float increment = bendRatio * frequency * glideRatio * period;
	phase = wrapPhase (phase + increment);
	modified = true;
}

float Oscillator::getValue ()
{
	if (owner == nullptr)
		return 0.f;
	const float p = phase;
	switch (owner->waveType ())
	{
		case Square:
			return p < 0.5f ? 1.f : -1.f;
		case Saw:
			return 2.f * p - 1.f;
		case Triangle:
			if (p < 0.25f)
				return 4.f * p;
			if (p < 0.75f)
				return 2.f - 4.f * p;
			return 4.f * p - 4.f;
		case Sine:
			return sineTable.valueAt (p);
		default:
			return 0.f;
	}
}

} // namespace KorvelVst
