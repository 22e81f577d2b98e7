// The parameter values as the audio thread last left them, for the message
// thread to save without stopping the audio thread: a triple buffer. The writer
// fills its own buffer and swaps it with the middle one; the reader swaps the
// middle one with its own when it holds something newer. Neither waits for the
// other, and the reader always sees one whole set, never a mix of two blocks.
#pragma once

#include "params/GlobalParameterState.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace KorvelVst {

class ParameterSnapshot
{
public:
	// Whoever owns the engine at the time (one thread at a time).
	void publish (const ParameterValues& values)
	{
		buffers[back] = values;
		back = middle.exchange (static_cast<std::uint8_t> (back | kFresh), std::memory_order_acq_rel) & kIndex;
	}

	// One reader at a time.
	const ParameterValues& latest ()
	{
		if (middle.load (std::memory_order_acquire) & kFresh)
			front = middle.exchange (front, std::memory_order_acq_rel) & kIndex;
		return buffers[front];
	}

private:
	static constexpr std::uint8_t kIndex = 3;
	static constexpr std::uint8_t kFresh = 4;

	std::array<ParameterValues, 3> buffers {};
	std::uint8_t front = 0;
	std::atomic<std::uint8_t> middle {1};
	std::uint8_t back = 2;
};

} // namespace KorvelVst
