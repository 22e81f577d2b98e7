// The MIDI file seam on Linux: Debian's libsmf reads the file.
//
// libsmf stops the whole program on an assertion for some malformed files (a
// track without its end, running status after a meta event), and it counts a
// chunk of unknown type as a missing track. So the file is first checked by the
// project's own reader, which refuses malformed files with a reason, and libsmf
// then reads it from memory with only its header and track chunks.
#include "MidiSequence.h"

#include "FileAccess.h"
#include "SmfParser.h"

#include <type_traits> // before smf.h, which includes GLib inside extern "C"

#include <smf.h>

#include <cstring>
#include <memory>

namespace KorvelTools {

namespace {

constexpr std::size_t kMaxMidiFileBytes = 64u << 20;

// libsmf reports through GLib's log; its last complaint becomes the reason we
// give, instead of lines of its own on standard error.
struct CapturedLog
{
	std::string last;
	GLogFunc previousHandler = nullptr;

	CapturedLog () { previousHandler = g_log_set_default_handler (&CapturedLog::take, this); }
	~CapturedLog () { g_log_set_default_handler (previousHandler, nullptr); }

	static void take (const gchar*, GLogLevelFlags, const gchar* message, gpointer self)
	{
		if (message)
			static_cast<CapturedLog*> (self)->last = message;
	}
};

struct SmfDeleter
{
	void operator() (smf_t* smf) const { smf_delete (smf); }
};

std::uint32_t bigEndian32 (const std::uint8_t* bytes)
{
	return (std::uint32_t (bytes[0]) << 24) | (std::uint32_t (bytes[1]) << 16) | (std::uint32_t (bytes[2]) << 8) | bytes[3];
}

// The header chunk and the track chunks of a file that the own reader accepted
// (so every chunk length lies within the file).
std::vector<std::uint8_t> headerAndTracks (const std::vector<std::uint8_t>& bytes)
{
	std::vector<std::uint8_t> kept;
	std::size_t position = 0;
	while (position + 8 <= bytes.size ())
	{
		const std::size_t length = bigEndian32 (&bytes[position + 4]);
		const std::size_t end = std::min (bytes.size (), position + 8 + length);
		if (position == 0 || std::memcmp (&bytes[position], "MTrk", 4) == 0)
			kept.insert (kept.end (), bytes.begin () + std::ptrdiff_t (position), bytes.begin () + std::ptrdiff_t (end));
		position = end;
	}
	return kept;
}

} // namespace

bool readMidiFile (const std::string& path, MidiSequence& sequence, std::string& error)
{
	sequence = {};
	std::vector<std::uint8_t> bytes;
	if (!readWholeFile (path, bytes, kMaxMidiFileBytes, error))
		return false;
	std::string reason;
	MidiSequence checked;
	if (!parseStandardMidiFile (bytes, checked, reason))
	{
		error = "'" + path + "' is not a readable MIDI file: " + reason;
		return false;
	}

	const std::vector<std::uint8_t> tracks = headerAndTracks (bytes);
	CapturedLog log;
	std::unique_ptr<smf_t, SmfDeleter> smf (smf_load_from_memory (tracks.data (), static_cast<int> (tracks.size ())));
	if (!smf)
	{
		error = "'" + path + "' is not a readable MIDI file" + (log.last.empty () ? "" : ": " + log.last);
		return false;
	}
	// Loading from memory leaves the tracks' read positions where loading
	// ended; without a rewind the events do not come in time order.
	smf_rewind (smf.get ());
	while (smf_event_t* event = smf_get_next_event (smf.get ()))
	{
		if (smf_event_is_metadata (event) || smf_event_is_sysex (event) || event->midi_buffer_length < 2)
			continue;
		const std::uint8_t status = event->midi_buffer[0];
		if (status < 0x80 || status >= 0xF0)
			continue;
		TimedMidiMessage message;
		message.seconds = event->time_seconds;
		message.status = status;
		message.data1 = event->midi_buffer[1];
		message.data2 = event->midi_buffer_length > 2 ? event->midi_buffer[2] : 0;
		sequence.messages.push_back (message);
	}
	sequence.endSeconds = smf_get_length_seconds (smf.get ());
	return true;
}

} // namespace KorvelTools
