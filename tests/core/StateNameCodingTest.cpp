#include "core/StateNameCoding.h"
#include "core/Utf8Codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace KorvelVst;

TEST (StateNameCoding, AsciiNamesAreBytesAndOthersMarkedUtf8)
{
	struct Case
	{
		std::u16string name;
		std::string stored;
	};
	const Case cases[] {
	    {u"", ""},
	    {u"scales/12-tet.scl", "scales/12-tet.scl"},
	    {u"\u00e4.scl", "\xEF\xBB\xBF\xC3\xA4.scl"},
	    {u"\u7d14\u6b63\u5f8b.tun", "\xEF\xBB\xBF\xE7\xB4\x94\xE6\xAD\xA3\xE5\xBE\x8B.tun"},
	    {u"\U0001F3B5", "\xEF\xBB\xBF\xF0\x9F\x8E\xB5"},
	    {std::u16string (u"a\xD800" u"b"), "\xEF\xBB\xBF" "a\xEF\xBF\xBD" "b"}, // lone surrogate
	    {std::u16string (u"ab\0cd", 5), "ab"},                                  // stops at U+0000
	};
	for (const auto& c : cases)
		EXPECT_EQ (StateNameCoding::encode (c.name), c.stored) << c.stored;
}

TEST (StateNameCoding, EncodedNamesDecodeToThemselves)
{
	for (std::u16string name : {std::u16string (u"x.scl"), std::u16string (u"\u00e4\u00f6/\u65e5\u672c.tun"),
	                            std::u16string (u"\U0001F3B5\U0001F3B6"), std::u16string (127, u'\u00e9')})
		EXPECT_EQ (StateNameCoding::decode (StateNameCoding::encode (name)), name);
}

TEST (StateNameCoding, NamesLongerThan127UnitsRestoreEmpty)
{
	EXPECT_EQ (StateNameCoding::decode (std::string (127, 'a')).size (), 127u);
	EXPECT_TRUE (StateNameCoding::decode (std::string (128, 'a')).empty ());
	// 64 characters outside the basic plane are 128 UTF-16 units.
	std::u16string pairs;
	for (int i = 0; i < 64; ++i)
		pairs += u"\U0001F3B5";
	EXPECT_TRUE (StateNameCoding::decode (StateNameCoding::encode (pairs)).empty ());
	EXPECT_TRUE (StateNameCoding::decode (std::string (StateNameCoding::kMaxStoredNameBytes + 1, 'a')).empty ());
}

TEST (Utf8Codec, RefusesEveryIllFormedSequence)
{
	const std::string illFormed[] {
	    "\x80",              // continuation without lead
	    "a\xBF",             // same, after text
	    "\xC3",              // truncated two-byte
	    "\xE3\x81",          // truncated three-byte
	    "\xF0\x9F\x8E",      // truncated four-byte
	    "\xC3\x28",          // lead followed by a non-continuation
	    "\xC0\xAF",          // overlong '/'
	    "\xC1\xBF",          // overlong
	    "\xE0\x80\xAF",      // overlong '/'
	    "\xE0\x9F\xBF",      // overlong U+07FF
	    "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
	    "\xED\xA0\x80",      // U+D800
	    "\xED\xBF\xBF",      // U+DFFF
	    "\xED\xA0\xBD\xED\xBE\xB5", // surrogate pair spelled as two sequences
	    "\xF4\x90\x80\x80",  // above U+10FFFF
	    "\xF5\x80\x80\x80",
	    "\xF8\x88\x80\x80\x80",
	    "\xFE",
	    "\xFF",
	};
	for (const auto& bytes : illFormed)
		EXPECT_EQ (Utf8Codec::decode (bytes), std::nullopt) << testing::PrintToString (bytes);
}

TEST (Utf8Codec, DecodesTheBoundariesOfEachLength)
{
	struct Case
	{
		std::string bytes;
		std::u16string text;
	};
	const Case cases[] {
	    {"", u""},
	    {"\x7F", u"\x7F"},
	    {"\xC2\x80", u"\u0080"},
	    {"\xDF\xBF", u"\u07FF"},
	    {"\xE0\xA0\x80", u"\u0800"},
	    {"\xED\x9F\xBF", u"\uD7FF"},
	    {"\xEE\x80\x80", u"\uE000"},
	    {"\xEF\xBF\xBF", u"\uFFFF"},
	    {"\xF0\x90\x80\x80", u"\U00010000"},
	    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ (Utf8Codec::decode (c.bytes), c.text) << testing::PrintToString (c.bytes);
		EXPECT_EQ (Utf8Codec::encode (c.text), c.bytes);
	}
}

} // namespace
