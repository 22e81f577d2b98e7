#include "WavOutput.h"

#include <algorithm>
#include <limits>

namespace KorvelTools {

namespace {

// A RIFF file counts its size in 32 bits; some room is kept for the header.
std::int64_t largestFrameCount (const AudioFileSpec& spec)
{
	const std::int64_t bytesPerSample = spec.encoding == SampleEncoding::Pcm16 ? 2 : spec.encoding == SampleEncoding::Pcm24 ? 3 : 4;
	return (std::numeric_limits<std::uint32_t>::max () - 1024) / (bytesPerSample * spec.channels);
}

} // namespace

WavOutput::WavOutput (std::unique_ptr<AudioFileWriter> writer, const std::string& path, const AudioFileSpec& spec,
                      Steinberg::int32 blockSize)
: file (path)
, writer (std::move (writer))
, spec (spec)
, interleaved (static_cast<std::size_t> (blockSize) * static_cast<std::size_t> (spec.channels), 0.f)
, maxFrames (largestFrameCount (spec))
{
}

bool WavOutput::open (std::string& error)
{
	std::string reason;
	if (writer->open (file.temporaryPath (), spec, reason))
		return true;
	// The temporary name means nothing to the user; the requested one does.
	error = explainCreateFailure (file.finalPath ());
	return false;
}

bool WavOutput::room (std::int64_t more, std::string& error)
{
	if (frames + more <= maxFrames)
		return true;
	error = "the render is longer than a WAV file can hold";
	return false;
}

bool WavOutput::write (const float* left, const float* right, Steinberg::int32 count, std::string& error)
{
	if (!room (count, error))
		return false;
	const std::size_t blockFrames = interleaved.size () / 2;
	for (std::size_t done = 0; done < static_cast<std::size_t> (count);)
	{
		const std::size_t now = std::min (blockFrames, static_cast<std::size_t> (count) - done);
		for (std::size_t i = 0; i < now; ++i)
		{
			interleaved[2 * i] = left[done + i];
			interleaved[2 * i + 1] = right[done + i];
		}
		if (!writer->write (interleaved.data (), now, error))
			return false;
		done += now;
	}
	frames += count;
	return true;
}

bool WavOutput::writeSilence (std::int64_t count, std::string& error)
{
	if (!room (count, error))
		return false;
	std::fill (interleaved.begin (), interleaved.end (), 0.f);
	const auto blockFrames = static_cast<std::int64_t> (interleaved.size () / 2);
	for (std::int64_t done = 0; done < count;)
	{
		const std::int64_t now = std::min (blockFrames, count - done);
		if (!writer->write (interleaved.data (), static_cast<std::size_t> (now), error))
			return false;
		done += now;
	}
	frames += count;
	return true;
}

bool WavOutput::close (std::string& error)
{
	return writer->close (error);
}

bool WavOutput::commit (std::string& error)
{
	return file.commit (error);
}

} // namespace KorvelTools
