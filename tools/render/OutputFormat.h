// The output file's format follows its name: the extension chooses the format,
// and the sample size asked for (--bits) must be one the format can hold. A name
// that asks for what this platform cannot write is refused before anything is
// rendered or written.
#pragma once

#include "AudioFileWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace KorvelTools {

// Fills spec.format and spec.encoding from the file name (the extension, in any
// case) and the requested encoding; without one, the format's usual encoding.
// On refusal `error` is one line, listing the extensions this platform writes.
bool chooseOutputFormat (const std::string& path, std::optional<SampleEncoding> requested, AudioFileSpec& spec,
                         std::string& error);

// The most frames a file of this kind can hold.
std::int64_t largestFrameCount (const AudioFileSpec& spec);

// "WAV 32-bit float", "FLAC 24-bit", "Ogg Vorbis".
std::string describe (const AudioFileSpec& spec);

// Integer samples are cut off at full scale; float samples are kept beyond it.
bool clipsAtFullScale (const AudioFileSpec& spec);

} // namespace KorvelTools
