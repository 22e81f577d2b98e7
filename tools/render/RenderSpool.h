// A finished render kept in a temporary file beside the output, for what can be
// done only once the whole render is known (normalizing to a peak level): the
// samples are measured on the way in and played back, block by block, into the
// real output afterwards. Memory stays one block, however long the render.
#pragma once

#include "FileAccess.h"
#include "Renderer.h"
#include "SignalMeter.h"

#include <fstream>
#include <vector>

namespace KorvelTools {

class RenderSpool : public RenderSink
{
public:
	// The temporary file is made beside `outputPath` and removed with the spool.
	RenderSpool (const std::string& outputPath, int sampleRate, Steinberg::int32 blockSize);

	bool open (std::string& error);
	bool write (const float* left, const float* right, Steinberg::int32 frames, std::string& error) override;
	bool writeSilence (std::int64_t frames, std::string& error) override;

	const SignalMeter& meter () const { return measured; }

	// Everything written so far, in blocks, into `sink`.
	bool playInto (RenderSink& sink, std::string& error);

private:
	bool put (std::size_t frames, std::string& error);

	PendingFile file;
	std::fstream stream;
	std::vector<float> interleaved;
	std::vector<float> left, right;
	std::int64_t frames = 0;
	SignalMeter measured;
};

} // namespace KorvelTools
