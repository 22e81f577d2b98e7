// Host-side event list with a fixed capacity, so that a host's audio thread can
// fill it every block without allocating.
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

#include <atomic>
#include <vector>

namespace Steinberg {
namespace Vst {

class EventList : public IEventList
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

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refCount; }
	uint32 PLUGIN_API release () SMTG_OVERRIDE;

private:
	std::vector<Event> events;
	int32 count = 0;
	std::atomic<uint32> refCount {1};
};

} // namespace Vst
} // namespace Steinberg
