// Byte-by-byte reading of a scale or tuning file, from an open file or from
// memory, with the small token helpers both file readers share.
//
// CR LF arrives as LF on every platform. Reading stops after kByteLimit bytes:
// no real tuning file comes near that size, and a load may run on the audio
// thread, where a stray multi-gigabyte file must not stall it for seconds.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace KorvelVst {

// A key, note number or section name of a tuning file, upper-cased.
struct TuningToken
{
	static constexpr std::size_t kCapacity = 31;
	char text[kCapacity] {};
	std::size_t length = 0;

	std::string_view view () const { return {text, length}; }
};

class TuningTextReader
{
public:
	static constexpr int kEndOfFile = -1;
	static constexpr std::size_t kByteLimit = 4u << 20;

	// Reads the file from its current position; the caller keeps ownership.
	explicit TuningTextReader (std::FILE* file);
	// Reads size bytes at data, which must outlive the reader.
	TuningTextReader (const char* data, std::size_t size);

	TuningTextReader (const TuningTextReader&) = delete;
	TuningTextReader& operator= (const TuningTextReader&) = delete;

	// The next byte (0..255) without taking it, or kEndOfFile.
	int peek ();
	// The next byte, or kEndOfFile.
	int get ();
	// True when the end was a read error or the size limit rather than the
	// file's real end: a reader must not accept what it read so far.
	bool failed () const { return readError || overLimit; }

	// Skips a UTF-8 byte order mark at the very start (some editors write one).
	void skipByteOrderMark ();
	// Spaces and tabs. False at end of file.
	bool skipBlanks ();
	// Through the next LF. False when the file ends first.
	bool skipLine ();
	// Whole lines whose first byte is '!'. False at end of file.
	bool skipCommentLines ();
	// After skipped blanks, the bytes up to a blank (taken) or up to a LF, '=' or
	// the end (left). False when empty or longer than the token's capacity.
	bool readToken (TuningToken& token);
	// Called after '['. The name up to ']' (taken). False when a LF (left) or the
	// end comes first, or when the name is empty or too long.
	bool readSection (TuningToken& token);

private:
	bool ensure (std::size_t count);
	bool refill ();

	static constexpr std::size_t kBufferSize = 4096;

	std::FILE* file = nullptr;
	const unsigned char* cursor = nullptr;
	const unsigned char* end = nullptr;
	std::size_t bytesFetched = 0;
	bool atStart = true;
	bool moreBeyondLimit = false;
	bool readError = false;
	bool overLimit = false;
	unsigned char buffer[kBufferSize];
};

} // namespace KorvelVst
