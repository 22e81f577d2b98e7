// The MIDI file seam on Linux: Debian's libsmf reads the file.
#include "MidiSequence.h"

#include "FileAccess.h"

#include <smf.h>

#include <memory>
#include <system_error>

namespace KorvelTools {

namespace {

// libsmf reports through GLib's log; its last complaint becomes the reason we
// give, instead of lines of its own on standard error.
struct CapturedLog
{
	std::string last;
	GLogFunc previousHandler = nullptr;
	gpointer previousData = nullptr;

	CapturedLog () { previousHandler = g_log_set_default_handler (&CapturedLog::take, this); }
	~CapturedLog () { g_log_set_default_handler (previousHandler, previousData); }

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

bool readMidiFile (const std::string& path, MidiSequence& sequence, std::string& error)
{
	sequence = {};
	std::error_code code;
	const auto status = std::filesystem::status (pathFromUtf8 (path), code);
	if (!std::filesystem::exists (status))
	{
		error = "'" + path + "' does not exist";
		return false;
	}
	if (!std::filesystem::is_regular_file (status))
	{
		error = "'" + path + "' is not a file";
		return false;
	}
	CapturedLog log;
	std::unique_ptr<smf_t, SmfDeleter> smf (smf_load (path.c_str ()));
	if (!smf)
	{
		error = "'" + path + "' is not a readable MIDI file" + (log.last.empty () ? "" : ": " + log.last);
		return false;
	}
	if (smf->format > 1)
	{
		error = "'" + path + "': MIDI file format 2 (independent sequences) is not supported";
		return false;
	}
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
