// The render sink that writes a WAV file: frames interleaved into a buffer set
// aside at the start, handed to the platform's WAV writer under a temporary name,
// and renamed to the requested name only when the file is complete.
#pragma once

#include "AudioFileWriter.h"
#include "FileAccess.h"
#include "Renderer.h"

#include <memory>
#include <vector>

namespace KorvelTools {

class WavOutput : public RenderSink
{
public:
	WavOutput (std::unique_ptr<AudioFileWriter> writer, const std::string& path, const AudioFileSpec& spec,
	           Steinberg::int32 blockSize);

	bool open (std::string& error);
	bool write (const float* left, const float* right, Steinberg::int32 frames, std::string& error) override;
	bool writeSilence (std::int64_t frames, std::string& error) override;
	// Completes the file under its temporary name.
	bool close (std::string& error);
	// Gives the completed file its name.
	bool commit (std::string& error);

private:
	bool room (std::int64_t frames, std::string& error);

	// The writer is closed before an unfinished file is removed.
	PendingFile file;
	std::unique_ptr<AudioFileWriter> writer;
	AudioFileSpec spec;
	std::vector<float> interleaved;
	std::int64_t frames = 0;
	std::int64_t maxFrames = 0;
};

} // namespace KorvelTools
