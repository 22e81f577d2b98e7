// Host-side event list with a fixed capacity, so that a host's audio thread can
// fill it every block without allocating.
#pragma once

#include "hosting/refcounted.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <vector>

namespace Steinberg {
namespace Vst {

class EventList : public Hosting::RefCounted<IEventList>
{
public:
	explicit EventList (int32 capacity = 1024);
	virtual ~EventList () = default;

	void clear () { count = 0; }
	int32 capacity () const { return static_cast<int32> (events.size ()); }

	int32 PLUGIN_API getEventCount () SMTG_OVERRIDE { return count; }
	tresult PLUGIN_API getEvent (int32 index, Event& e) SMTG_OVERRIDE;
	// Refused with kResultFalse when the list is full.
	tresult PLUGIN_API addEvent (Event& e) SMTG_OVERRIDE;


private:
	std::vector<Event> events;
	int32 count = 0;
};

} // namespace Vst
} // namespace Steinberg
