#include "engine/ExpSlope.h"

namespace KorvelVst {

ExpSlope::ExpSlope () : factor (setupPow (10.f, kDefaultSamplePeriod))
{
}

void ExpSlope::reset ()
{
	current = startValue;
	running = false;
	modified = true;
}

void ExpSlope::start ()
{
	current = startValue;
	running = factor != 1.f;
	modified = true;
}

void ExpSlope::resume ()
{
	running = factor != 1.f;
}

void ExpSlope::setup (float from, float to, float seconds, float period)
{
	startValue = from;
	endValue = to;
	if (from == to || from <= 0.f || seconds < 0.0001f)
		factor = 1.f;
	else
		factor = setupPow (to / from, period / seconds);
	start ();
}

} // namespace KorvelVst
