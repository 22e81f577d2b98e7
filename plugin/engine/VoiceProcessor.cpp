#include "engine/VoiceProcessor.h"

#include "diagnostics/DebugLog.h"

#include <algorithm>

namespace KorvelVst {

using namespace Steinberg;

void VoiceProcessor::resetControllers ()
{
}

tresult VoiceProcessor::process (Vst::ProcessData& data)
{
	if (data.numSamples < 1)
		return kResultOk;
	Vst::AudioBusBuffers& out = data.outputs[0];
	for (int32 channel = 0; channel < 2; ++channel)
		std::fill_n (out.channelBuffers32[channel], data.numSamples, 0.f);
	return kResultOk;
}

tresult VoiceProcessor::setState (IBStream* stream)
{
	Quell::DebugLog::Write (u"VoiceProcessor::setState()");
	// TODO(tuning): reset the tuning table to its defaults here, before the set is
	// read, so that a failed restore leaves the default tuning.
	const tresult result = parameterState.setState (stream);
	if (result != kResultOk)
		return result;
	// TODO(tuning): load parameterState.tuningFileName here (an empty name keeps
	// the reset tuning). A file that cannot be loaded does not fail the restore.
	return kResultOk;
}

tresult VoiceProcessor::getState (IBStream* stream)
{
	Quell::DebugLog::Write (u"VoiceProcessor::getState()");
	return parameterState.getState (stream);
}

} // namespace KorvelVst
