// A time in seconds on an exponential scale (portamento, envelope times), shown
// in milliseconds below 0.95 s and in seconds above, with fewer decimals as the
// value grows.
#pragma once

#include "controller/ExpParameter.h"

namespace KorvelVst {

class TimeParameter : public ExpParameter
{
public:
	TimeParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag, const ExpValue& record);

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	// A number of seconds, or of milliseconds when the text ends with "ms".
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;

	OBJ_METHODS (TimeParameter, ExpParameter)
};

} // namespace KorvelVst
