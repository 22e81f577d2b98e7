// Counts heap allocations made through the global operator new. A test program
// that lists AllocationCounter.cpp among its sources replaces the global
// allocation functions with counting ones; use it in its own program, as the
// replacement applies to everything the program runs.
#pragma once

namespace KorvelTest::AllocationCounter {

// Sets the count to zero and counts every allocation from now on, on any thread.
void start ();

// Stops counting and returns the number of allocations since start().
long stop ();

// The number of allocations counted since the last start().
long count ();

// Counts only the calling thread's allocations, while other threads (a message
// thread loading files, say) allocate as they please.
void startOnThisThread ();
long stopOnThisThread ();

} // namespace KorvelTest::AllocationCounter
