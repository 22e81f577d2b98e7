#pragma once

#include <cstdint>

namespace KorvelApp {

// How far the host has driven the plug-in's processor component.
enum class HostState : int32_t
{
	Unloaded = 0,         // no plug-in objects
	ComponentCreated = 1, // component created, its IAudioProcessor obtained
	Initialized = 2,      // component initialised (the controller may follow)
	ProcessingSetUp = 3,  // setupProcessing accepted for the current rate and block size
	Active = 4,           // setActive(true), output buffers allocated
	Processing = 5,       // setProcessing(true) and the device started
};

} // namespace KorvelApp
