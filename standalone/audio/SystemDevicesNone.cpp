// Platforms (or builds) whose device lists are not there yet.
#include "SystemDevices.h"

namespace Quell {

std::unique_ptr<CAudioDeviceList> createSystemDeviceList ()
{
	return nullptr;
}

std::unique_ptr<CAudioDeviceList> createLowLatencyDeviceList ()
{
	return nullptr;
}

} // namespace Quell
