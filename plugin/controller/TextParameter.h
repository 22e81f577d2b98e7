// A read-only text shown as a parameter (the library version, the tuning file
// name). Its value is always 0; the text is what the host and the editor show.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"
#include "utf16cast.h"

#include <string_view>

namespace KorvelVst {

class TextParameter : public Steinberg::Vst::Parameter
{
public:
	TextParameter (const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID tag);

	// Stores the text (at most 127 code units; null counts as empty) and tells the
	// dependents, so that bound controls redraw. An equal text changes nothing and
	// tells nobody.
	void setText (const Steinberg::Vst::TChar* text);
	void setText (std::u16string_view text);
	std::u16string_view getText () const { return Korvel::u16 (text); }

	void toString (Steinberg::Vst::ParamValue valueNormalized,
	               Steinberg::Vst::String128 string) const SMTG_OVERRIDE;
	// Always succeeds with 0; the stored text stays as it is.
	bool fromString (const Steinberg::Vst::TChar* string,
	                 Steinberg::Vst::ParamValue& valueNormalized) const SMTG_OVERRIDE;

	OBJ_METHODS (TextParameter, Parameter)

private:
	Steinberg::Vst::String128 text {};
};

} // namespace KorvelVst
