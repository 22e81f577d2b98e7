// Feeds arbitrary texts and values to the controller's parameters, as a host
// does with getParamValueByString and getParamStringByValue. Whatever the input,
// every read stays inside its text, every printed text is terminated inside its
// 128 code units, and a text that reads gives a finite value.
//
// Input: one byte choosing the parameter, eight bytes of a double, then the text
// as UTF-16 code units (two bytes each, low byte first).
#include "controller/KorvelEditController.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "utf16cast.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

KorvelVst::KorvelEditController& controller ()
{
	static HostApplication host;
	static KorvelVst::KorvelEditController* instance = [] {
		auto* created = new KorvelVst::KorvelEditController;
		if (created->initialize (&host) != kResultOk)
			std::abort ();
		return created;
	}();
	return *instance;
}

void checkTerminated (const String128 text)
{
	if (std::find (text, text + 128, TChar (0)) == text + 128)
		std::abort ();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
	if (size < 9)
		return 0;
	KorvelVst::KorvelEditController& c = controller ();
	const int32 count = c.getParameterCount ();
	ParameterInfo info {};
	if (c.getParameterInfo (data[0] % count, info) != kResultTrue)
		std::abort ();
	double value = 0.0;
	std::memcpy (&value, data + 1, sizeof (value));

	// Exactly the code units given, and a terminator: a read past them is caught.
	std::vector<char16_t> text;
	for (std::size_t i = 9; i + 1 < size; i += 2)
		text.push_back (static_cast<char16_t> (data[i] | (data[i + 1] << 8)));
	text.push_back (0);

	ParamValue read = 0.0;
	if (c.getParamValueByString (info.id, Korvel::sdk16 (text.data ()), read) == kResultTrue && !std::isfinite (read))
		std::abort ();

	String128 printed;
	std::memset (printed, 0xFF, sizeof (printed));
	c.getParamStringByValue (info.id, value, printed);
	checkTerminated (printed);
	c.normalizedParamToPlain (info.id, value);

	// The parameter classes themselves take any value; the SDK's list class
	// does not (it indexes its entries with it) and is left to the controller.
	Parameter* parameter = c.getParameterObject (info.id);
	if (parameter && !parameter->isTypeOf ("StringListParameter", false))
	{
		std::memset (printed, 0xFF, sizeof (printed));
		parameter->toString (value, printed);
		checkTerminated (printed);
		parameter->toPlain (value);
	}
	return 0;
}
