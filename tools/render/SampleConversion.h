// Float samples to integer PCM: scaled by the largest positive code, rounded to
// the nearest integer, and held at full scale rather than wrapped when the signal
// goes beyond it. No dither: renders stay bit-identical from run to run.
#pragma once

#include <cmath>
#include <cstdint>

namespace KorvelTools {

inline std::int32_t toPcm (float sample, std::int32_t fullScale)
{
	if (!(sample == sample)) // not a number
		return 0;
	const double scaled = std::nearbyint (static_cast<double> (sample) * fullScale);
	if (scaled >= fullScale)
		return fullScale;
	if (scaled <= -fullScale - 1.0)
		return -fullScale - 1;
	return static_cast<std::int32_t> (scaled);
}

inline std::int16_t toPcm16 (float sample)
{
	return static_cast<std::int16_t> (toPcm (sample, 32767));
}

inline std::int32_t toPcm24 (float sample)
{
	return toPcm (sample, 8388607);
}

} // namespace KorvelTools
