// The synthesis engine as the audio processor sees it.
//
// For now this is only what the processor needs from the engine: the processing
// flag, a controller reset, state read and write, and a block renderer that writes
// silence. The real engine (voices, note allocation, automation) replaces it.
#pragma once

#include "core/GlobalParameterState.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace KorvelVst {

class VoiceProcessor
{
public:
	VoiceProcessor () = default;

	// True only between setProcessing(true) and setProcessing(false).
	bool processing = false;

	// Every parameter value the engine renders from; saved and restored whole.
	GlobalParameterState parameterState;

	// All notes off, performance controls back to rest; nothing reported.
	void resetControllers ();

	// Renders data.numSamples stereo samples into output bus 0.
	Steinberg::tresult process (Steinberg::Vst::ProcessData& data);

	// The processor's state is the parameter set's stream.
	Steinberg::tresult setState (Steinberg::IBStream* stream);
	Steinberg::tresult getState (Steinberg::IBStream* stream);
};

} // namespace KorvelVst
