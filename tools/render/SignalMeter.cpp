#include "SignalMeter.h"

#include <cmath>
#include <cstdio>

namespace KorvelTools {

bool SignalMeter::add (const float* interleaved, std::size_t frames, std::string& error)
{
	const std::size_t count = frames * static_cast<std::size_t> (channels);
	for (std::size_t i = 0; i < count; ++i)
	{
		const float magnitude = std::fabs (interleaved[i]);
		if (!std::isfinite (magnitude))
		{
			char where[96];
			const auto frame = position + static_cast<std::int64_t> (i / static_cast<std::size_t> (channels));
			std::snprintf (where, sizeof (where), "%.3f s (sample %lld of channel %d)", double (frame) / sampleRate,
			               static_cast<long long> (frame), int (i % static_cast<std::size_t> (channels)) + 1);
			error = std::isnan (magnitude) ? "the plug-in produced a sample that is not a number at "
			                               : "the plug-in produced an infinite sample at ";
			error += where;
			return false;
		}
		if (magnitude > largest)
			largest = magnitude;
		if (magnitude > 1.f)
			++beyond;
	}
	position += static_cast<std::int64_t> (frames);
	return true;
}

std::string formatDbfs (double level)
{
	if (!(level > 0))
		return "-inf dBFS";
	char text[32];
	std::snprintf (text, sizeof (text), "%+.2f dBFS", 20 * std::log10 (level));
	return text;
}

} // namespace KorvelTools
