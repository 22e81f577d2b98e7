#include "hosting/connectionrelay.h"

namespace Steinberg {
namespace Hosting {

ConnectionRelay::ConnectionRelay (Vst::IConnectionPoint* destination) : destination (destination)
{
}

tresult PLUGIN_API ConnectionRelay::connect (Vst::IConnectionPoint* other)
{
	return other ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API ConnectionRelay::disconnect (Vst::IConnectionPoint* other)
{
	return other ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API ConnectionRelay::notify (Vst::IMessage* message)
{
	if (!message)
		return kInvalidArgument;
	if (messageObserver)
		messageObserver (*message);
	return destination ? destination->notify (message) : kResultFalse;
}

tresult PLUGIN_API ConnectionRelay::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, Vst::IConnectionPoint)
	QUERY_INTERFACE (iid, obj, Vst::IConnectionPoint::iid, Vst::IConnectionPoint)
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API ConnectionRelay::release ()
{
	uint32 remaining = --refCount;
	if (remaining == 0)
		delete this;
	return remaining;
}

} // namespace Hosting
} // namespace Steinberg
