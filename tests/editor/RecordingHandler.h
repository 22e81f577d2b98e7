// A component handler that records every edit a view sends to the host.
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>
#include <vector>

namespace KorvelTest {

struct Edit
{
	char kind; // 'b'egin, 'p'erform, 'e'nd
	Steinberg::Vst::ParamID id;
	double value;
};

class RecordingHandler : public Steinberg::FObject, public Steinberg::Vst::IComponentHandler
{
public:
	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE
	{
		edits.push_back ({'b', id, 0});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) SMTG_OVERRIDE
	{
		edits.push_back ({'p', id, v});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE
	{
		edits.push_back ({'e', id, 0});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) SMTG_OVERRIDE { return Steinberg::kResultOk; }

	// The begin/end sequence, e.g. "bppe".
	std::string kinds () const
	{
		std::string s;
		for (const Edit& e : edits)
			s += e.kind;
		return s;
	}
	// Collapses the performs: "bpe" for one gesture with any number of steps.
	std::string gestures () const
	{
		std::string s;
		for (const Edit& e : edits)
		{
			if (e.kind != 'p' || s.empty () || s.back () != 'p')
				s += e.kind;
		}
		return s;
	}

	std::vector<Edit> edits;

	OBJ_METHODS (RecordingHandler, FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Steinberg::Vst::IComponentHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)
};

} // namespace KorvelTest
