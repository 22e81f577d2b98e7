#include "diagnostics/Utf8.h"

#include <cstdint>
#include <utility>

namespace Quell {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendCodePoint(std::string& out, char32_t cp)
{
	if (cp < 0x80)
	{
		out += static_cast<char>(cp);
	}
	else if (cp < 0x800)
	{
		out += static_cast<char>(0xC0 | (cp >> 6));
		out += static_cast<char>(0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		out += static_cast<char>(0xE0 | (cp >> 12));
		out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (cp & 0x3F));
	}
	else
	{
		out += static_cast<char>(0xF0 | (cp >> 18));
		out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
		out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (cp & 0x3F));
	}
}

} // namespace

void AppendUtf8(std::string& out, std::u16string_view text)
{
	for (std::size_t i = 0; i < text.size(); ++i)
	{
		char32_t unit = text[i];
		if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
		{
			const char32_t low = text[++i];
			AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
		}
		else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
		{
			AppendCodePoint(out, kReplacement);
		}
		else
		{
			AppendCodePoint(out, unit);
		}
	}
}

std::string ToUtf8(std::u16string_view text)
{
	std::string out;
	out.reserve(text.size());
	AppendUtf8(out, text);
	return out;
}

bool DecodeUtf8(std::string_view text, std::u16string& out)
{
	std::u16string decoded;
	decoded.reserve(text.size());
	std::size_t i = 0;
	while (i < text.size())
	{
		const auto lead = static_cast<std::uint8_t>(text[i]);
		std::size_t length = 0;
		char32_t cp = 0;
		char32_t minimum = 0;
		if (lead < 0x80) { length = 1; cp = lead; }
		else if ((lead & 0xE0) == 0xC0) { length = 2; cp = lead & 0x1F; minimum = 0x80; }
		else if ((lead & 0xF0) == 0xE0) { length = 3; cp = lead & 0x0F; minimum = 0x800; }
		else if ((lead & 0xF8) == 0xF0) { length = 4; cp = lead & 0x07; minimum = 0x10000; }
		else return false;
		if (text.size() - i < length)
			return false;
		for (std::size_t k = 1; k < length; ++k)
		{
			const auto next = static_cast<std::uint8_t>(text[i + k]);
			if ((next & 0xC0) != 0x80)
				return false;
			cp = (cp << 6) | (next & 0x3F);
		}
		if (cp < minimum || cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp))
			return false;
		if (cp >= 0x10000)
		{
			cp -= 0x10000;
			decoded += static_cast<char16_t>(0xD800 + (cp >> 10));
			decoded += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
		}
		else
		{
			decoded += static_cast<char16_t>(cp);
		}
		i += length;
	}
	out = std::move(decoded);
	return true;
}

} // namespace Quell
