// Reads one host parameter queue of a block, sample by sample. Continuous
// parameters move linearly from point to point; discrete ones change at the
// sample of their point.
#pragma once

#include "params/ParameterTable.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstdint>

namespace KorvelVst {

class ParameterQueueReader
{
public:
	using Handling = KorvelVst::Handling;

	// From the parameter table; Ignored for ids not in it.
	static Handling handlingOf (Steinberg::Vst::ParamID id);

	explicit ParameterQueueReader (Steinberg::Vst::IParamValueQueue* queue);

	// The normalized value to apply at `sample`, if any. Samples must come in
	// increasing order from 0. `current` is the parameter's value before this
	// sample; it is read only when a ramp starts a new segment.
	template <typename CurrentValue>
	bool valueAt (int32_t sample, CurrentValue&& current, double& value)
	{
		if (!active)
			return false;
		if (handling == Handling::Ramped)
		{
			if (sample >= offset && !advanceRamp (sample, current ()))
				return false;
			value = sample * slope + intercept;
			return true;
		}
		return steppedValueAt (sample, value);
	}

	Steinberg::Vst::IParamValueQueue* queue;
	// The parameter's row of the table; null for an id not in it.
	const ParameterDescription* description;
	bool active = true;
	Steinberg::Vst::ParamID paramId;
	int32_t nextPoint = 0;
	int32_t pointCount;
	// Offset of the point read last; noOffset when none remains.
	int32_t offset = -1;
	// Change per sample of the current ramp segment.
	double slope = 0.0;
	// The value of the current ramp segment's line at sample 0.
	double intercept = 0.0;
	Handling handling;
	// The value of the point read last, and whether there was one.
	double pointValue = 0.0;
	bool pointRead = false;

	static constexpr int32_t noOffset = 2147483647;

private:
	// False when the queue ran out without delivering any point.
	bool advanceRamp (int32_t sample, double current);
	bool steppedValueAt (int32_t sample, double& value);
	// Reads point nextPoint into offset and pointValue; false when the host refuses.
	bool readPoint ();
	void finish ();
};

} // namespace KorvelVst
