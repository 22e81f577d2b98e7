#include "engine/Voice.h"

#include "engine/VoiceProcessor.h"

namespace KorvelVst {

namespace {
constexpr int32_t bendTableCentre = 64;
constexpr int32_t bendStepsPerSide = 64;
} // namespace

Voice::Voice () : bendTable (2 * bendStepsPerSide + 1, 0.f, 1.f)
{
	bendTable.setPoint (bendTableCentre, 1.f);
	setBendRanges (2, 2);
}

void Voice::setOwner (const VoiceProcessor* processor)
{
	owner = processor;
	oscillator.owner = processor;
}

void Voice::reset ()
{
	oscillator.reset ();
	glide.reset ();
	envelope.reset ();
	note = -1;
	state = Idle;
	noteFrequency = 0.f;
	modified = true;
}

float Voice::getValue ()
{
	if (state == Idle)
		return 0.f;
	return oscillator.output () * envelope.output ();
}

void Voice::process ()
{
	if (glide.running)
	{
		glide.process ();
		oscillator.glideRatio = glide.output ();
		oscillator.modified = true;
	}
	oscillator.process ();
	envelope.process ();
	modified = true;
	if (!envelope.running)
		state = Idle;
}

int32_t Voice::renderRun (float* mix, int32_t count, int32_t wave)
{
	// What oscillator.output() and envelope.output() would return: both are
	// marked modified whenever their phase or level moves.
	if (oscillator.owner == nullptr)
		wave = -1;
	for (int32_t i = 0; i < count; ++i)
	{
		if (state != Idle)
			mix[i] += Oscillator::waveAt (wave, oscillator.phase) * envelope.level;
		process ();
		if (state == Idle)
			return i + 1;
	}
	return count;
}

void Voice::noteOn (int32_t noteNumber, int32_t id, bool retrigger, bool allowGlide, bool resetPhase)
{
	if (owner == nullptr || noteNumber < 0 || noteNumber > 127)
		return;
	const GlobalParameterState& parameters = owner->parameterState;

	state = Playing;
	note = noteNumber;
	noteId = id;

	setBendRanges (parameters.pitchBendUpRange.plain, parameters.pitchBendDownRange.plain);
	bendPosition = static_cast<float> (parameters.pitchBend.normalized);

	const float period = owner->timing.period;
	oscillator.period = period;
	float previousFrequency = noteFrequency;
	noteFrequency = owner->tuning.frequencies[noteNumber];
	oscillator.frequency = noteFrequency;
	oscillator.modified = true;
	oscillator.bendRatio = bendTable.valueAt (bendPosition);

	if (retrigger)
		envelope.trigger (parameters.envelope, period);
	if (resetPhase)
		oscillator.phase = 0.f;

	// The glide starts from the pitch actually sounding (bend aside), so a note
	// that interrupts a glide does not jump back to the previous target.
	if (allowGlide && previousFrequency > 0.f && parameters.portamentoTime.normalized > 0.0)
	{
		if (glide.running)
			previousFrequency *= glide.output ();
		const float ratio = previousFrequency / noteFrequency;
		glide.setup (ratio, 1.f, static_cast<float> (parameters.portamentoTime.plain), period);
		oscillator.glideRatio = glide.output ();
	}
	else
	{
		glide.stop ();
		oscillator.glideRatio = 1.f;
	}
	oscillator.modified = true;
	modified = true;
}

void Voice::setBendRanges (int32_t up, int32_t down)
{
	if (up >= 0)
	{
		const float k = setupPow (2.f, static_cast<float> (up / 768.0));
		float m = 1.f;
		for (int32_t i = 0; i < bendStepsPerSide; ++i)
		{
			m *= k;
			bendTable.setPoint (bendTableCentre + 1 + i, m);
		}
	}
	if (down >= 0)
	{
		const float k = setupPow (0.5f, static_cast<float> (down / 768.0));
		float m = 1.f;
		for (int32_t i = bendStepsPerSide - 1; i >= 0; --i)
		{
			m *= k;
			bendTable.setPoint (i, m);
		}
	}
}

void Voice::refreshBendRatio ()
{
	oscillator.bendRatio = bendTable.valueAt (bendPosition);
	oscillator.modified = true;
	modified = true;
}

void Voice::setBendUpRange (int32_t up)
{
	setBendRanges (up, -1);
	refreshBendRatio ();
}

void Voice::setBendDownRange (int32_t down)
{
	setBendRanges (-1, down);
	refreshBendRatio ();
}

void Voice::setBendPosition (float position)
{
	bendPosition = position;
	refreshBendRatio ();
}

} // namespace KorvelVst
