#include "ControllerAssignments.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Quell {

ControllerAssignments::ControllerAssignments ()
{
	for (int number = 0; number < kCount; ++number)
	{
		ControllerAssignment& e = entries[static_cast<size_t> (number)];
		e.hasLsb = number < 32;
		e.isLsb = number >= 32 && number < 64;
		e.msbNumber = e.isLsb ? static_cast<uint16_t> (number - 32) : 0;
	}
}

void ControllerAssignments::clear ()
{
	for (ControllerAssignment& e : entries)
	{
		e.parameterId.store (kNoParameter, std::memory_order_relaxed);
		e.msbValue.store (0, std::memory_order_relaxed);
	}
}

void ControllerAssignments::assign (int number, Steinberg::Vst::ParamID id)
{
	if (number >= 0 && number < kCount)
		entries[static_cast<size_t> (number)].parameterId.store (id, std::memory_order_relaxed);
}

bool ControllerAssignments::update (Steinberg::FUnknown* controller)
{
	if (!controller)
		return false;
	Steinberg::Vst::IMidiMapping* mapping = nullptr;
	if (controller->queryInterface (Steinberg::Vst::IMidiMapping::iid, reinterpret_cast<void**> (&mapping)) !=
	        Steinberg::kResultOk ||
	    !mapping)
		return false;
	clear ();
	for (int number = 0; number < kCount; ++number)
	{
		if (number >= 32 && number < 64)
			continue;
		Steinberg::Vst::ParamID id = kNoParameter;
		if (mapping->getMidiControllerAssignment (0, 0, static_cast<Steinberg::Vst::CtrlNumber> (number), id) ==
		    Steinberg::kResultTrue)
			assign (number, id);
	}
	mapping->release ();
	return true;
}

bool ControllerAssignments::translate (const uint8_t* message, Change& change)
{
	if (!message)
		return false;
	const uint8_t d1 = message[1] & 0x7F;
	const uint8_t d2 = message[2] & 0x7F;
	auto assigned = [&] (const ControllerAssignment& e, double value) {
		const uint32_t id = e.parameterId.load (std::memory_order_relaxed);
		if (id == kNoParameter)
			return false;
		change.id = id;
		change.value = value;
		return true;
	};
	switch (message[0] & 0xF0)
	{
		case 0xB0:
		{
			ControllerAssignment& e = entries[d1];
			if (e.hasLsb)
			{
				if (e.parameterId.load (std::memory_order_relaxed) == kNoParameter)
					return false;
				e.msbValue.store (static_cast<uint16_t> (d2 << 7), std::memory_order_relaxed);
				// 127 << 7 over 16256 is exactly 1.0: a lone high half reaches the top.
				return assigned (e, (d2 << 7) / 16256.0);
			}
			if (e.isLsb)
			{
				const ControllerAssignment& m = entries[e.msbNumber];
				return assigned (m, (m.msbValue.load (std::memory_order_relaxed) | d2) / 16383.0);
			}
			return assigned (e, d2 / 127.0);
		}
		case 0xD0: return assigned (entries[kChannelPressure], d1 / 127.0);
		case 0xE0:
		{
			const int bend = (d2 << 7) | d1;
			// 8192 / 16383 is a hair above the centre; the centre must be exact.
			return assigned (entries[kPitchBend], bend == 8192 ? 0.5 : bend / 16383.0);
		}
		default: return false;
	}
}

bool ControllerAssignments::clearsKeys (const uint8_t* message)
{
	return message && (message[0] & 0xF0) == 0xB0 && ((message[1] & 0x7F) == 120 || (message[1] & 0x7F) == 123);
}

} // namespace Quell
