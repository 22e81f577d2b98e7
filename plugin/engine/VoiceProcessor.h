// The synthesis engine as the audio processor sees it: the parameter set, the
// tuning table and a fixed pool of 32 voices, rendered sample by sample. For each
// sample the parameter changes that fall on it are applied first, then its note
// events, then the voices are mixed and advanced.
#pragma once

#include "params/GlobalParameterState.h"
#include "engine/CommandEvent.h"
#include "engine/HeldNotes.h"
#include "engine/ParameterQueueReader.h"
#include "engine/Voice.h"
#include "engine/VoiceLink.h"
#include "tuning/TuningTable.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KorvelVst {

class VoiceProcessor
{
public:
	static constexpr int32_t voiceCount = 32;

	enum PolyphonicMode : int32_t
	{
		Poly = 0,
		Mono = 1,
		Legato = 2,
	};

	// Engine command hand-off with the message thread.
	enum CommandState : int32_t
	{
		CommandNone = 0,
		CommandRequested = 1,
		CommandTaken = 2,
		CommandDone = 3,
		CommandFailed = 4,
	};
	enum Command : int32_t
	{
		CommandAllNotesOff = 0,
		CommandLoadTuning = 1,
	};

	VoiceProcessor ();
	VoiceProcessor (const VoiceProcessor&) = delete;
	VoiceProcessor& operator= (const VoiceProcessor&) = delete;

	// Renders data.numSamples stereo samples into output bus 0 (two channels,
	// 32-bit). Serves a pending engine command first, also for an empty block.
	Steinberg::tresult process (Steinberg::Vst::ProcessData& data);

	void noteOn (int32_t note, float velocity, int32_t noteId);
	void noteOff (int32_t note, int32_t noteId);
	// Every voice silenced and freed, no key held.
	void allNotesOff ();
	// All notes off, and the performance controls (pitch bend, modulation,
	// expression, channel pressure, sustain pedal) back to rest.
	void resetControllers ();
	// The controller values of resetControllers() without silencing anything,
	// reported to the host through outputChanges when it is given.
	void resetAndReportControllers (Steinberg::Vst::IParameterChanges* outputChanges);
	// Releases the keys that only the sustain pedal was holding.
	void releasePedalHeldNotes ();
	// Advances every sounding voice by one sample and moves voices between lists
	// by their state.
	void advance ();

	// Loads a .scl or .tun file (an empty name returns to equal temperament); on
	// success the parameter set keeps the name relative to the tuning folder.
	bool loadTuningByName (std::u16string_view path);

	// The parameter set in the state stream format. setState resets the tuning and
	// then loads the tuning file the state names; a file that does not load is not
	// an error.
	Steinberg::tresult setState (Steinberg::IBStream* stream);
	Steinberg::tresult getState (Steinberg::IBStream* stream);

	// What voices and oscillators read.
	int32_t waveType () const { return parameterState.oscWaveType.plain; }

	// True only between setProcessing(true) and setProcessing(false).
	bool processing = false;
	GlobalParameterState parameterState;
	TuningTable tuning;
	std::array<Voice, voiceCount> voices;
	VoiceLink freeVoices;
	VoiceLink activeVoices;
	VoiceLink releasedVoices;
	std::vector<ParameterQueueReader> readers;

	// The message thread writes command (and commandFileName for a load), resets
	// commandEvent, sets commandState to CommandRequested and waits on the event;
	// the audio thread serves the command at the start of its next block, sets
	// CommandDone or CommandFailed and signals.
	CommandEvent commandEvent;
	std::atomic<int32_t> commandState {CommandNone};
	std::atomic<int32_t> command {CommandAllNotesOff};
	std::u16string commandFileName;

	HeldNotePool heldNotePool;
	// Keys down, in the order pressed.
	HeldNoteList heldNotes {heldNotePool};
	// Keys released while the sustain pedal was down, in the order released.
	HeldNoteList pedalNotes {heldNotePool};
	std::array<bool, 128> noteHeld {};

	// Gains of the balance law for the current pan.
	double leftGain = 1.0;
	double rightGain = 1.0;

private:
	void serveCommand ();
	void updatePanGains ();
	void buildReaders (Steinberg::Vst::IParameterChanges* changes);
	void applyParameterChanges (int32_t sample, Steinberg::Vst::IParameterChanges* outputChanges);
	void applyParameter (Steinberg::Vst::ParamID id, double normalized,
	                     Steinberg::Vst::IParameterChanges* outputChanges);
	double currentNormalized (Steinberg::Vst::ParamID id) const;
	void dispatchEvent (const Steinberg::Vst::Event& event);
	void resetControllerValues ();
	Voice* findSoundingVoice (int32_t note) const;
	template <typename Action>
	void forEachSoundingVoice (Action&& action);
};

} // namespace KorvelVst
