// A host's audio thread for the controller tests: one block every millisecond,
// after a delay, until it is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace KorvelTest {

class AudioThreadLoop
{
public:
	~AudioThreadLoop () { stop (); }

	void start (std::chrono::milliseconds delay, std::function<void ()> block)
	{
		thread = std::thread ([this, delay, block = std::move (block)] {
			std::this_thread::sleep_for (delay);
			while (!stopping.load ())
			{
				started.fetch_add (1);
				block ();
				std::this_thread::sleep_for (std::chrono::milliseconds (1));
			}
		});
	}

	void stop ()
	{
		stopping.store (true);
		if (thread.joinable ())
			thread.join ();
		stopping.store (false);
	}

	int blocksStarted () const { return started.load (); }

private:
	std::thread thread;
	std::atomic<bool> stopping {false};
	std::atomic<int> started {0};
};

} // namespace KorvelTest
