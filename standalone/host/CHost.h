// The standalone program's host: loads the plug-in from the folder VST3 beside
// the program, creates and connects its processor and controller, shows the
// editor in the main window, drives the processor through HostState as audio
// starts and stops, and bridges the audio device, MIDI and parameter edits to
// the processor. It is the plug-in's IHostApplication, IPlugFrame and
// IComponentHandler, all sharing one reference count.
#pragma once

#include "HostShell.h"
#include "HostState.h"

#include "audio/AudioDevice.h"
#include "audio/ControllerUpdateMap.h"
#include "audio/DeviceSearch.h"
#include "audio/MidiMessageRing.h"
#include "audio/ParameterChangeTransfer2.h"
#include "audio/ProcessDataHolder.h"
#include "hosting/sharedlibrary.h"
#include "midi/AudioThreadMidi.h"
#include "midi/ControllerAssignments.h"
#include "midi/DeviceMidiInput.h"
#include "midi/KeyStates.h"
#include "midi/KeyboardPlayer.h"
#include "midi/MidiDataListener.h"
#include "midi/SystemMidiInputs.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace KorvelApp {

// What the host is built with; the program passes the platform's parts, tests
// their stand-ins.
struct HostEnvironment
{
	// UTF-8 path of the plug-in library (see pluginPathBeside).
	std::string pluginPath;
	std::function<std::unique_ptr<HostShell> (HostShellEvents&)> makeShell;
	// The system device list (WASAPI / ALSA) and the low-latency one (ASIO /
	// JACK); either may give null.
	std::function<std::unique_ptr<Quell::CAudioDeviceList> ()> makeSystemList;
	std::function<std::unique_ptr<Quell::CAudioDeviceList> ()> makeLowLatencyList;
	// The kind and name of the device to open first (the command line's
	// choice); none: the automatic choice.
	Quell::DeviceType firstDeviceType = Quell::kDeviceTypeNone;
	std::u16string firstDeviceName;
};

// The plug-in inside a program folder: "VST3/Korvel.vst3/Contents/x86_64-linux/
// Korvel.so" on Linux, "VST3\Korvel.vst3" on Windows.
std::string pluginPathBeside (const std::string& programFolder);
// How the log names the plug-in file.
extern const char16_t* const kPluginLogName;

class CHost : public Steinberg::Vst::HostApplication,
              public Steinberg::IPlugFrame,
              public Steinberg::Vst::IComponentHandler,
              public Quell::CAudioDevice::IDataProvider,
              public Quell::IMidiDataListener,
              private HostShellEvents
{
public:
	explicit CHost (HostEnvironment environment);

	// FUnknown, shared by all interfaces; the host deletes itself at 0.
	Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	Steinberg::uint32 PLUGIN_API release () SMTG_OVERRIDE;

	// IHostApplication ("Kor-Vel"; createInstance is the SDK's).
	Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) SMTG_OVERRIDE;

	// IPlugFrame
	Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) SMTG_OVERRIDE;

	// IComponentHandler
	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id,
	                                           Steinberg::Vst::ParamValue valueNormalized) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) SMTG_OVERRIDE;

	// CAudioDevice::IDataProvider
	bool prepare (uint32_t format, uint32_t rateFlag, int32_t frames, bool interleaved) override;
	bool process (void* buffer1, void* buffer2) override;
	void requestReset () override;

	// IMidiDataListener: every message goes to the audio thread's ring; notes
	// light the strip's keys; controllers, channel pressure and pitch bend
	// set the parameters assigned to them. MIDI threads and the main thread.
	void onMidiData (const uint8_t* message) override;
	// Asks the loaded controller which parameters the MIDI controllers move.
	void updateControllerAssignments ();
	// Listens to every MIDI input of the system; false when there is none.
	bool openMidiInputs () { return midiInputs.openAll (this); }

	// The program's steps (main thread).
	bool createFrameWindow ();
	bool loadVstPlugin ();
	void unloadVstPlugin ();
	bool checkBusLayout ();
	void startAudio ();
	void stopAudio ();
	void runMessageLoop ();
	bool openAudioDevice (Quell::DeviceType type, const char16_t* name);
	void closeAudioDevice ();
	void restartAudioDevice ();
	void deliverControllerUpdates ();

	HostState hostState () const { return state; }
	bool isPluginLoaded () const { return pluginLoaded; }
	double currentSampleRate () const { return sampleRate; }
	int32_t currentBlockSize () const { return blockSize; }
	HostShell* shell () const { return hostShell.get (); }
	Quell::CAudioDevice* currentDevice () const { return device.get (); }
	Quell::MidiMessageRing& midiMessages () { return midiRing; }
	Quell::ParameterChangeTransfer2& edits () { return editTransfer; }
	Steinberg::Vst::IEditController* editController () const { return controller; }
	Steinberg::IPlugView* editorView () const { return view; }
	const Quell::DeviceSearchResult& lastDeviceSearch () const { return deviceSearch; }
	void setRequestedBufferSize (int32_t frames) { requestedBufferSize = frames; }
	int32_t requestedFrames () const { return requestedBufferSize; }
	// The device list of a kind (made on first use), null when there is none.
	Quell::CAudioDeviceList* deviceList (Quell::DeviceType type);
	Quell::KeyStates& keyStates () override { return keys; }
	Quell::KeyboardPlayer& keyboardPlayer () override { return keyboard; }

