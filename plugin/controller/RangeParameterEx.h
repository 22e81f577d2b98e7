// A plain range, stepped from one step on (the SDK's range parameter counts as
// stepped only from two steps on, which would show a one-step switch as a
// fraction). Stepped values print as integers, continuous ones with the
// parameter's precision; the units follow without a space.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace KorvelVst {

class RangeParameterEx : public Steinberg::Vst::RangeParameter
{
public:
	using RangeParameter::RangeParameter;

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	// Stepped: the first integer in the text, not clamped. Continuous: the number
	// at the start, clamped to the range.
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;
	Steinberg::Vst::ParamValue toPlain (Steinberg::Vst::ParamValue valueNormalized) const SMTG_OVERRIDE;
	Steinberg::Vst::ParamValue toNormalized (Steinberg::Vst::ParamValue plainValue) const SMTG_OVERRIDE;

	OBJ_METHODS (RangeParameterEx, RangeParameter)

private:
	bool isStepped () const { return info.stepCount >= 1; }
};

} // namespace KorvelVst
