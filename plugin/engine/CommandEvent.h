// The auto-reset event of the engine command hand-off: the message thread resets
// it and waits; the audio thread signals it when it has finished the command.
#pragma once

#include <chrono>
#include <climits>
#include <semaphore>

namespace KorvelVst {

class CommandEvent
{
public:
	// Drops a signal left over from a command whose waiter had given up.
	void reset ()
	{
		while (semaphore.try_acquire ())
		{
		}
	}
	void signal () { semaphore.release (); }
	// True when signalled within the time; consumes the signal.
	bool waitFor (std::chrono::milliseconds timeout) { return semaphore.try_acquire_for (timeout); }

private:
	// Counting rather than binary: a late signal for a timed-out command may come
	// before the next reset, and a binary semaphore must not be released twice.
	std::counting_semaphore<INT_MAX> semaphore {0};
};

} // namespace KorvelVst
