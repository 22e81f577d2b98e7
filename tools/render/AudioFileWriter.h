// Writing the rendered audio to a file: stereo, 32-bit float or 16/24-bit integer
// samples. This is a seam: on Linux libsndfile writes WAV, AIFF, FLAC and Ogg
// Vorbis files; on Windows the project's own RIFF/WAVE writer writes WAV files.
// Integer samples are converted from float by one shared rule
// (SampleConversion.h), so both writers produce the same sample values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace KorvelTools {

enum class SampleEncoding
{
	Float32,
	Pcm16,
	Pcm24,
};

enum class FileFormat
{
	Wav,
	Aiff,
	Flac,
	OggVorbis, // compressed: the encoder takes float samples
};

struct AudioFileSpec
{
	int sampleRate = 48000;
	int channels = 2;
	SampleEncoding encoding = SampleEncoding::Float32;
	FileFormat format = FileFormat::Wav;
};

class AudioFileWriter
{
public:
	virtual ~AudioFileWriter () = default;

	// Creates (or truncates) the file at `path` (UTF-8).
	virtual bool open (const std::string& path, const AudioFileSpec& spec, std::string& error) = 0;
	// Appends frames of interleaved samples (spec.channels per frame).
	virtual bool write (const float* interleaved, std::size_t frames, std::string& error) = 0;
	// Completes the header and closes the file; the file is not valid before.
	virtual bool close (std::string& error) = 0;
};

// The writer of this platform (libsndfile on Linux, the own writer on Windows),
// and the formats it writes.
std::unique_ptr<AudioFileWriter> makeAudioFileWriter ();
std::span<const FileFormat> writableFormats ();
// The project's own writer, on every platform.
std::unique_ptr<AudioFileWriter> makeRiffWavWriter ();

const char* describe (SampleEncoding encoding);

} // namespace KorvelTools
