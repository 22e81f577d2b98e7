// Builds Standard MIDI Files byte by byte, so that tests can state exactly what
// a file holds (running status, odd chunks, broken lengths).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace RenderTest {

using Bytes = std::vector<std::uint8_t>;

inline void append (Bytes& out, std::initializer_list<std::uint8_t> bytes)
{
	// Byte by byte: GCC 12 at -O3 warns falsely (-Warray-bounds) about a list
	// inserted into a short vector.
	for (const std::uint8_t byte : bytes)
		out.push_back (byte);
}

inline void append32 (Bytes& out, std::uint32_t value)
{
	append (out, {std::uint8_t (value >> 24), std::uint8_t (value >> 16), std::uint8_t (value >> 8), std::uint8_t (value)});
}

inline Bytes header (int format, int tracks, std::uint16_t division)
{
	Bytes out {'M', 'T', 'h', 'd'};
	append32 (out, 6);
	append (out, {std::uint8_t (format >> 8), std::uint8_t (format), std::uint8_t (tracks >> 8), std::uint8_t (tracks),
	              std::uint8_t (division >> 8), std::uint8_t (division)});
	return out;
}

// A chunk of any type around `body`, its length counted from the body.
inline Bytes chunk (const char (&id)[5], const Bytes& body)
{
	Bytes out (id, id + 4);
	append32 (out, static_cast<std::uint32_t> (body.size ()));
	out.insert (out.end (), body.begin (), body.end ());
	return out;
}

inline Bytes track (const Bytes& events)
{
	return chunk ("MTrk", events);
}

inline Bytes file (std::initializer_list<Bytes> parts)
{
	Bytes out;
	for (const Bytes& part : parts)
		out.insert (out.end (), part.begin (), part.end ());
	return out;
}

// Events, each written as delta time bytes followed by the message.
inline const Bytes kEndOfTrack {0x00, 0xFF, 0x2F, 0x00};

inline Bytes events (std::initializer_list<Bytes> parts)
{
	return file (parts);
}

} // namespace RenderTest
