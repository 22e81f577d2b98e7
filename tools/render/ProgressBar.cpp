#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace KorvelTools {

namespace {
constexpr auto kQuietPeriod = std::chrono::seconds (1);
constexpr auto kRedrawPeriod = std::chrono::milliseconds (100);
} // namespace

ProgressBar::ProgressBar (bool enabled, double sampleRate, int columns)
: enabled (enabled), sampleRate (sampleRate), columns (std::clamp (columns, 40, 200))
{
}

void ProgressBar::update (std::int64_t rendered, std::int64_t expected)
{
	if (!enabled)
		return;
	const auto now = Clock::now ();
	if (now - started < kQuietPeriod || (drawn && now - lastDrawn < kRedrawPeriod))
		return;
	lastDrawn = now;
	drawn = true;

	const bool inTail = rendered > expected;
	const double fraction = expected > 0 ? std::min (1.0, double (rendered) / double (expected)) : 1.0;
	char status[64];
	const int statusLength =
	    inTail ? std::snprintf (status, sizeof (status), " %.1f s, sound dying away", rendered / sampleRate)
	           : std::snprintf (status, sizeof (status), " %3d%%  %.1f / %.1f s", int (fraction * 100),
	                            rendered / sampleRate, expected / sampleRate);
	const int width = std::max (10, columns - 3 - std::max (statusLength, 0) - 1);
	const int filled = static_cast<int> (fraction * width);
	char line[256];
	int length = 0;
	line[length++] = '\r';
	line[length++] = '[';
	for (int i = 0; i < width && length < 200; ++i)
		line[length++] = i < filled ? '#' : '.';
	line[length++] = ']';
	std::fwrite (line, 1, static_cast<std::size_t> (length), stderr);
	std::fwrite (status, 1, static_cast<std::size_t> (std::max (statusLength, 0)), stderr);
	std::fflush (stderr);
}

void ProgressBar::finish ()
{
	if (!drawn)
		return;
	drawn = false;
	// Blank the line so that what follows starts clean.
	std::fprintf (stderr, "\r%*s\r", columns - 1, "");
	std::fflush (stderr);
}

} // namespace KorvelTools