private:
	~CHost () override;

	// HostShellEvents
	void onTimer () override { deliverControllerUpdates (); }
	void onRestartRequested () override { restartAudioDevice (); }
	void onEditorAreaSized (int32_t width, int32_t height) override;
	void onAudioSettingsRequested () override;
	void constrainEditorSize (int32_t& width, int32_t& height) override;

	void addNoteEvent (uint32_t message);
	void playDeviceMidi (uint32_t message);
	bool createComponents (Steinberg::IPluginFactory* factory);
	bool attachEditor ();
	void connectComponents ();
	void showLoadFailure ();
	void logLoadError (const char16_t* first, const char16_t* second, uint32_t code);
	void ensureDeviceLists ();
	void refreshIdleDeviceLists ();
	bool prepareDevice ();

	HostEnvironment environment;
	std::atomic<int32_t> refCount {1};
	bool pluginLoaded = false;
	bool viewAttached = false;
	Steinberg::Hosting::SharedLibrary module;
	std::unique_ptr<HostShell> hostShell;

	double sampleRate = 44100.0;
	int32_t blockSize = 1024;
	int32_t requestedBufferSize = 0;
	Steinberg::Vst::IComponent* component = nullptr;
	Steinberg::Vst::IAudioProcessor* processor = nullptr;
	Steinberg::Vst::IEditController* controller = nullptr;
	Steinberg::IPlugView* view = nullptr;
	Quell::ProcessDataHolder processData;
	Quell::ParameterChangeTransfer2 editTransfer;
	Quell::ParameterChangeTransfer2 outputTransfer;
	Quell::ControllerUpdateMap controllerUpdates;
	std::unique_ptr<Quell::CAudioDeviceList> systemList;
	std::unique_ptr<Quell::CAudioDeviceList> lowLatencyList;
	std::unique_ptr<Quell::CAudioDevice> device;
	uint32_t deviceFormat = 0;
	bool deviceInterleaved = false;
	Quell::MidiMessageRing midiRing;
	Quell::ControllerAssignments controllerAssignment;
	Quell::KeyStates keys;
	Quell::KeyboardPlayer keyboard {*this};
	Quell::SystemMidiInputs midiInputs;
	// MIDI of the device's own (JACK), read and played on the audio thread.
	Quell::AudioThreadMidi deviceMidiMessages;
	std::unique_ptr<Quell::DeviceMidiInput> deviceMidi;
	// Read by the audio thread in process().
	std::atomic<HostState> state {HostState::Unloaded};
	Quell::DeviceSearchResult deviceSearch;
};

} // namespace KorvelApp
