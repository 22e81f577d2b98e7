#include "MidiInputPort.h"

#include "midi/MidiPortLog.h"

#include <string>

namespace Quell {
namespace {

std::u16string portName (const MIDIINCAPSW& caps)
{
	std::u16string name;
	for (size_t i = 0; i < MAXPNAMELEN && caps.szPname[i]; ++i)
		name += static_cast<char16_t> (caps.szPname[i]);
	return name;
}

} // namespace

bool MidiInputPort::open (UINT deviceId, IMidiDataListener* newListener)
{
	if (!newListener)
		return false;
	close ();
	if (midiInGetDevCapsW (deviceId, &caps, sizeof caps) != MMSYSERR_NOERROR)
		return false;
	HMIDIIN opened = nullptr;
	if (midiInOpen (&opened, deviceId, reinterpret_cast<DWORD_PTR> (&MidiInputPort::callback),
	                reinterpret_cast<DWORD_PTR> (this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
		return false;
	handle = opened;
	// Before starting, so that no message of the port is lost.
	setListener (newListener);
	if (midiInStart (handle) != MMSYSERR_NOERROR)
	{
		close ();
		return false;
	}
	return true;
}

void MidiInputPort::close ()
{
	if (handle)
	{
		midiInStop (handle);
		midiInClose (handle);
	}
	handle = nullptr;
	setListener (nullptr);
}

void CALLBACK MidiInputPort::callback (HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
	auto* port = reinterpret_cast<MidiInputPort*> (instance);
	if (!port)
		return;
	switch (message)
	{
		case MIM_OPEN: MidiPortLog::started (portName (port->caps)); break;
		case MIM_CLOSE: MidiPortLog::ended (portName (port->caps)); break;
		case MIM_DATA:
			if (IMidiDataListener* target = port->listener.load ())
			{
				// The packed short message, low byte first: status, data 1, data 2.
				const uint8_t bytes[4] = {static_cast<uint8_t> (param1), static_cast<uint8_t> (param1 >> 8),
				                          static_cast<uint8_t> (param1 >> 16), static_cast<uint8_t> (param1 >> 24)};
				target->onMidiData (bytes);
			}
			break;
		default: break;
	}
}

bool MidiInputPortList::openAll (IMidiDataListener* listener)
{
	if (!listener)
		return false;
	closeAll ();
	const UINT count = midiInGetNumDevs ();
	if (count == 0)
		return false;
	for (UINT id = 0; id < count; ++id)
	{
		ports.push_back (std::make_unique<MidiInputPort> ());
		ports.back ()->open (id, listener);
	}
	return true;
}

} // namespace Quell
