#include "params/GlobalParameterState.h"

#include "params/StateNameCoding.h"
#include "diagnostics/DebugLog.h"

#include "base/source/fstreamer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KorvelVst {

using namespace Steinberg;

namespace {

constexpr std::u16string_view kGetState = u"GlobalParameterState::getState()";
constexpr std::u16string_view kSetState = u"GlobalParameterState::setState()";

std::u16string decimal (std::int64_t value)
{
	const std::string digits = std::to_string (value);
	return std::u16string (digits.begin (), digits.end ());
}

class StateWriter
{
public:
	explicit StateWriter (IBStream* stream) : streamer (stream, kLittleEndian) {}

	// Each returns false once a write has fallen short; later writes are skipped.
	bool integer (std::int32_t plain)
	{
		return ok = ok && streamer.writeInt16u (static_cast<uint16> (plain));
	}
	bool real (double normalized) { return ok = ok && streamer.writeDouble (normalized); }
	bool name (std::u16string_view text)
	{
		std::string bytes = StateNameCoding::encode (text);
		bytes.push_back ('\0');
		const auto size = static_cast<TSize> (bytes.size ());
		return ok = ok && streamer.writeRaw (bytes.data (), size) == size;
	}

private:
	IBStreamer streamer;
	bool ok = true;
};

class StateReader
{
public:
	explicit StateReader (IBStream* stream) : streamer (stream, kLittleEndian) {}

	bool integer (uint16& value) { return streamer.readInt16u (value); }
	// A stored integer beyond the record's steps is held at the nearest end.
	bool integer (SteppedValue& record)
	{
		uint16 plain = 0;
		if (!streamer.readInt16u (plain))
			return false;
		record.setPlain (std::clamp<std::int32_t> (plain, record.min, record.min + record.steps));
		return true;
	}
	// A value that is not finite is refused and the record keeps its value; others
	// are held to 0..1. `field` names the field in the log.
	template <typename Record>
	bool real (Record& record, std::u16string_view field)
	{
		double normalized = 0.0;
		if (!streamer.readDouble (normalized))
			return false;
		if (!std::isfinite (normalized))
		{
			Quell::DebugLog::Write (kSetState, field, u"not a finite number, kept");
			return true;
		}
		record.setNormalized (std::clamp (normalized, 0.0, 1.0));
		return true;
	}

	// Reads up to and including the first zero byte; the end of the stream also
	// ends the name. Only the first kMaxStoredNameBytes are kept: a longer name
	// cannot decode, but its bytes are still consumed so the fields after it line
	// up.
	bool name (std::u16string& text, bool& decoded)
	{
		std::string bytes;
		bool tooLong = false;
		char8 byte = 0;
		while (streamer.readChar8 (byte) && byte != 0)
		{
			if (bytes.size () < StateNameCoding::kMaxStoredNameBytes)
				bytes.push_back (byte);
			else
				tooLong = true;
		}
		text = tooLong ? std::u16string () : StateNameCoding::decode (bytes);
		decoded = bytes.empty () || !text.empty ();
		return true;
	}

private:
	IBStreamer streamer;
};

} // namespace

void ParameterValues::keepPerformanceControls (const ParameterValues& from)
{
	pitchBend = from.pitchBend;
	modulation = from.modulation;
	expression = from.expression;
	channelPressure = from.channelPressure;
	sustainPedal = from.sustainPedal;
}

tresult GlobalParameterState::getState (IBStream* stream) const
{
	Quell::DebugLog::Write (kGetState, u"state version", decimal (kStateVersion));
	if (!stream)
		return kResultFalse;

	StateWriter out (stream);
	const bool written = out.integer (kStateVersion)
	                     && out.real (masterVolume.normalized)
	                     && out.real (pan.normalized)
	                     && out.integer (oscWaveType.plain)
	                     && out.integer (pitchBendUpRange.plain)
	                     && out.integer (pitchBendDownRange.plain)
	                     && out.integer (masterTuneNote.plain)
	                     && out.real (masterTuneFreq.normalized)
	                     && out.integer (scaleRootNote.plain)
	                     && out.name (tuningFileName)
	                     && out.integer (polyphonicMode.plain)
	                     && out.real (portamentoTime.normalized)
	                     && out.real (envelope.attack.normalized)
	                     && out.real (envelope.decay.normalized)
	                     && out.real (envelope.sustain.normalized)
	                     && out.real (envelope.fade.normalized)
	                     && out.real (envelope.release.normalized);
	if (!written)
	{
		Quell::DebugLog::Write (kGetState, u"write failed");
		return kResultFalse;
	}
	Quell::DebugLog::Write (kGetState, u"tuningFileName", tuningFileName);
	Quell::DebugLog::Write (kGetState, u"Completed");
	return kResultOk;
}

