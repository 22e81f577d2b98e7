#include "hosting/eventlist.h"

namespace Steinberg {
namespace Vst {

EventList::EventList (int32 capacity) : events (static_cast<size_t> (capacity > 0 ? capacity : 0))
{
}

tresult PLUGIN_API EventList::getEvent (int32 index, Event& e)
{
	if (index < 0 || index >= count)
		return kInvalidArgument;
	e = events[static_cast<size_t> (index)];
	return kResultOk;
}

tresult PLUGIN_API EventList::addEvent (Event& e)
{
	if (count >= capacity ())
		return kResultFalse;
	events[static_cast<size_t> (count++)] = e;
	return kResultOk;
}

tresult PLUGIN_API EventList::queryInterface (const TUID iid, void** obj)
{
	QUERY_INTERFACE (iid, obj, FUnknown::iid, IEventList)
	QUERY_INTERFACE (iid, obj, IEventList::iid, IEventList)
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API EventList::release ()
{
	uint32 remaining = --refCount;
	if (remaining == 0)
		delete this;
	return remaining;
}

} // namespace Vst
} // namespace Steinberg
