// Helpers shared by the engine's tests.
#pragma once

#include "engine/DspParts.h"
#include "engine/VoiceProcessor.h"

namespace KorvelVst {

// Seconds per sample at a rate, as an engine computes it.
inline float periodAt (double rate)
{
	SampleTiming timing;
	timing.setRate (rate);
	return timing.period;
}

// A voice processor set up for a sample rate.
class EngineAt : public VoiceProcessor
{
public:
	explicit EngineAt (double rate) { setSampleRate (rate); }
};

} // namespace KorvelVst
