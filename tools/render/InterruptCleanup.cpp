#include "InterruptCleanup.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace KorvelTools::InterruptCleanup {

namespace {

using Char = std::filesystem::path::value_type;
constexpr std::size_t kSlots = 4;
constexpr std::size_t kPathCapacity = 4096;

// The handler may run at any moment, so it reads only these fixed slots; a slot's
// path is complete before its flag is set.
struct Slot
{
	std::atomic<bool> used {false};
	Char path[kPathCapacity] {};
};
std::array<Slot, kSlots> slots;
std::mutex registration;

void removeAll ()
{
	for (Slot& slot : slots)
	{
		if (!slot.used.load ())
			continue;
#if defined(_WIN32)
		DeleteFileW (slot.path);
#else
		unlink (slot.path);
#endif
	}
}

#if defined(_WIN32)
BOOL WINAPI onConsoleEvent (DWORD)
{
	removeAll ();
	return FALSE; // let the default handling end the program
}
void install ()
{
	SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}
#else
void onSignal (int signalNumber)
{
	removeAll ();
	std::signal (signalNumber, SIG_DFL);
	std::raise (signalNumber);
}
void install ()
{
	for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
		std::signal (signalNumber, onSignal);
}
#endif

} // namespace

bool add (const std::filesystem::path& path)
{
	std::lock_guard lock (registration);
	static bool installed = false;
	if (!installed)
	{
		install ();
		installed = true;
	}
	const auto& native = path.native ();
	if (native.size () >= kPathCapacity)
		return false;
	for (Slot& slot : slots)
	{
		if (slot.used.load ())
			continue;
		std::memcpy (slot.path, native.c_str (), (native.size () + 1) * sizeof (Char));
		slot.used.store (true);
		return true;
	}
	return false;
}

void remove (const std::filesystem::path& path)
{
	std::lock_guard lock (registration);
	for (Slot& slot : slots)
	{
		if (slot.used.load () && path.native () == slot.path)
			slot.used.store (false);
	}
}

} // namespace KorvelTools::InterruptCleanup
