// Helpers shared by the engine's tests.
#pragma once

#include "engine/DspParts.h"

namespace KorvelVst {

// Sets the engine-wide sample rate for one test and restores the previous one.
class SampleRateScope
{
public:
	explicit SampleRateScope (double rate) : savedRate (sampleRate), savedPeriod (samplePeriod)
	{
		setEngineSampleRate (rate);
	}
	~SampleRateScope ()
	{
		sampleRate = savedRate;
		samplePeriod = savedPeriod;
	}
	SampleRateScope (const SampleRateScope&) = delete;
	SampleRateScope& operator= (const SampleRateScope&) = delete;

private:
	float savedRate;
	float savedPeriod;
};

} // namespace KorvelVst
