// A ramp that moves a value over a time, one sample at a time.
#pragma once

#include "engine/DspParts.h"

namespace KorvelVst {

class TimeSlope : public DspParts
{
public:
	// (Re)starts from the start value.
	virtual void start () = 0;
	// Freezes the ramp where it stands; the output does not change.
	virtual void stop () { running = false; }
	// Continues from the current value.
	virtual void resume () = 0;

	// The ramp still moves.
	bool running = false;
};

} // namespace KorvelVst
