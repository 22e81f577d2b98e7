// The WAV seam where libsndfile is not at hand (Windows): the own writer.
#include "AudioFileWriter.h"

namespace KorvelTools {

std::unique_ptr<AudioFileWriter> makeWavFileWriter ()
{
	return makeRiffWavWriter ();
}

} // namespace KorvelTools
