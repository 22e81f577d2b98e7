#include "engine/DspParts.h"

#include <cmath>

namespace KorvelVst {

float setupPow (float base, float exponent)
{
	return static_cast<float> (std::pow (static_cast<double> (base), static_cast<double> (exponent)));
}

} // namespace KorvelVst
