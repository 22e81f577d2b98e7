// The audio file seam on Linux: libsndfile writes WAV, AIFF, FLAC and Ogg Vorbis
// files. Integer samples are converted by the shared rule and handed over as
// integers, so libsndfile stores them unchanged and a WAV file matches the own
// writer's sample for sample.
#include "AudioFileWriter.h"

#include "SampleConversion.h"

#include <sndfile.h>

#include <vector>

namespace KorvelTools {

namespace {

constexpr FileFormat kFormats[] {FileFormat::Wav, FileFormat::Flac, FileFormat::OggVorbis, FileFormat::Aiff};

int formatCode (const AudioFileSpec& spec)
{
	const int sampleCode = spec.encoding == SampleEncoding::Pcm16   ? SF_FORMAT_PCM_16
	                       : spec.encoding == SampleEncoding::Pcm24 ? SF_FORMAT_PCM_24
	                                                                : SF_FORMAT_FLOAT;
	switch (spec.format)
	{
		case FileFormat::Wav: return SF_FORMAT_WAV | sampleCode;
		case FileFormat::Aiff: return SF_FORMAT_AIFF | sampleCode;
		case FileFormat::Flac: return SF_FORMAT_FLAC | sampleCode;
		case FileFormat::OggVorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
	}
	return 0;
}

class SndfileWriter : public AudioFileWriter
{
public:
	~SndfileWriter () override
	{
		if (file)
			sf_close (file);
	}

	bool open (const std::string& path, const AudioFileSpec& fileSpec, std::string& error) override
	{
		spec = fileSpec;
		SF_INFO info {};
		info.samplerate = spec.sampleRate;
		info.channels = spec.channels;
		info.format = formatCode (spec);
		if (!sf_format_check (&info))
		{
			error = "libsndfile cannot write this kind of file";
			return false;
		}
		file = sf_open (path.c_str (), SFM_WRITE, &info);
		if (!file)
		{
			error = "cannot create '" + path + "': " + sf_strerror (nullptr);
			return false;
		}
		name = path;
		return true;
	}

	bool write (const float* interleaved, std::size_t frames, std::string& error) override
	{
		const std::size_t count = frames * static_cast<std::size_t> (spec.channels);
		sf_count_t written = 0;
		switch (spec.encoding)
		{
			case SampleEncoding::Float32:
				written = sf_write_float (file, interleaved, static_cast<sf_count_t> (count));
				break;
			case SampleEncoding::Pcm16:
				shorts.resize (count);
				for (std::size_t i = 0; i < count; ++i)
					shorts[i] = toPcm16 (interleaved[i]);
				written = sf_write_short (file, shorts.data (), static_cast<sf_count_t> (count));
				break;
			case SampleEncoding::Pcm24:
				// libsndfile takes integers left-aligned in 32 bits and keeps the top 24.
				ints.resize (count);
				for (std::size_t i = 0; i < count; ++i)
					ints[i] = static_cast<int> (static_cast<std::uint32_t> (toPcm24 (interleaved[i])) << 8);
				written = sf_write_int (file, ints.data (), static_cast<sf_count_t> (count));
				break;
		}
		if (written != static_cast<sf_count_t> (count))
		{
			error = "cannot write '" + name + "': " + sf_strerror (file);
			return false;
		}
		return true;
	}

	bool close (std::string& error) override
	{
		const int result = sf_close (file);
		file = nullptr;
		if (result != 0)
		{
			error = "cannot complete '" + name + "': " + sf_error_number (result);
			return false;
		}
		return true;
	}

private:
	AudioFileSpec spec;
	SNDFILE* file = nullptr;
	std::string name;
	std::vector<short> shorts;
	std::vector<int> ints;
};

} // namespace

std::unique_ptr<AudioFileWriter> makeAudioFileWriter ()
{
	return std::make_unique<SndfileWriter> ();
}

std::span<const FileFormat> writableFormats ()
{
	return kFormats;
}

} // namespace KorvelTools
