// Reference counting and interface lookup for a host-side object that
// implements one VST 3 interface: answers FUnknown and that interface, starts
// with one reference (its creator's) and deletes itself at the last release.
#pragma once

#include "pluginterfaces/base/funknown.h"

#include <atomic>

namespace Steinberg {
namespace Hosting {

template <typename Interface>
class RefCounted : public Interface
{
public:
	virtual ~RefCounted () = default;

	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE
	{
		if (!obj)
			return kInvalidArgument;
		if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) ||
		    FUnknownPrivate::iidEqual (iid, Interface::iid))
		{
			addRef ();
			*obj = static_cast<Interface*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE { return ++refCount; }
	uint32 PLUGIN_API release () SMTG_OVERRIDE
	{
		uint32 remaining = --refCount;
		if (remaining == 0)
			delete this;
		return remaining;
	}

private:
	std::atomic<uint32> refCount {1};
};

} // namespace Hosting
} // namespace Steinberg
