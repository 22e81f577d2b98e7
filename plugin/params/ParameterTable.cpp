#include "params/ParameterTable.h"

#include <algorithm>

namespace KorvelVst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 kAutomate = ParameterInfo::kCanAutomate;
constexpr int32 kList = ParameterInfo::kIsList;
constexpr int32 kReadOnly = ParameterInfo::kIsReadOnly;
constexpr int32 kNone = ParameterInfo::kNoFlags;

constexpr int16 kNoCc = kNoMidiController;
constexpr std::array<int16, 2> noMidi {kNoCc, kNoCc};
constexpr std::array<int16, 2> midi (int16 controller, int16 second = kNoCc)
{
	return {controller, second};
}

constexpr std::u16string_view waveEntries[] {u"Square Wave", u"Saw Wave", u"Triangle Wave", u"Sin Wave"};
constexpr std::u16string_view modeEntries[] {u"Poly", u"Mono", u"Legato"};

using PC = ParameterClass;
constexpr std::optional<int32> classDefault;

// clang-format off
constexpr ParameterDescription table[] {
	{ParamIds::MasterVolume,       "MasterVolume",       u"Master Volume",         PC::Decibel,      u"dB", 1,            kAutomate, 0,   midi (kCtrlVolume),                           {}},
	{ParamIds::Pan,                "Pan",                u"Pan",                   PC::Panpot,       u"",   0,            kAutomate, 0,   midi (kCtrlPan),                              {}},
	{ParamIds::OscWaveType,        "OscWaveType",        u"Osc Wave Type",         PC::StringList,   u"",   classDefault, kList,     3,   noMidi,                                       waveEntries},
	{ParamIds::PitchBendUpRange,   "PitchBendUpRange",   u"Pitch Bend Up Range",   PC::Range,        u"",   classDefault, kNone,     24,  noMidi,                                       {}},
	{ParamIds::PitchBendDownRange, "PitchBendDownRange", u"Pitch Bend Down Range", PC::Range,        u"",   classDefault, kNone,     24,  noMidi,                                       {}},
	{ParamIds::PitchBend,          "PitchBend",          u"Pitch Bend",            PC::Range,        u"",   3,            kAutomate, 0,   midi (kPitchBend),                            {}},
	{ParamIds::MasterTuneNote,     "MasterTuneNote",     u"Master Tune Note",      PC::Tone,         u"",   classDefault, kNone,     127, noMidi,                                       {}},
	{ParamIds::MasterTuneFreq,     "MasterTuneFreq",     u"Master Tune Freq",      PC::Range,        u"Hz", 2,            kNone,     0,   noMidi,                                       {}},
	{ParamIds::ScaleRootNote,      "ScaleRootNote",      u"Scale Root Note",       PC::Tone,         u"",   classDefault, kNone,     127, noMidi,                                       {}},
	{ParamIds::TuningFileName,     "TuningFileName",     u"Tuning File Name",      PC::Text,         u"",   classDefault, kReadOnly, 0,   noMidi,                                       {}},
	{ParamIds::PolyphonicMode,     "PolyphonicMode",     u"PolyphonicMode",        PC::StringList,   u"",   classDefault, kList,     2,   noMidi,                                       modeEntries},
	{ParamIds::PortamentoTime,     "PortamentoTime",     u"Portamento Time",       PC::Time,         u"",   0,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Attack,             "Attack",             u"Attack",                PC::Time,         u"",   0,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Decay,              "Decay",              u"Decay",                 PC::Time,         u"",   0,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Sustain,            "Sustain",            u"Sustain",               PC::Decibel,      u"dB", 1,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Fade,               "Fade",               u"Fade",                  PC::Decibel,      u"dB", 1,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Release,            "Release",            u"Release",               PC::Time,         u"",   0,            kAutomate, 0,   noMidi,                                       {}},
	{ParamIds::Modulation,         "",                   u"",                      PC::Unregistered, u"",   classDefault, kNone,     0,   midi (kCtrlModWheel),                         {}},
	{ParamIds::Expression,         "Expression",         u"Expression",            PC::Decibel,      u"dB", 1,            kAutomate, 0,   midi (kCtrlExpression),                       {}},
	{ParamIds::ChannelPressure,    "",                   u"",                      PC::Unregistered, u"",   classDefault, kNone,     0,   midi (kAfterTouch),                           {}},
	{ParamIds::SustainPedal,       "",                   u"",                      PC::Unregistered, u"",   classDefault, kNone,     0,   midi (kCtrlSustainOnOff),                     {}},
	{ParamIds::AllNotesOff,        "",                   u"",                      PC::Unregistered, u"",   classDefault, kNone,     0,   midi (kCtrlAllSoundsOff, kCtrlAllNotesOff),   {}},
	{ParamIds::ResetAllControllers,"",                   u"",                      PC::Unregistered, u"",   classDefault, kNone,     0,   midi (kCtrlResetAllCtrlers),                  {}},
	{ParamIds::Version,            "Version",            u"Version",               PC::Text,         u"",   classDefault, kReadOnly, 0,   noMidi,                                       {}},
};
// clang-format on

constexpr bool orderedById ()
{
	for (std::size_t i = 1; i < std::size (table); ++i)
		if (table[i - 1].id >= table[i].id)
			return false;
	return true;
}
static_assert (orderedById (), "findParameter() searches the table by id");

} // namespace

std::span<const ParameterDescription> parameterTable ()
{
	return table;
}

const ParameterDescription* findParameter (ParamID id)
{
	const auto* found = std::lower_bound (std::begin (table), std::end (table), id,
	                                      [] (const ParameterDescription& entry, ParamID key) { return entry.id < key; });
	return (found != std::end (table) && found->id == id) ? found : nullptr;
}

std::optional<ParamID> parameterForMidiController (int32 controllerNumber)
{
	if (controllerNumber < 0)
		return std::nullopt;
	for (const auto& entry : table)
		for (int16 mapped : entry.midiControllers)
			if (mapped != kNoMidiController && mapped == controllerNumber)
				return entry.id;
	return std::nullopt;
}

} // namespace KorvelVst
