#include "tuning/TuningTextReader.h"

#include <algorithm>
#include <cstring>

namespace KorvelVst {

namespace {

bool isBlank (int c) { return c == ' ' || c == '\t'; }

char toUpperAscii (int c)
{
	return static_cast<char> (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

} // namespace

TuningTextReader::TuningTextReader (std::FILE* file) : file (file)
{
	cursor = end = buffer;
}

TuningTextReader::TuningTextReader (const char* data, std::size_t size)
{
	cursor = reinterpret_cast<const unsigned char*> (data);
	end = cursor + std::min (size, kByteLimit);
	moreBeyondLimit = size > kByteLimit;
}

bool TuningTextReader::refill ()
{
	if (!file || readError || overLimit)
	{
		if (moreBeyondLimit)
			overLimit = true;
		return false;
	}
	const auto remaining = static_cast<std::size_t> (end - cursor);
	std::memmove (buffer, cursor, remaining);
	cursor = buffer;
	end = buffer + remaining;

	const std::size_t budget = kByteLimit - bytesFetched;
	if (budget == 0)
	{
		// Only whether anything follows matters here.
		if (std::fgetc (file) != EOF)
			overLimit = true;
		else if (std::ferror (file))
			readError = true;
		return false;
	}
	const std::size_t got = std::fread (buffer + remaining, 1, std::min (kBufferSize - remaining, budget), file);
	if (got == 0)
	{
		if (std::ferror (file))
			readError = true;
		return false;
	}
	bytesFetched += got;
	end += got;
	return true;
}

bool TuningTextReader::ensure (std::size_t count)
{
	while (static_cast<std::size_t> (end - cursor) < count)
	{
		if (!refill ())
			return false;
	}
	return true;
}

int TuningTextReader::peek ()
{
	if (!ensure (1))
		return kEndOfFile;
	if (*cursor == '\r' && ensure (2) && cursor[1] == '\n')
		return '\n';
	return *cursor;
}

int TuningTextReader::get ()
{
	const int c = peek ();
	if (c == kEndOfFile)
		return c;
	cursor += (c == '\n' && *cursor == '\r') ? 2 : 1;
	return c;
}

void TuningTextReader::skipByteOrderMark ()
{
	if (!atStart)
		return;
	atStart = false;
	if (ensure (3) && cursor[0] == 0xEF && cursor[1] == 0xBB && cursor[2] == 0xBF)
		cursor += 3;
}

bool TuningTextReader::skipBlanks ()
{
	while (isBlank (peek ()))
		get ();
	return peek () != kEndOfFile;
}

bool TuningTextReader::skipLine ()
{
	for (int c = get (); c != kEndOfFile; c = get ())
	{
		if (c == '\n')
			return true;
	}
	return false;
}

bool TuningTextReader::skipCommentLines ()
{
	while (peek () == '!')
	{
		if (!skipLine ())
			return false;
	}
	return peek () != kEndOfFile;
}

bool TuningTextReader::readToken (TuningToken& token)
{
	token.length = 0;
	bool tooLong = false;
	skipBlanks ();
	for (int c = peek (); c != kEndOfFile && c != '\n' && c != '='; c = peek ())
	{
		get ();
		if (isBlank (c))
			break;
		if (token.length == TuningToken::kCapacity)
			tooLong = true;
		else
			token.text[token.length++] = toUpperAscii (c);
	}
	return token.length > 0 && !tooLong;
}

bool TuningTextReader::readSection (TuningToken& token)
{
	token.length = 0;
	for (int c = peek (); c != kEndOfFile && c != '\n'; c = peek ())
	{
		get ();
		if (c == ']')
			return token.length > 0;
		if (token.length == TuningToken::kCapacity)
			return false;
		token.text[token.length++] = toUpperAscii (c);
	}
	return false;
}

} // namespace KorvelVst
