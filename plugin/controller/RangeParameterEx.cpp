#include "controller/RangeParameterEx.h"

#include "controller/ParameterText.h"
#include "controller/StepConversion.h"

#include <algorithm>
#include <cmath>

namespace KorvelVst {

using namespace Steinberg;
using namespace Steinberg::Vst;

ParamValue RangeParameterEx::toPlain (ParamValue valueNormalized) const
{
	if (isStepped ())
		return getMin () + stepFromNormalized (valueNormalized, info.stepCount);
	return getMin () + (getMax () - getMin ()) * valueNormalized;
}

ParamValue RangeParameterEx::toNormalized (ParamValue plainValue) const
{
	if (isStepped ())
		return (plainValue - getMin ()) / info.stepCount;
	return (plainValue - getMin ()) / (getMax () - getMin ());
}

void RangeParameterEx::toString (ParamValue valueNormalized, String128 string) const
{
	string[0] = 0;
	if (isStepped ())
		ParameterText::appendInteger (string, truncateToInt64 (toPlain (valueNormalized)));
	else
		ParameterText::appendFixed (string, toPlain (valueNormalized), precision);
	ParameterText::append (string, ParameterText::boundedView (info.units));
}

bool RangeParameterEx::fromString (const TChar* string, ParamValue& valueNormalized) const
{
	if (ParameterText::boundedLength (string) == 0)
		return false;
	if (isStepped ())
	{
		const auto plain = ParameterText::scanInteger (string);
		if (!plain)
			return false;
		valueNormalized = toNormalized (static_cast<ParamValue> (*plain));
		return true;
	}
	const auto plain = ParameterText::scanDecimal (string);
	if (!plain)
		return false;
	valueNormalized = toNormalized (std::clamp (*plain, getMin (), getMax ()));
	return true;
}

} // namespace KorvelVst
