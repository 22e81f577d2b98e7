// The product keeps its texts as char16_t (std::u16string). The SDK's 16-bit
// character type is char16_t with GCC on Linux but wchar_t with MinGW: both are
// UTF-16 code units of the same size, so texts cross the SDK boundary by a cast.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <string_view>

namespace Korvel {

static_assert (sizeof (Steinberg::char16) == sizeof (char16_t));

inline const char16_t* u16 (const Steinberg::char16* text)
{
	return reinterpret_cast<const char16_t*> (text);
}
inline char16_t* u16 (Steinberg::char16* text)
{
	return reinterpret_cast<char16_t*> (text);
}
inline const Steinberg::char16* sdk16 (const char16_t* text)
{
	return reinterpret_cast<const Steinberg::char16*> (text);
}
inline Steinberg::char16* sdk16 (char16_t* text)
{
	return reinterpret_cast<Steinberg::char16*> (text);
}
// A zero-terminated SDK text as a view (empty for null).
inline std::u16string_view u16view (const Steinberg::char16* text)
{
	return text ? std::u16string_view (u16 (text)) : std::u16string_view ();
}

} // namespace Korvel
