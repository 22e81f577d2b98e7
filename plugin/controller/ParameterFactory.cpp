#include "controller/ParameterFactory.h"

#include "controller/DecibelParameter.h"
#include "controller/PanpotParameter.h"
#include "controller/ParameterText.h"
#include "controller/RangeParameterEx.h"
#include "controller/TextParameter.h"
#include "controller/TimeParameter.h"
#include "controller/ToneParameter.h"

#include "utf16cast.h"

#include <algorithm>
#include <new>
#include <string>

namespace KorvelVst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr ParamID kRegistrationOrder[] {
	ParamIds::MasterVolume,   ParamIds::Pan,           ParamIds::OscWaveType,    ParamIds::PitchBendUpRange,
	ParamIds::PitchBendDownRange, ParamIds::PitchBend, ParamIds::Version,        ParamIds::MasterTuneNote,
	ParamIds::MasterTuneFreq, ParamIds::ScaleRootNote, ParamIds::TuningFileName, ParamIds::PolyphonicMode,
	ParamIds::PortamentoTime, ParamIds::Attack,        ParamIds::Decay,          ParamIds::Sustain,
	ParamIds::Fade,           ParamIds::Release,       ParamIds::Expression,
	// The MIDI controllers' ids follow, so that the others keep their places.
	ParamIds::Modulation,     ParamIds::ChannelPressure, ParamIds::SustainPedal, ParamIds::AllNotesOff,
	ParamIds::ResetAllControllers,
};

// The ids the MIDI mapping hands out for controllers that only the processor acts
// on. They are published hidden and read-only: a host that checks mapped ids
// against the parameter list would otherwise drop the mapping, and the sustain
// pedal and the modulation wheel would do nothing there.
struct MidiControllerParameter
{
	ParamID id;
	std::u16string_view title;
};
constexpr MidiControllerParameter kMidiControllerParameters[] {
	{ParamIds::Modulation, u"Modulation"},
	{ParamIds::ChannelPressure, u"Channel Pressure"},
	{ParamIds::SustainPedal, u"Sustain Pedal"},
	{ParamIds::AllNotesOff, u"All Notes Off"},
	{ParamIds::ResetAllControllers, u"Reset All Controllers"},
};
constexpr int32 kMidiControllerFlags = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;

// Which record of the set holds a parameter's range and default.
const DecibelValue* decibelRecord (const GlobalParameterState& set, ParamID id)
{
	switch (id)
	{
		case ParamIds::MasterVolume: return &set.masterVolume;
		case ParamIds::Sustain: return &set.envelope.sustain;
		case ParamIds::Fade: return &set.envelope.fade;
		case ParamIds::Expression: return &set.expression;
		default: return nullptr;
	}
}

const ExpValue* expRecord (const GlobalParameterState& set, ParamID id)
{
	switch (id)
	{
		case ParamIds::PortamentoTime: return &set.portamentoTime;
		case ParamIds::Attack: return &set.envelope.attack;
		case ParamIds::Decay: return &set.envelope.decay;
		case ParamIds::Release: return &set.envelope.release;
		default: return nullptr;
	}
}

const SteppedValue* steppedRecord (const GlobalParameterState& set, ParamID id)
{
	switch (id)
	{
		case ParamIds::OscWaveType: return &set.oscWaveType;
		case ParamIds::PitchBendUpRange: return &set.pitchBendUpRange;
		case ParamIds::PitchBendDownRange: return &set.pitchBendDownRange;
		case ParamIds::MasterTuneNote: return &set.masterTuneNote;
		case ParamIds::ScaleRootNote: return &set.scaleRootNote;
		case ParamIds::PolyphonicMode: return &set.polyphonicMode;
		case ParamIds::SustainPedal: return &set.sustainPedal;
		default: return nullptr;
	}
}

const LinearValue* linearRecord (const GlobalParameterState& set, ParamID id)
{
	switch (id)
	{
		case ParamIds::Pan: return &set.pan;
		case ParamIds::PitchBend: return &set.pitchBend;
		case ParamIds::MasterTuneFreq: return &set.masterTuneFreq;
		case ParamIds::Modulation: return &set.modulation;
		case ParamIds::ChannelPressure: return &set.channelPressure;
		default: return nullptr;
	}
}

// The SDK's parameter constructors take zero-terminated titles and units.
struct Texts
{
	std::u16string title;
	std::u16string units;
	const TChar* titleText () const { return Korvel::sdk16 (title.c_str ()); }
	const TChar* unitsOrNull () const { return units.empty () ? nullptr : Korvel::sdk16 (units.c_str ()); }
};