tresult GlobalParameterState::setState (IBStream* stream)
{
	Quell::DebugLog::Write (kSetState, u"current version", decimal (kStateVersion));
	if (!stream)
		return kResultFalse;

	StateReader in (stream);
	uint16 version = 0;
	if (!in.integer (version))
	{
		Quell::DebugLog::Write (kSetState, u"stream ended early");
		return kResultFalse;
	}
	// Every version is read with this layout; the number is only reported.
	Quell::DebugLog::Write (kSetState, u"loading version", decimal (version));

	bool nameDecoded = true;
	const bool read = in.real (masterVolume, u"masterVolume")
	                  && in.real (pan, u"pan")
	                  && in.integer (oscWaveType)
	                  && in.integer (pitchBendUpRange)
	                  && in.integer (pitchBendDownRange)
	                  && in.integer (masterTuneNote)
	                  && in.real (masterTuneFreq, u"masterTuneFreq")
	                  && in.integer (scaleRootNote)
	                  && in.name (tuningFileName, nameDecoded)
	                  && in.integer (polyphonicMode)
	                  && in.real (portamentoTime, u"portamentoTime")
	                  && in.real (envelope.attack, u"attack")
	                  && in.real (envelope.decay, u"decay")
	                  && in.real (envelope.sustain, u"sustain")
	                  && in.real (envelope.fade, u"fade")
	                  && in.real (envelope.release, u"release");
	if (!nameDecoded)
		Quell::DebugLog::Write (kSetState, u"tuningFileName", u"cannot be decoded, restored as empty");
	if (!read)
	{
		Quell::DebugLog::Write (kSetState, u"stream ended early");
		return kResultFalse;
	}
	Quell::DebugLog::Write (kSetState, u"tuningFileName", tuningFileName);
	Quell::DebugLog::Write (kSetState, u"Completed");
	return kResultOk;
}

bool ParameterValues::getNormalized (Vst::ParamID id, double& value) const
{
	switch (id)
	{
		case ParamIds::MasterVolume: value = masterVolume.normalized; return true;
		case ParamIds::Pan: value = pan.normalized; return true;
		case ParamIds::OscWaveType: value = oscWaveType.normalized; return true;
		case ParamIds::PitchBendUpRange: value = pitchBendUpRange.normalized; return true;
		case ParamIds::PitchBendDownRange: value = pitchBendDownRange.normalized; return true;
		case ParamIds::PitchBend: value = pitchBend.normalized; return true;
		case ParamIds::MasterTuneNote: value = masterTuneNote.normalized; return true;
		case ParamIds::MasterTuneFreq: value = masterTuneFreq.normalized; return true;
		case ParamIds::ScaleRootNote: value = scaleRootNote.normalized; return true;
		case ParamIds::PolyphonicMode: value = polyphonicMode.normalized; return true;
		case ParamIds::PortamentoTime: value = portamentoTime.normalized; return true;
		case ParamIds::Attack: value = envelope.attack.normalized; return true;
		case ParamIds::Decay: value = envelope.decay.normalized; return true;
		case ParamIds::Sustain: value = envelope.sustain.normalized; return true;
		case ParamIds::Fade: value = envelope.fade.normalized; return true;
		case ParamIds::Release: value = envelope.release.normalized; return true;
		case ParamIds::Modulation: value = modulation.normalized; return true;
		case ParamIds::Expression: value = expression.normalized; return true;
		case ParamIds::ChannelPressure: value = channelPressure.normalized; return true;
		case ParamIds::SustainPedal: value = sustainPedal.normalized; return true;
		default: return false;
	}
}

} // namespace KorvelVst
