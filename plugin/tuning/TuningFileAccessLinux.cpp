#include "tuning/TuningFileAccess.h"

#include "diagnostics/DebugLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KorvelVst::TuningFileAccess {

namespace {

// Strict: a name with an unpaired surrogate has no UTF-8 form, and a stand-in
// character could open some other file.
bool toUtf8 (std::u16string_view text, std::string& out)
{
	out.clear ();
	for (std::size_t i = 0; i < text.size (); ++i)
	{
		char32_t cp = text[i];
		if (cp >= 0xD800 && cp <= 0xDBFF)
		{
			if (i + 1 >= text.size () || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
				return false;
			cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
		}
		else if (cp >= 0xDC00 && cp <= 0xDFFF)
		{
			return false;
		}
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
	return true;
}

std::u16string errorText (int code)
{
	return Quell::AnsiToWide (std::strerror (code));
}

} // namespace

bool isAbsolute (std::u16string_view path)
{
	return !path.empty () && path.front () == u'/';
}

// A backslash inside a Linux file name is rare enough that reading it as a
// separator, which keeps projects saved on Windows portable, costs nothing.
std::u16string toNativeSeparators (std::u16string_view relativePath)
{
	std::u16string result (relativePath);
	for (char16_t& c : result)
	{
		if (c == u'\\')
			c = u'/';
	}
	return result;
}

std::FILE* open (std::u16string_view path, std::u16string& reason)
{
	std::string name;
	if (path.empty () || path.find (u'\0') != std::u16string_view::npos || !toUtf8 (path, name))
	{
		reason = errorText (EINVAL);
		return nullptr;
	}
	// Without O_NONBLOCK, opening a FIFO would wait for a writer.
	const int fd = ::open (name.c_str (), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
	{
		reason = errorText (errno);
		return nullptr;
	}
	struct stat info {};
	if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
	{
		const int code = S_ISDIR (info.st_mode) ? EISDIR : EINVAL;
		::close (fd);
		reason = errorText (code);
		return nullptr;
	}
	std::FILE* file = ::fdopen (fd, "rb");
	if (!file)
	{
		reason = errorText (errno);
		::close (fd);
	}
	return file;
}

} // namespace KorvelVst::TuningFileAccess