Parameter* createRange (const ParameterDescription& d, const Texts& t, const GlobalParameterState& set)
{
	if (const SteppedValue* stepped = steppedRecord (set, d.id))
		return new (std::nothrow) RangeParameterEx (t.titleText (), d.id, t.unitsOrNull (), stepped->min,
		                                            stepped->min + stepped->steps, stepped->plain,
		                                            stepped->steps, d.flags, kRootUnitId);
	if (const LinearValue* linear = linearRecord (set, d.id))
		return new (std::nothrow) RangeParameterEx (t.titleText (), d.id, t.unitsOrNull (), linear->min,
		                                            linear->max, linear->plain, 0, d.flags, kRootUnitId);
	return nullptr;
}

Parameter* createTone (const ParameterDescription& d, const Texts& t, const GlobalParameterState& set)
{
	const SteppedValue* stepped = steppedRecord (set, d.id);
	if (!stepped)
		return nullptr;
	return new (std::nothrow) ToneParameter (t.titleText (), d.id, t.unitsOrNull (), stepped->min,
	                                         stepped->min + stepped->steps, stepped->plain, stepped->steps,
	                                         d.flags, kRootUnitId);
}

Parameter* createStringList (const ParameterDescription& d, const Texts& t, const GlobalParameterState& set)
{
	const SteppedValue* stepped = steppedRecord (set, d.id);
	if (!stepped)
		return nullptr;
	auto* list = new (std::nothrow) StringListParameter (t.titleText (), d.id, t.unitsOrNull (), d.flags,
	                                                     kRootUnitId);
	if (!list)
		return nullptr;
	for (const std::u16string_view entry : d.listEntries)
	{
		String128 text {};
		ParameterText::assign (text, entry);
		list->appendString (text);
	}
	list->getInfo ().defaultNormalizedValue = stepped->normalized;
	list->setNormalized (stepped->normalized);
	return list;
}

// Modulation and pressure are continuous, the pedal is off or on; all notes off
// and reset all controllers are one step, as the processor reads them.
Parameter* createMidiController (ParamID id, const GlobalParameterState& set)
{
	const auto* entry = std::find_if (std::begin (kMidiControllerParameters), std::end (kMidiControllerParameters),
	                                  [id] (const MidiControllerParameter& p) { return p.id == id; });
	if (entry == std::end (kMidiControllerParameters))
		return nullptr;
	const Texts t {std::u16string (entry->title), {}};
	if (const SteppedValue* stepped = steppedRecord (set, id))
		return new (std::nothrow) RangeParameterEx (t.titleText (), id, nullptr, stepped->min,
		                                            stepped->min + stepped->steps, stepped->plain, stepped->steps,
		                                            kMidiControllerFlags, kRootUnitId);
	if (const LinearValue* linear = linearRecord (set, id))
		return new (std::nothrow) RangeParameterEx (t.titleText (), id, nullptr, linear->min, linear->max,
		                                            linear->plain, 0, kMidiControllerFlags, kRootUnitId);
	return new (std::nothrow) RangeParameterEx (t.titleText (), id, nullptr, 0, 1, 0, 1, kMidiControllerFlags,
	                                            kRootUnitId);
}

Parameter* createOfClass (const ParameterDescription& d, const Texts& t, const GlobalParameterState& set)
{
	switch (d.parameterClass)
	{
		case ParameterClass::Decibel:
			if (const DecibelValue* record = decibelRecord (set, d.id))
				return new (std::nothrow) DecibelParameter (t.titleText (), d.id, *record);
			return nullptr;
		case ParameterClass::Time:
			if (const ExpValue* record = expRecord (set, d.id))
				return new (std::nothrow) TimeParameter (t.titleText (), d.id, *record);
			return nullptr;
		case ParameterClass::Panpot:
			if (const LinearValue* record = linearRecord (set, d.id))
				return new (std::nothrow) PanpotParameter (t.titleText (), d.id, record->normalized);
			return nullptr;
		case ParameterClass::Text: return new (std::nothrow) TextParameter (t.titleText (), d.id);
		case ParameterClass::Range: return createRange (d, t, set);
		case ParameterClass::Tone: return createTone (d, t, set);
		case ParameterClass::StringList: return createStringList (d, t, set);
		case ParameterClass::Unregistered: return createMidiController (d.id, set);
	}
	return nullptr;
}

} // namespace

std::span<const ParamID> registrationOrder ()
{
	return kRegistrationOrder;
}

Parameter* createParameter (const ParameterDescription& description, const GlobalParameterState& defaults)
{
	const Texts texts {std::u16string (description.title), std::u16string (description.units)};
	Parameter* parameter = createOfClass (description, texts, defaults);
	if (parameter && description.precision)
		parameter->setPrecision (*description.precision);
	return parameter;
}

} // namespace KorvelVst
