// A positive value on an exponential scale, with the processor's own ExpValue
// constants: normalized v maps to minimum * ratio^v.
#pragma once

#include "params/ValueRecords.h"

#include "public.sdk/source/vst/vstparameters.h"

namespace KorvelVst {

class ExpParameter : public Steinberg::Vst::Parameter
{
public:
	ExpParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag,
	              const ExpValue& record, const Steinberg::Vst::TChar* units = nullptr,
	              Steinberg::int32 flags = Steinberg::Vst::ParameterInfo::kCanAutomate);

	Steinberg::Vst::ParamValue toPlain (Steinberg::Vst::ParamValue valueNormalized) const SMTG_OVERRIDE;
	// 0 below the minimum; not limited above.
	Steinberg::Vst::ParamValue toNormalized (Steinberg::Vst::ParamValue plainValue) const SMTG_OVERRIDE;

	// New minimum and maximum (the minimum raised as ExpValue::fromRange does);
	// the record's current value is left alone.
	virtual void setRange (double minimum, double maximum);

	const ExpValue& getRecord () const { return record; }

	OBJ_METHODS (ExpParameter, Parameter)

protected:
	ExpValue record;
};

} // namespace KorvelVst
