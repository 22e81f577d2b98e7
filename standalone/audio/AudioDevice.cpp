#include "AudioDevice.h"

namespace Quell {

uint32_t sampleRateInHz (uint32_t flag)
{
	switch (flag)
	{
		case kRate22050: return 22050;
		case kRate44100: return 44100;
		case kRate48000: return 48000;
		case kRate96000: return 96000;
		default: return 0;
	}
}

const char16_t* sampleFormatLogName (uint32_t format)
{
	switch (format)
	{
		case kFormatInt16: return u"Int 16bit";
		case kFormatInt32: return u"Int 32bit";
		case kFormatFloat32: return u"Float 32bit";
		default: return u"Unknown";
	}
}

uint32_t bytesPerSample (uint32_t format)
{
	switch (format)
	{
		case kFormatInt16: return 2;
		case kFormatInt32:
		case kFormatFloat32: return 4;
		default: return 0;
	}
}

} // namespace Quell
