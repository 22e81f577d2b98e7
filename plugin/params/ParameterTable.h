// The one list of the synthesizer's parameters. Its ids are the host parameter
// ids, the processor's parameter-queue ids and the editor's control tags.
//
// The table carries what the controller needs to publish a parameter and what the
// editor needs to bind a control. Ranges and defaults are deliberately absent:
// they come from a default-constructed GlobalParameterState, so that the
// controller converts with the very records the processor renders from.
#pragma once

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace KorvelVst {

namespace ParamIds {
using Steinberg::Vst::ParamID;
constexpr ParamID MasterVolume = 0;
constexpr ParamID Pan = 1;
constexpr ParamID OscWaveType = 2;
constexpr ParamID PitchBendUpRange = 3;
constexpr ParamID PitchBendDownRange = 4;
constexpr ParamID PitchBend = 5;
constexpr ParamID MasterTuneNote = 6;
constexpr ParamID MasterTuneFreq = 7;
constexpr ParamID ScaleRootNote = 8;
constexpr ParamID TuningFileName = 9;
constexpr ParamID PolyphonicMode = 10;
constexpr ParamID PortamentoTime = 11;
constexpr ParamID Attack = 12;
constexpr ParamID Decay = 13;
constexpr ParamID Sustain = 14;
constexpr ParamID Fade = 15;
constexpr ParamID Release = 16;
// 17 and 19 to 22 carry MIDI controllers; only the processor knows them.
constexpr ParamID Modulation = 17;
constexpr ParamID Expression = 18;
constexpr ParamID ChannelPressure = 19;
constexpr ParamID SustainPedal = 20;
constexpr ParamID AllNotesOff = 21;
constexpr ParamID ResetAllControllers = 22;
// Controller-side only: the library's version as read-only text.
constexpr ParamID Version = 10004;
} // namespace ParamIds

// The controller's parameter class for an id.
enum class ParameterClass
{
	Decibel,    // DecibelParameter, from a DecibelValue
	Panpot,     // PanpotParameter
	StringList, // the SDK's StringListParameter, entries below
	Range,      // RangeParameterEx, from a LinearValue or SteppedValue
	Tone,       // ToneParameter (note names), from a SteppedValue
	Time,       // TimeParameter, from an ExpValue
	Text,       // TextParameter, read-only text
	Unregistered // processor-only MIDI-controller parameter
};

constexpr Steinberg::int16 kNoMidiController = -1;

struct ParameterDescription
{
	Steinberg::Vst::ParamID id;
	std::string_view tagName;      // editor control-tag name; empty when there is none
	std::u16string_view title;     // title shown by the host; empty when unregistered
	ParameterClass parameterClass;
	std::u16string_view units;
	std::optional<Steinberg::int32> precision; // empty: the class's own default
	Steinberg::int32 flags;        // Steinberg::Vst::ParameterInfo::ParameterFlags
	Steinberg::int32 stepCount;
	// MIDI controller numbers (Steinberg::Vst::ControllerNumbers) mapped onto this
	// id, kNoMidiController for an unused slot.
	std::array<Steinberg::int16, 2> midiControllers;
	std::span<const std::u16string_view> listEntries; // StringList only, in value order

	bool isRegistered () const { return parameterClass != ParameterClass::Unregistered; }
};

// Every parameter, ordered by id.
std::span<const ParameterDescription> parameterTable ();

// nullptr for an id that is not in the table.
const ParameterDescription* findParameter (Steinberg::Vst::ParamID id);

// The parameter id that a MIDI controller number is mapped onto.
std::optional<Steinberg::Vst::ParamID> parameterForMidiController (Steinberg::int32 controllerNumber);

} // namespace KorvelVst
