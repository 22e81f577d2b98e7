#include "engine/VoiceProcessor.h"

#include "params/ParameterTable.h"
#include "diagnostics/DebugLog.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <algorithm>

namespace KorvelVst {

using namespace Steinberg;

namespace {
constexpr int32_t noEventOffset = 2147483647;
constexpr size_t readersReserved = 64;
} // namespace

VoiceProcessor::VoiceProcessor ()
{
	for (Voice& voice : voices)
	{
		voice.setOwner (this);
		freeVoices.append (voice);
	}
	readers.reserve (readersReserved);
	updatePanGains ();
}

template <typename Action>
void VoiceProcessor::forEachSoundingVoice (Action&& action)
{
	for (Voice* voice = activeVoices.head; voice != nullptr; voice = voice->next)
		action (*voice);
	for (Voice* voice = releasedVoices.head; voice != nullptr; voice = voice->next)
		action (*voice);
}

//------------------------------------------------------------------------
// The block loop

tresult VoiceProcessor::process (Vst::ProcessData& data)
{
	serveCommand ();
	updatePanGains ();
	buildReaders (data.inputParameterChanges);

	Vst::IEventList* events = data.inputEvents;
	const int32 eventCount = events != nullptr ? events->getEventCount () : 0;
	int32 eventIndex = 0;
	int32 nextEventOffset = eventIndex < eventCount ? 0 : noEventOffset;

	if (data.numSamples < 1 || data.numOutputs < 1 || data.outputs == nullptr ||
	    data.outputs[0].numChannels < 2 || data.outputs[0].channelBuffers32 == nullptr)
		return kResultOk;
	Vst::Sample32* left = data.outputs[0].channelBuffers32[0];
	Vst::Sample32* right = data.outputs[0].channelBuffers32[1];
	if (left == nullptr || right == nullptr)
		return kResultOk;

	for (int32 sample = 0; sample < data.numSamples; ++sample)
	{
		if (!readers.empty ())
			applyParameterChanges (sample, data.outputParameterChanges);

		while (sample >= nextEventOffset)
		{
			Vst::Event event {};
			if (events->getEvent (eventIndex, event) != kResultOk)
			{
				if (++eventIndex >= eventCount)
					nextEventOffset = noEventOffset;
				continue;
			}
			nextEventOffset = event.sampleOffset;
			if (sample < nextEventOffset)
				break;
			if (++eventIndex >= eventCount)
				nextEventOffset = noEventOffset;
			dispatchEvent (event);
		}

		const float sum = activeVoices.output () + releasedVoices.output ();
		const double gain = parameterState.expression.gain * parameterState.masterVolume.gain;
		const float mixed = static_cast<float> (sum * gain);
		left[sample] = static_cast<float> (mixed * leftGain);
		right[sample] = static_cast<float> (mixed * rightGain);

		advance ();
	}
	return kResultOk;
}

void VoiceProcessor::serveCommand ()
{
	// Taken with a compare-exchange so that a request the message thread withdraws
	// at the same moment is either served whole or not at all.
	int32_t expected = CommandRequested;
	if (!commandState.compare_exchange_strong (expected, CommandTaken, std::memory_order_acquire,
	                                           std::memory_order_relaxed))
		return;
	int32_t result = CommandFailed;
	switch (command.load (std::memory_order_relaxed))
	{
		case CommandAllNotesOff:
			allNotesOff ();
			result = CommandDone;
			break;
		case CommandLoadTuning:
			result = loadTuningByName (commandFileName) ? CommandDone : CommandFailed;
			break;
		default:
			break;
	}
	commandState.store (result, std::memory_order_release);
	commandEvent.signal ();
}

// A balance law: the far side is turned down linearly, the near side stays full.
void VoiceProcessor::updatePanGains ()
{
	const double p = parameterState.pan.normalized;
	leftGain = 1.0;
	rightGain = 1.0;
	if (p < 0.5)
		rightGain = 2.0 * std::max (p, 0.0);
	else if (p > 0.5)
		leftGain = 2.0 * (1.0 - std::min (p, 1.0));
}

void VoiceProcessor::advance ()
{
	activeVoices.process ();
	releasedVoices.process ();
	for (Voice* voice = releasedVoices.head; voice != nullptr;)
	{
		Voice* following = voice->next;
		if (voice->state == Voice::Idle)
			freeVoices.append (*voice);
		voice = following;
	}
	for (Voice* voice = activeVoices.head; voice != nullptr;)
	{
		Voice* following = voice->next;
		if (voice->state == Voice::Idle)
			freeVoices.append (*voice);
		else if (voice->state == Voice::Releasing)
			releasedVoices.append (*voice);
		voice = following;
	}
}

void VoiceProcessor::dispatchEvent (const Vst::Event& event)
{
	switch (event.type)
	{
		case Vst::Event::kNoteOnEvent:
			noteOn (event.noteOn.pitch, event.noteOn.velocity, event.noteOn.noteId);
			break;
		case Vst::Event::kNoteOffEvent:
			noteOff (event.noteOff.pitch, event.noteOff.noteId);
			break;
		default:
			break;
	}
}

//------------------------------------------------------------------------
// Parameter changes

void VoiceProcessor::buildReaders (Vst::IParameterChanges* changes)
{
	readers.clear ();
	if (changes == nullptr)
		return;
	const int32 count = changes->getParameterCount ();
	for (int32 index = 0; index < count; ++index)
		if (Vst::IParamValueQueue* queue = changes->getParameterData (index))
			readers.emplace_back (queue);
}

double VoiceProcessor::currentNormalized (Vst::ParamID id) const
{
	double value = 0.0;
	parameterState.getNormalized (id, value);
	return value;
}

void VoiceProcessor::applyParameterChanges (int32_t sample, Vst::IParameterChanges* outputChanges)
{
	for (ParameterQueueReader& reader : readers)
	{
		double value = 0.0;
		const Vst::ParamID id = reader.paramId;
		if (reader.valueAt (sample, [this, id] { return currentNormalized (id); }, value))
			applyParameter (id, value, outputChanges);
	}
}

void VoiceProcessor::applyParameter (Vst::ParamID id, double normalized, Vst::IParameterChanges* outputChanges)
{
	GlobalParameterState& p = parameterState;
	switch (id)
	{
		case ParamIds::MasterVolume:
			p.masterVolume.setNormalized (normalized);
			break;
		case ParamIds::Pan:
			p.pan.setNormalized (normalized);
			updatePanGains ();
			break;
		case ParamIds::OscWaveType:
			p.oscWaveType.setNormalized (normalized);
			break;
		case ParamIds::PitchBendUpRange:
			p.pitchBendUpRange.setNormalized (normalized);
			forEachSoundingVoice ([&] (Voice& voice) { voice.setBendUpRange (p.pitchBendUpRange.plain); });
			break;
		case ParamIds::PitchBendDownRange:
			p.pitchBendDownRange.setNormalized (normalized);
			forEachSoundingVoice ([&] (Voice& voice) { voice.setBendDownRange (p.pitchBendDownRange.plain); });
			break;
		case ParamIds::PitchBend:
		{
			p.pitchBend.setNormalized (normalized);
			const float position = static_cast<float> (p.pitchBend.normalized);
			forEachSoundingVoice ([position] (Voice& voice) { voice.setBendPosition (position); });
			break;
		}
		case ParamIds::MasterTuneNote:
		{
			p.masterTuneNote.setNormalized (normalized);
			const int32_t note = std::clamp (p.masterTuneNote.plain, 0, 127);
			if (note != tuning.masterNote)
			{
				tuning.masterNote = note;
				tuning.buildFrequencies ();
			}
			break;
		}
		case ParamIds::MasterTuneFreq:
			p.masterTuneFreq.setNormalized (normalized);
			if (p.masterTuneFreq.plain != tuning.masterFrequency)
			{
				tuning.masterFrequency = p.masterTuneFreq.plain;
				tuning.buildFrequencies ();
			}
			break;
		case ParamIds::ScaleRootNote:
		{
			p.scaleRootNote.setNormalized (normalized);
			const int32_t note = std::clamp (p.scaleRootNote.plain, 0, 127);
			if (note != tuning.rootNote)
			{
				tuning.rootNote = note;
				tuning.buildRatios ();
				tuning.buildFrequencies ();
			}
			break;
		}
		case ParamIds::PolyphonicMode:
			p.polyphonicMode.setNormalized (normalized);
			break;
		case ParamIds::PortamentoTime:
			p.portamentoTime.setNormalized (normalized);
			break;
		case ParamIds::Attack:
			p.envelope.attack.setNormalized (normalized);
			break;
		case ParamIds::Decay:
			p.envelope.decay.setNormalized (normalized);
			break;
		case ParamIds::Sustain:
			p.envelope.sustain.setNormalized (normalized);
			break;
		case ParamIds::Fade:
			p.envelope.fade.setNormalized (normalized);
			break;
		case ParamIds::Release:
			p.envelope.release.setNormalized (normalized);
			break;
		case ParamIds::Modulation:
			p.modulation.setNormalized (normalized);
			break;
		case ParamIds::Expression:
			p.expression.setNormalized (normalized);
			break;
		case ParamIds::ChannelPressure:
			p.channelPressure.setNormalized (normalized);
			break;
		case ParamIds::SustainPedal:
			p.sustainPedal.setNormalized (normalized);
			if (p.sustainPedal.plain == 0)
				releasePedalHeldNotes ();
			break;
		case ParamIds::AllNotesOff:
			allNotesOff ();
			break;
		case ParamIds::ResetAllControllers:
			resetAndReportControllers (outputChanges);
			break;
		default:
			break;
	}
}

//------------------------------------------------------------------------
// Notes

Voice* VoiceProcessor::findSoundingVoice (int32_t note) const
{
	for (Voice* voice = activeVoices.head; voice != nullptr; voice = voice->next)
		if (voice->note == note)
			return voice;
	for (Voice* voice = releasedVoices.head; voice != nullptr; voice = voice->next)
		if (voice->note == note)
			return voice;
	return nullptr;
}

void VoiceProcessor::noteOn (int32_t note, float velocity, int32_t noteId)
{
	// Nothing can sound outside the tuning table; such a note must not take a voice.
	if (note < 0 || note > 127)
		return;

	Voice* found = findSoundingVoice (note);
	if (found != nullptr)
		freeVoices.append (*found);

	if (noteHeld[note])
		if (HeldNote* entry = heldNotes.findNote (note))
			heldNotes.remove (entry);
	// The key is down again: the pedal no longer holds it, its own release will.
	if (HeldNote* entry = pedalNotes.findNote (note))
		pedalNotes.remove (entry);
	noteHeld[note] = heldNotes.append (note, velocity, noteId);

	Voice* voice = nullptr;
	bool retrigger = true;
	bool allowGlide = false;
	bool resetPhase = false;
	const int32_t mode = parameterState.polyphonicMode.plain;
	if (found != nullptr)
		voice = found;
	else if (mode == Poly)
	{
		resetPhase = true;
		if (!freeVoices.empty ())
			voice = freeVoices.head;
		else if (!releasedVoices.empty ())
			voice = releasedVoices.head;
		else
			voice = activeVoices.head; // the voice started longest ago
	}
	else if (mode == Mono || mode == Legato)
	{
		// Legato glides only from a note that is still sounding.
		const bool glideFromSilence = mode == Mono;
		if (!activeVoices.empty ())
		{
			voice = activeVoices.head;
			retrigger = false;
			allowGlide = true;
		}
		else if (!releasedVoices.empty ())
		{
			voice = releasedVoices.tail;
			allowGlide = glideFromSilence;
		}
		else
		{
			voice = freeVoices.tail;
			allowGlide = glideFromSilence;
			resetPhase = true;
		}
	}
	if (voice == nullptr)
		return;
	voice->noteOn (note, noteId, retrigger, allowGlide, resetPhase);
	activeVoices.append (*voice);
}

void VoiceProcessor::noteOff (int32_t note, int32_t noteId)
{
	const bool pedal = parameterState.sustainPedal.plain != 0;

	if (HeldNote* entry = heldNotes.findKey (note, noteId))
	{
		const HeldNote released = *entry;
		heldNotes.remove (entry);
		if (released.note >= 0 && released.note <= 127)
			noteHeld[released.note] = false;
		if (pedal)
			pedalNotes.append (released.note, released.velocity, released.noteId);
	}

	Voice* voice = activeVoices.head;
	for (; voice != nullptr; voice = voice->next)
		if (noteId != -1 ? voice->noteId == noteId : voice->note == note)
			break;
	if (voice == nullptr)
		return;

	// Mono and legato fall back to the key pressed most recently that is still down.
	if (!heldNotes.empty () && parameterState.polyphonicMode.plain != Poly)
	{
		const HeldNote& latest = *heldNotes.last ();
		if (latest.note >= 0)
		{
			voice->noteOn (latest.note, latest.noteId, false, true, false);
			return;
		}
	}
	if (pedal)
		return;

	voice->state = Voice::Releasing;
	voice->envelope.release ();
	if (!voice->envelope.running)
		voice->state = Voice::Idle;
	voice->modified = true;
	if (voice->state == Voice::Idle)
		freeVoices.append (*voice);
	else
		releasedVoices.append (*voice);
}

void VoiceProcessor::releasePedalHeldNotes ()
{
	while (!pedalNotes.empty ())
	{
		const HeldNote entry = *pedalNotes.first ();
		if (entry.note < 0)
			break;
		noteOff (entry.note, entry.noteId);
		// With the pedal up, noteOff adds nothing here: the entry is still the first.
		pedalNotes.remove (pedalNotes.first ());
	}
}

void VoiceProcessor::allNotesOff ()
{
	while (!activeVoices.empty ())
		freeVoices.append (*activeVoices.head);
	while (!releasedVoices.empty ())
		freeVoices.append (*releasedVoices.head);
	for (Voice& voice : voices)
		voice.reset ();
	heldNotes.clear ();
	pedalNotes.clear ();
	noteHeld.fill (false);
}

//------------------------------------------------------------------------
// Controllers

void VoiceProcessor::resetControllerValues ()
{
	GlobalParameterState& p = parameterState;
	p.pitchBend.normalized = (0.0 - p.pitchBend.min) / (p.pitchBend.max - p.pitchBend.min);
	p.pitchBend.plain = 0.0;
	p.modulation.normalized = (0.0 - p.modulation.min) / (p.modulation.max - p.modulation.min);
	p.modulation.plain = 0.0;
	p.expression.setNormalized (1.0);
	p.channelPressure.normalized = (0.0 - p.channelPressure.min) / (p.channelPressure.max - p.channelPressure.min);
	p.channelPressure.plain = 0.0;
	p.sustainPedal.setNormalized (0.0);
}

void VoiceProcessor::resetControllers ()
{
	allNotesOff ();
	resetControllerValues ();
}

void VoiceProcessor::resetAndReportControllers (Vst::IParameterChanges* outputChanges)
{
	resetControllerValues ();
	// Notes that keep sounding follow the pitch bend back to the centre.
	const float position = static_cast<float> (parameterState.pitchBend.normalized);
	forEachSoundingVoice ([position] (Voice& voice) { voice.setBendPosition (position); });

	if (outputChanges == nullptr)
		return;
	const GlobalParameterState& p = parameterState;
	const std::pair<Vst::ParamID, double> reported[] = {
	    {ParamIds::PitchBend, p.pitchBend.normalized},
	    {ParamIds::Modulation, p.modulation.normalized},
	    {ParamIds::Expression, p.expression.normalized},
	    {ParamIds::ChannelPressure, p.channelPressure.normalized},
	    {ParamIds::SustainPedal, p.sustainPedal.normalized},
	};
	for (const auto& [id, value] : reported)
	{
		int32 queueIndex = 0;
		if (Vst::IParamValueQueue* queue = outputChanges->addParameterData (id, queueIndex))
		{
			int32 pointIndex = 0;
			queue->addPoint (0, value, pointIndex);
		}
	}
}

//------------------------------------------------------------------------
// Tuning and state

bool VoiceProcessor::loadTuningByName (std::u16string_view path)
{
	if (!tuning.load (path))
		return false;
	std::u16string relative;
	if (Quell::MakeTuningPathRelative (relative, path))
		parameterState.tuningFileName = relative;
	else
		parameterState.tuningFileName = path;
	return true;
}

tresult VoiceProcessor::setState (IBStream* stream)
{
	Quell::DebugLog::Write (u"VoiceProcessor::setState()");
	tuning.reset ();
	const tresult result = parameterState.setState (stream);
	if (result != kResultOk)
		return result;
	// The restored master tune and root apply at once: hosts do not replay
	// parameter values after a restore, so waiting for their next change would
	// play the project at the default tuning.
	tuning.masterNote = std::clamp (parameterState.masterTuneNote.plain, 0, 127);
	tuning.masterFrequency = parameterState.masterTuneFreq.plain;
	tuning.rootNote = std::clamp (parameterState.scaleRootNote.plain, 0, 127);
	tuning.buildRatios ();
	tuning.buildFrequencies ();
	const std::u16string name = parameterState.tuningFileName;
	loadTuningByName (name);
	return kResultOk;
}

tresult VoiceProcessor::getState (IBStream* stream)
{
	Quell::DebugLog::Write (u"VoiceProcessor::getState()");
	return parameterState.getState (stream);
}

} // namespace KorvelVst
