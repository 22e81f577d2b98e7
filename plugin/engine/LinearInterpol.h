// Tables that map a position onto a curve by linear interpolation between points.
#pragma once

#include <cstdint>
#include <vector>

namespace KorvelVst {

class LinearInterpol
{
public:
	// `count` points (all 0.0) covering the inputs x0..x1; count must be at least 1.
	LinearInterpol (int32_t count, float x0, float x1);
	LinearInterpol (const LinearInterpol&) = delete;
	LinearInterpol& operator= (const LinearInterpol&) = delete;
	virtual ~LinearInterpol () = default;

	// New points are 0.0, existing ones are kept.
	virtual void resize (int32_t count);
	virtual void setRange (float x0, float x1);
	// No bounds check: 0 <= index < point count.
	virtual void setPoint (int32_t index, float value);

	// The first point at or below x0, the last at or above x1, linear in between.
	float valueAt (float x) const
	{
		// Written so that a NaN also takes the first point instead of an index.
		if (!(x > x0))
			return points.front ();
		if (x >= x1)
			return points.back ();
		const float position = (x - x0) * scale;
		const int32_t index = static_cast<int32_t> (position);
		// A position rounded up onto the last point has no right neighbour.
		if (index >= lastIndex)
			return points.back ();
		const float fraction = position - static_cast<float> (index);
		return (1.f - fraction) * points[index] + fraction * points[index + 1];
	}

	std::vector<float> points;
	float x0;
	float x1;
	// (point count - 1) / (x1 - x0)
	float scale = 0.f;

protected:
	void updateScale ();

private:
	int32_t lastIndex = 0;
};

// One period of a sine over the whole range; its points cannot be set.
class SinInterpol final : public LinearInterpol
{
public:
	SinInterpol (int32_t count, float x0, float x1);

	void resize (int32_t count) override;
	void setPoint (int32_t, float) override {}

private:
	void fill ();
};

// 256 points over 0..1, shared by every sine oscillator.
extern const SinInterpol sineTable;

} // namespace KorvelVst
