#include "core/Utf8Codec.h"

#include <cstdint>

namespace KorvelVst::Utf8Codec {

namespace {

bool isHighSurrogate (char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate (char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendCodePoint (std::string& out, char32_t cp)
{
	if (cp < 0x80)
	{
		out += static_cast<char> (cp);
	}
	else if (cp < 0x800)
	{
		out += static_cast<char> (0xC0 | (cp >> 6));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		out += static_cast<char> (0xE0 | (cp >> 12));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (cp >> 18));
		out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
}

} // namespace

std::optional<std::u16string> decode (std::string_view bytes)
{
	std::u16string out;
	std::size_t i = 0;
	while (i < bytes.size ())
	{
		const auto lead = static_cast<std::uint8_t> (bytes[i]);
		std::size_t length;
		char32_t cp;
		char32_t lowest;
		if (lead < 0x80)
		{
			out += static_cast<char16_t> (lead);
			++i;
			continue;
		}
		if ((lead & 0xE0) == 0xC0)
		{
			length = 2;
			cp = lead & 0x1F;
			lowest = 0x80;
		}
		else if ((lead & 0xF0) == 0xE0)
		{
			length = 3;
			cp = lead & 0x0F;
			lowest = 0x800;
		}
		else if ((lead & 0xF8) == 0xF0)
		{
			length = 4;
			cp = lead & 0x07;
			lowest = 0x10000;
		}
		else
		{
			return std::nullopt; // continuation byte without a lead, or F8..FF
		}
		if (bytes.size () - i < length)
			return std::nullopt;
		for (std::size_t k = 1; k < length; ++k)
		{
			const auto next = static_cast<std::uint8_t> (bytes[i + k]);
			if ((next & 0xC0) != 0x80)
				return std::nullopt;
			cp = (cp << 6) | (next & 0x3F);
		}
		if (cp < lowest || cp > 0x10FFFF || isHighSurrogate (cp) || isLowSurrogate (cp))
			return std::nullopt;
		if (cp >= 0x10000)
		{
			cp -= 0x10000;
			out += static_cast<char16_t> (0xD800 + (cp >> 10));
			out += static_cast<char16_t> (0xDC00 + (cp & 0x3FF));
		}
		else
		{
			out += static_cast<char16_t> (cp);
		}
		i += length;
	}
	return out;
}

std::string encode (std::u16string_view text)
{
	std::string out;
	out.reserve (text.size ());
	for (std::size_t i = 0; i < text.size (); ++i)
	{
		char32_t unit = text[i];
		if (isHighSurrogate (unit) && i + 1 < text.size () && isLowSurrogate (text[i + 1]))
		{
			unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
			++i;
		}
		else if (isHighSurrogate (unit) || isLowSurrogate (unit))
		{
			unit = 0xFFFD;
		}
		appendCodePoint (out, unit);
	}
	return out;
}

} // namespace KorvelVst::Utf8Codec
