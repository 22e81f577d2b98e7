// Where every short MIDI message of the program goes: the input ports, the
// keyboard strip and the computer keyboard all hand their messages to one
// listener, the host.
#pragma once

#include <cstdint>

namespace Quell {

// A short MIDI message as 4 bytes: status, first data byte, second data byte,
// one ignored byte (the packed form of a platform short message, low byte first).
class IMidiDataListener
{
public:
	virtual void onMidiData (const uint8_t* message) = 0;

protected:
	~IMidiDataListener () = default;
};

} // namespace Quell
