// What a render's samples amount to: the peak level, how many samples lie beyond
// full scale, and a refusal of any sample that is not a finite number (a plug-in
// fault that no file format or player can make sense of).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KorvelTools {

class SignalMeter
{
public:
	SignalMeter (int sampleRate, int channels) : sampleRate (sampleRate), channels (channels) {}

	// Interleaved frames. False, with `error` saying where, at the first sample
	// that is not a finite number.
	bool add (const float* interleaved, std::size_t frames, std::string& error);
	void addSilence (std::int64_t frames) { position += frames; }

	// The largest magnitude seen (1 is full scale).
	float peak () const { return largest; }
	std::int64_t samplesBeyondFullScale () const { return beyond; }

private:
	int sampleRate;
	int channels;
	std::int64_t position = 0; // frames measured so far
	float largest = 0;
	std::int64_t beyond = 0;
};

// A level in decibels relative to full scale with two decimals ("-1.00 dBFS",
// "+15.21 dBFS"); "-inf dBFS" for silence.
std::string formatDbfs (double level);

} // namespace KorvelTools
