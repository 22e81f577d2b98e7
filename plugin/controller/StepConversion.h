// Conversions of the stepped parameters that stay defined for any input: a host
// may hand a parameter a value outside 0..1, or one that is not a number, and a
// float-to-integer conversion of a value out of range is undefined.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KorvelVst {

// trunc(value) as a 64-bit integer, held at the ends of the range; 0 for NaN.
inline Steinberg::int64 truncateToInt64 (double value)
{
	if (std::isnan (value))
		return 0;
	constexpr double limit = 9223372036854775807.0; // 2^63
	if (value >= limit)
		return std::numeric_limits<Steinberg::int64>::max ();
	if (value <= -limit)
		return std::numeric_limits<Steinberg::int64>::min ();
	return static_cast<Steinberg::int64> (value);
}

// trunc(value) as a 32-bit integer, held at the ends of the range; 0 for NaN.
inline Steinberg::int32 truncateToInt32 (double value)
{
	if (std::isnan (value))
		return 0;
	constexpr double lowest = std::numeric_limits<Steinberg::int32>::min ();
	constexpr double highest = std::numeric_limits<Steinberg::int32>::max ();
	return static_cast<Steinberg::int32> (std::clamp (std::trunc (value), lowest, highest));
}

// The step that a normalized value falls into: min(steps, int((steps + 1) * v)),
// so that 1 lands in the last step rather than one past it.
inline Steinberg::int32 stepFromNormalized (double valueNormalized, Steinberg::int32 stepCount)
{
	return std::min (stepCount, truncateToInt32 ((stepCount + 1.0) * valueNormalized));
}

} // namespace KorvelVst
