// A stereo position: normalized 0 is full left, 0.5 the centre, 1 full right.
// Shown as "C", or "L"/"R" with the distance from the centre in percent.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace KorvelVst {

class PanpotParameter : public Steinberg::Vst::Parameter
{
public:
	PanpotParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag,
	                 Steinberg::Vst::ParamValue defaultNormalized = 0.5);

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	// "C..." is the centre; "L<number>" and "R<number>" (upper case only) are
	// percentages left and right of it. The result is not clamped.
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;

	OBJ_METHODS (PanpotParameter, Parameter)
};

} // namespace KorvelVst
