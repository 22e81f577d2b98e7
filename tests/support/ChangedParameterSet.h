// A global parameter set in which every saved value differs from its default,
// for tests that save, restore or follow a whole state.
#pragma once

#include "params/GlobalParameterState.h"

namespace KorvelTest {

inline KorvelVst::GlobalParameterState changedParameterSet ()
{
	KorvelVst::GlobalParameterState state;
	state.masterVolume.setNormalized (0.25);
	state.pan.setNormalized (0.9);
	state.oscWaveType.setPlain (3);
	state.pitchBendUpRange.setPlain (12);
	state.pitchBendDownRange.setPlain (7);
	state.masterTuneNote.setPlain (57);
	state.masterTuneFreq.setNormalized (0.0431);
	state.scaleRootNote.setPlain (62);
	// Not ASCII, and wider than one UTF-16 unit per byte, to catch a lossy name coding.
	state.tuningFileName = u"just/\u00e4 \u65e5\u672c.scl";
	state.polyphonicMode.setPlain (2);
	state.portamentoTime.setNormalized (0.3);
	state.envelope.attack.setNormalized (0.1);
	state.envelope.decay.setNormalized (0.2);
	state.envelope.sustain.setNormalized (0.6);
	state.envelope.fade.setNormalized (0.95);
	state.envelope.release.setNormalized (0.45);
	return state;
}

} // namespace KorvelTest
