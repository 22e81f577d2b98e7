#include "Control.h"

#include <algorithm>
#include <cmath>

namespace KorvelUi {

CControl::CControl (const CRect& r) : CView (r) {}

void CControl::setValue (float newValue)
{
	if (std::isnan (newValue))
		newValue = minValue;
	const float lo = std::min (minValue, maxValue);
	const float hi = std::max (minValue, maxValue);
	newValue = std::clamp (newValue, lo, hi);
	if (newValue == value)
		return;
	value = newValue;
	invalid ();
}

float CControl::getValueNormalized () const
{
	const float range = maxValue - minValue;
	return range == 0.f ? 0.f : (value - minValue) / range;
}

void CControl::setValueNormalized (float normalized)
{
	setValue (minValue + std::clamp (normalized, 0.f, 1.f) * (maxValue - minValue));
}

void CControl::beginEdit ()
{
	if (editDepth++ == 0 && listener)
		listener->controlBeginEdit (*this);
}

void CControl::endEdit ()
{
	if (editDepth == 0)
		return;
	if (--editDepth == 0 && listener)
		listener->controlEndEdit (*this);
}

void CControl::valueChanged ()
{
	if (listener)
		listener->valueChanged (*this);
}

bool CControl::checkDefaultValue (std::uint32_t buttons)
{
	if ((buttons & Buttons::kAllMouseButtons) != Buttons::kLButton || !(buttons & Buttons::kControl))
		return false;
	const float before = value;
	setValue (defaultValue);
	if (value != before)
		valueChanged ();
	return true;
}

} // namespace KorvelUi
