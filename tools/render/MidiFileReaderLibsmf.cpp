// The MIDI file seam on Linux: Debian's libsmf reads the file.
//
// libsmf stops the whole program on an assertion for some files, malformed ones
// (a track without its end, running status after a meta event) and legal ones
// alike (system exclusive continuation events), and it counts a chunk of unknown
// type as a missing track. So the project's own reader checks the file first,
// refusing a malformed one with a reason, and libsmf reads a copy written again
// with only what playing needs: channel messages, tempo changes, track ends.
#include "MidiSequence.h"

#include "SmfParser.h"

#include <type_traits> // before smf.h, which includes GLib inside extern "C"

#include <smf.h>

#include <limits>
#include <memory>

namespace KorvelTools {

namespace {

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

} // namespace

bool readMidiBytes (std::span<const std::uint8_t> bytes, MidiSequence& sequence, std::string& error)
{
	sequence = {};
	std::vector<std::uint8_t> plain;
	if (!rewriteStandardMidiFile (bytes, plain, error))
		return false;
	if (plain.size () > static_cast<std::size_t> (std::numeric_limits<int>::max ()))
	{
		error = "the file is too large";
		return false;
	}
	CapturedLog log;
	std::unique_ptr<smf_t, SmfDeleter> smf (smf_load_from_memory (plain.data (), static_cast<int> (plain.size ())));
	if (!smf)
	{
		error = log.last.empty () ? "libsmf refused it" : log.last;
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
