// A one-line progress bar on standard error for renders that take more than a
// second, redrawn a few times a second and removed when the render ends. Quick
// renders, and output that is not a terminal, show nothing.
#pragma once

#include <chrono>
#include <cstdint>

namespace KorvelTools {

class ProgressBar
{
public:
	ProgressBar (bool enabled, double sampleRate, int columns);
	~ProgressBar () { finish (); }

	// Frames rendered so far of those expected (the render may go beyond them
	// while the sound dies away).
	void update (std::int64_t rendered, std::int64_t expected);
	void finish ();

private:
	using Clock = std::chrono::steady_clock;
	bool enabled;
	double sampleRate;
	int columns;
	Clock::time_point started = Clock::now ();
	Clock::time_point lastDrawn {};
	bool drawn = false;
};

} // namespace KorvelTools
