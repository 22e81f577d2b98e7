// Base of every per-sample block of the engine, and the engine-wide timing values.
#pragma once

namespace KorvelVst {

// The period a block assumes until its engine gives it another: 44.1 kHz.
inline constexpr float kDefaultSamplePeriod = static_cast<float> (1.0 / 44100.0);

// The sample rate of one engine, in single precision. Each voice processor owns
// one, so that plug-in instances at different rates do not retune each other;
// every ramp turns its time into a per-sample step with the period when it is set
// up, and the oscillator advances by it at every sample.
struct SampleTiming
{
	float rate = 44100.f;
	float period = kDefaultSamplePeriod;

	// From a host sample rate; the period is divided in double precision.
	void setRate (double hostRate)
	{
		rate = static_cast<float> (hostRate);
		period = static_cast<float> (1.0 / hostRate);
	}
};

// base^exponent rounded to single precision, for ramp and table set-up only (never
// per sample). Computed in double so that the result is the nearest float on every
// C library; the single-precision pow functions of glibc and MinGW differ in the
// last bit now and then, which would make renders differ between platforms.
float setupPow (float base, float exponent);

// A block that is advanced once per output sample and read through output(), which
// evaluates it at most once per sample however many consumers read it.
class DspParts
{
public:
	DspParts () = default;
	DspParts (const DspParts&) = delete;
	DspParts& operator= (const DspParts&) = delete;
	virtual ~DspParts () = default;

	virtual void reset () = 0;
	// Advances the block by one sample.
	virtual void process () = 0;
	// Computes the current output; callers go through output() instead.
	virtual float getValue () = 0;

	float output ()
	{
		if (modified)
		{
			cachedValue = getValue ();
			modified = false;
		}
		return cachedValue;
	}

	// Set by every operation that changes what the block would output.
	bool modified = true;
	float cachedValue = 0.f;
};

} // namespace KorvelVst
