#include "engine/DspParts.h"

#include <cmath>

namespace KorvelVst {

float sampleRate = 44100.f;
float samplePeriod = static_cast<float> (1.0 / 44100.0);

void setEngineSampleRate (double rate)
{
	sampleRate = static_cast<float> (rate);
	samplePeriod = static_cast<float> (1.0 / rate);
}

float setupPow (float base, float exponent)
{
	return static_cast<float> (std::pow (static_cast<double> (base), static_cast<double> (exponent)));
}

} // namespace KorvelVst
