// The render sink that writes the audio file: frames interleaved into a buffer
// set aside at the start, measured, handed to the platform's writer under a
// temporary name, and renamed to the requested name only when the file is
// complete.
#pragma once

#include "AudioFileWriter.h"
#include "FileAccess.h"
#include "Renderer.h"
#include "SignalMeter.h"

#include <memory>
#include <vector>

namespace KorvelTools {

class AudioFileOutput : public RenderSink
{
public:
	AudioFileOutput (std::unique_ptr<AudioFileWriter> writer, const std::string& path, const AudioFileSpec& spec,
	                 Steinberg::int32 blockSize);

	bool open (std::string& error);
	bool write (const float* left, const float* right, Steinberg::int32 frames, std::string& error) override;
	bool writeSilence (std::int64_t frames, std::string& error) override;
	// Completes the file under its temporary name.
	bool close (std::string& error);
	// Gives the completed file its name.
	bool commit (std::string& error);

	// Every sample is multiplied by this before it is measured and written;
	// at 1 (the default) the plug-in's samples are written bit for bit.
	void setGain (double factor) { gain = factor; }
	// The samples as written, before their conversion to the file's encoding.
	const SignalMeter& meter () const { return measured; }

private:
	bool room (std::int64_t frames, std::string& error);

	// The writer is closed before an unfinished file is removed.
	PendingFile file;
	std::unique_ptr<AudioFileWriter> writer;
	AudioFileSpec spec;
	std::vector<float> interleaved;
	std::int64_t frames = 0;
	std::int64_t maxFrames = 0;
	double gain = 1;
	SignalMeter measured;
};

} // namespace KorvelTools
