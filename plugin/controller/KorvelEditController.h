// The plug-in's edit controller. For now it only exists so that hosts find and
// create both classes; parameters, MIDI mapping and messages follow.
#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace KorvelVst {

class KorvelEditController : public Steinberg::Vst::EditControllerEx1
{
public:
	// Creation function for the class factory; null when memory cannot be had.
	static Steinberg::FUnknown* createInstance (void* context);
};

} // namespace KorvelVst
