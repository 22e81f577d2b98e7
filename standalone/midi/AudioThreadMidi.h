// MIDI messages that arrive on the audio thread itself (JACK MIDI, read at the
// start of a device cycle), kept for the block that the same thread renders
// next: a fixed buffer, no lock, no allocation. Only that thread touches it.
#pragma once

#include "MidiDataListener.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quell {

class AudioThreadMidi : public IMidiDataListener
{
public:
	static constexpr size_t kCapacity = 512;

	// Packed as the MIDI ring packs: status, then the data bytes above it.
	// Messages beyond the capacity of one block are dropped.
	void onMidiData (const uint8_t* message) override
	{
		if (message && count < kCapacity)
			messages[count++] = message[0] | (message[1] << 8) | (static_cast<uint32_t> (message[2]) << 16);
	}

	// Hands every message kept since the last call to `use`, in arrival order.
	template <typename Use>
	void drain (Use&& use)
	{
		for (size_t i = 0; i < count; ++i)
			use (messages[i]);
		count = 0;
	}
	void clear () { count = 0; }

private:
	std::array<uint32_t, kCapacity> messages {};
	size_t count = 0;
};

} // namespace Quell
