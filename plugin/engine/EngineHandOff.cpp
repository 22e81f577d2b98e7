#include "engine/EngineHandOff.h"

#include <thread>

namespace KorvelVst {

namespace {
// How often the waiting message thread looks at the slot: short against a block,
// long enough not to spin.
constexpr std::chrono::microseconds kPollInterval {500};
} // namespace

bool EngineHandOff::waitUntilServed (std::chrono::milliseconds timeout) const
{
	const auto deadline = std::chrono::steady_clock::now () + timeout;
	while (state.load (std::memory_order_acquire) != Served)
	{
		if (std::chrono::steady_clock::now () >= deadline)
			return false;
		std::this_thread::sleep_for (kPollInterval);
	}
	return true;
}

bool EngineHandOff::post (std::chrono::milliseconds timeout)
{
	state.store (Requested, std::memory_order_release);
	if (!waitUntilServed (timeout))
	{
		// Withdrawn unless the audio thread took it in the meantime: a command that
		// ran later with nobody waiting would cut notes played since.
		std::int32_t expected = Requested;
		if (state.compare_exchange_strong (expected, Idle, std::memory_order_acq_rel))
			return false;
		// Taken: the audio thread is swapping objects and will be done at once.
		while (!waitUntilServed (timeout))
		{
		}
	}
	state.store (Idle, std::memory_order_relaxed);
	return true;
}

EngineRequest* EngineHandOff::take ()
{
	std::int32_t expected = Requested;
	if (!state.compare_exchange_strong (expected, Taken, std::memory_order_acquire, std::memory_order_relaxed))
		return nullptr;
	return &slot;
}

void EngineHandOff::finish ()
{
	state.store (Served, std::memory_order_release);
}

} // namespace KorvelVst
