#include "engine/EnvelopeSlope.h"

namespace KorvelVst {

void EnvelopeSlope::reset ()
{
	running = false;
	state = Idle;
	level = 1.f;
	modified = true;
}

void EnvelopeSlope::resume ()
{
	running = state != Idle && state != Finished;
}

void EnvelopeSlope::trigger (const EnvelopeParameters& group, float period)
{
	parameters = group;

	// An exponential decay never reaches 0, so a silent sustain becomes -80 dB. A
	// full sustain that the fade would silence at its first step starts at 0.9
	// instead, so that the fade has a level to act on.
	double sustainLevel = parameters.sustain.gain;
	if (sustainLevel <= 0.0 && parameters.decay.normalized > 0.0)
		sustainLevel = 0.0001;
	else if (sustainLevel >= 1.0 && parameters.fade.normalized <= 0.0)
		sustainLevel = 0.9;

	attack.setup (0.f, 1.f, static_cast<float> (parameters.attack.plain), period);
	decay.setup (1.f, static_cast<float> (sustainLevel), static_cast<float> (parameters.decay.plain), period);
	// The fade multiplies the level by its gain once per second.
	const double fadeEnd = sustainLevel * parameters.fade.gain;
	fade.setup (static_cast<float> (sustainLevel), static_cast<float> (fadeEnd), 1.f, period);
	// From full level the release falls by 60 dB in the release time.
	releaseSlope.setup (1.f, 0.001f, static_cast<float> (parameters.release.plain), period);
	start ();
}

void EnvelopeSlope::start ()
{
	if (parameters.attack.normalized > 0.0)
	{
		state = Attack;
		attack.start ();
		level = attack.output ();
	}
	else if (parameters.decay.normalized > 0.0)
		enterDecay ();
	else
		enterFade ();
	running = true;
	modified = true;
}

void EnvelopeSlope::release ()
{
	if (!running || state == Idle || state == Finished)
		return;
	if (parameters.release.normalized > 0.0)
	{
		state = Release;
		releaseSlope.start ();
		releaseSlope.current = level;
		releaseSlope.modified = true;
	}
	else
	{
		state = Finished;
		level = 0.f;
		running = false;
	}
	modified = true;
}

} // namespace KorvelVst
