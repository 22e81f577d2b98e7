// The multimedia MIDI API's input ports: every port of the system opened with a
// callback that hands short messages to the listener and logs the port's start
// and end. Long messages, errors and time stamps are left alone.
#pragma once

#include "midi/MidiDataListener.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Quell {

class MidiInputPort
{
public:
	// A closed port; `caps` names it until open describes it again.
	explicit MidiInputPort (const MIDIINCAPSW& caps = {}) : caps (caps) {}
	~MidiInputPort () { close (); }
	MidiInputPort (const MidiInputPort&) = delete;
	MidiInputPort& operator= (const MidiInputPort&) = delete;

	// False when the listener is null or the port cannot be described, opened
	// or started; the port is then closed.
	bool open (UINT deviceId, IMidiDataListener* listener);
	void close ();
	bool isOpen () const { return handle != nullptr; }
	const MIDIINCAPSW& capabilities () const { return caps; }
	// Where the port's messages go (open sets it; close clears it).
	void setListener (IMidiDataListener* target) { listener.store (target); }

	// Runs on the system's MIDI thread; `instance` is the port.
	static void CALLBACK callback (HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
	                               DWORD_PTR param2);

private:
	MIDIINCAPSW caps {};
	HMIDIIN handle = nullptr;
	std::atomic<IMidiDataListener*> listener {nullptr};
};

class MidiInputPortList
{
public:
	// Opens every port in device order, ignoring those that fail; false when
	// the listener is null or the system has no port.
	bool openAll (IMidiDataListener* listener);
	void closeAll () { ports.clear (); }
	size_t count () const { return ports.size (); }
	MidiInputPort& port (size_t index) { return *ports[index]; }

private:
	std::vector<std::unique_ptr<MidiInputPort>> ports;
};

} // namespace Quell
