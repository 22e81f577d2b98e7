// Host-side parameter changes: one value queue per parameter, each a list of
// (sample offset, normalized value) points in offset order. Capacities are fixed
// at construction so that a host's audio thread can fill them without allocating.
#pragma once

#include "hosting/refcounted.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <memory>
#include <vector>

namespace Steinberg {
namespace Vst {

class ParameterValueQueue : public Hosting::RefCounted<IParamValueQueue>
{
public:
	explicit ParameterValueQueue (ParamID id = 0, int32 capacity = 256);
	virtual ~ParameterValueQueue () = default;

	void setParamID (ParamID id) { paramId = id; }
	void clear () { count = 0; }

	ParamID PLUGIN_API getParameterId () SMTG_OVERRIDE { return paramId; }
	int32 PLUGIN_API getPointCount () SMTG_OVERRIDE { return count; }
	tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& value) SMTG_OVERRIDE;
	// Keeps the points in offset order; a point at an offset that already has
	// points goes after them, so several values at one sample stay in the order
	// they were added. Refused with kResultFalse when the queue is full.
	tresult PLUGIN_API addPoint (int32 sampleOffset, ParamValue value, int32& index) SMTG_OVERRIDE;


private:
	struct Point
	{
		int32 offset;
		ParamValue value;
	};
	ParamID paramId;
	std::vector<Point> points;
	int32 count = 0;
};

class ParameterChanges : public Hosting::RefCounted<IParameterChanges>
{
public:
	explicit ParameterChanges (int32 maxParameters = 64, int32 pointsPerQueue = 256);
	virtual ~ParameterChanges ();

	// Empties every queue; their storage is kept.
	void clearQueues () { usedQueues = 0; }

	int32 PLUGIN_API getParameterCount () SMTG_OVERRIDE { return usedQueues; }
	IParamValueQueue* PLUGIN_API getParameterData (int32 index) SMTG_OVERRIDE;
	// Returns the queue of this parameter, taking a new one when it has none yet;
	// null when all queues are in use.
	IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) SMTG_OVERRIDE;


private:
	std::vector<ParameterValueQueue*> queues;
	int32 usedQueues = 0;
};

} // namespace Vst
} // namespace Steinberg
