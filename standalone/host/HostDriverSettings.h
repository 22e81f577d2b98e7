// The host as the audio driver settings dialog sees it.
#pragma once

#include "CHost.h"
#include "DriverSettingsDialog.h"

namespace KorvelApp {

class HostDriverSettings : public IDriverSettingsHost
{
public:
	explicit HostDriverSettings (CHost& host) : host (host) {}
	Quell::CAudioDeviceList* deviceList (Quell::DeviceType type) override { return host.deviceList (type); }
	Quell::CAudioDevice* currentDevice () const override { return host.currentDevice (); }
	int32_t currentBlockSize () const override { return host.currentBlockSize (); }
	int32_t requestedBufferSize () const override { return host.requestedFrames (); }
	void setRequestedBufferSize (int32_t frames) override { host.setRequestedBufferSize (frames); }
	void stopAudio () override { host.stopAudio (); }
	bool openAudioDevice (Quell::DeviceType type, const char16_t* name) override
	{
		return host.openAudioDevice (type, name);
	}
	void startAudio () override { host.startAudio (); }

private:
	CHost& host;
};

} // namespace KorvelApp
