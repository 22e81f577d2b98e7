#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting {false};
std::atomic<long> allocations {0};
thread_local bool countingThisThread = false;
thread_local long thisThreadAllocations = 0;

void* allocate (std::size_t size)
{
	if (counting.load (std::memory_order_relaxed))
		allocations.fetch_add (1, std::memory_order_relaxed);
	if (countingThisThread)
		++thisThreadAllocations;
	if (void* memory = std::malloc (size == 0 ? 1 : size))
		return memory;
	throw std::bad_alloc ();
}

void* allocateOrNull (std::size_t size) noexcept
{
	try
	{
		return allocate (size);
	}
	catch (...)
	{
		return nullptr;
	}
}

} // namespace

namespace KorvelTest::AllocationCounter {

void start ()
{
	allocations = 0;
	counting = true;
}

long stop ()
{
	counting = false;
	return allocations.load ();
}

long count ()
{
	return allocations.load ();
}

void startOnThisThread ()
{
	thisThreadAllocations = 0;
	countingThisThread = true;
}

long stopOnThisThread ()
{
	countingThisThread = false;
	return thisThreadAllocations;
}

} // namespace KorvelTest::AllocationCounter

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
