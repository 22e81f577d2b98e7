#include "engine/LinearSlope.h"

namespace KorvelVst {

LinearSlope::LinearSlope () : step (1.f * kDefaultSamplePeriod)
{
	current = startValue;
}

void LinearSlope::reset ()
{
	current = startValue;
	running = false;
	modified = true;
}

void LinearSlope::start ()
{
	current = startValue;
	running = step != 0.f;
	modified = true;
}

void LinearSlope::resume ()
{
	running = step != 0.f;
}

void LinearSlope::setup (float from, float to, float seconds, float period)
{
	startValue = from;
	endValue = to;
	if (seconds < 0.0001f)
		step = 0.f;
	else
		step = (to - from) / seconds * period;
	start ();
}

} // namespace KorvelVst
