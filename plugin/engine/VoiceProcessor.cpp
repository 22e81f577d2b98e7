#include "engine/VoiceProcessor.h"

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
	return stream ? kResultOk : kResultFalse;
}

tresult VoiceProcessor::getState (IBStream* stream)
{
	return stream ? kResultOk : kResultFalse;
}

} // namespace KorvelVst
