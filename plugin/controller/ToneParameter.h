// A MIDI note number (0..127) shown as a note name with its octave, middle C
// (note 60) being C4: "C-1" .. "G9".
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace KorvelVst {

class ToneParameter : public Steinberg::Vst::RangeParameter
{
public:
	// For a ToneParameter the step count is the width of the range.
	using RangeParameter::RangeParameter;

	// Any host value, also one far outside 0..1, gives a note of the range.
	Steinberg::Vst::ParamValue toPlain (Steinberg::Vst::ParamValue valueNormalized) const SMTG_OVERRIDE;
	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	// A letter A-G (either case), an optional "#" or "b", an optional sign and
	// the octave digits; leading spaces and tabs and anything after the digits
	// are ignored. Notes beyond 0..127 are held at the ends.
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;

	// Both keep the step count equal to the width of the range.
	void setMin (Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
	void setMax (Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;

	OBJ_METHODS (ToneParameter, RangeParameter)
};

} // namespace KorvelVst
