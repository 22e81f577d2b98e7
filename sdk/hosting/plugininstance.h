// One plug-in instance driven the way a host drives it: the processor component
// and its edit controller created from the module's factory, initialized with a
// host context, connected, set up, and called block by block with stereo 32-bit
// buffers. Used by tests, the offline renderer and the standalone program.
#pragma once

#include "hosting/connectionrelay.h"
#include "hosting/moduleloader.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <memory>
#include <string>
#include <vector>

namespace Steinberg {
namespace Hosting {

// The host context handed to the plug-in: answers IHostApplication (name and
// message / attribute-list creation). Like the SDK class it derives from, it is
// not reference counted: its owner keeps it alive while the plug-in uses it.
class HostContext : public Vst::HostApplication
{
public:
	explicit HostContext (std::u16string hostName = u"Korvel Hosting Kit");
	tresult PLUGIN_API getName (Vst::String128 name) SMTG_OVERRIDE;

private:
	std::u16string hostName;
};

class PluginInstance
{
public:
	// Creates the first class of category "Audio Module Class" and, if it names
	// one, its controller; initializes both, connects them and hands the
	// processor's state to the controller. Null with a reason on failure.
	static std::unique_ptr<PluginInstance> create (const Module& module, std::string& error,
	                                               bool withController = true);
	~PluginInstance ();

	Vst::IComponent* component () const { return componentPtr; }
	Vst::IAudioProcessor* processor () const { return processorPtr; }
	Vst::IEditController* controller () const { return controllerPtr; }
	HostContext& host () { return *hostContext; }

	// setupProcessing (32-bit, in the given mode), setActive(true),
	// setProcessing(true). An offline renderer passes kOffline.
	tresult start (double sampleRate, int32 maxBlockSize, int32 processMode = Vst::kRealtime);
	// setProcessing(false), setActive(false).
	void stop ();
	// setActive(true), setProcessing(true) again after stop(), keeping the set-up
	// of the last start().
	tresult resume ();

	// Renders numSamples (at most the block size given to start) into the
	// instance's own buffers.
	tresult process (int32 numSamples, Vst::IEventList* events = nullptr,
	                 Vst::IParameterChanges* inputChanges = nullptr,
	                 Vst::IParameterChanges* outputChanges = nullptr);
	const float* left () const { return buffers[0].data (); }
	const float* right () const { return buffers[1].data (); }

	double sampleRate () const { return rate; }

	// Messages between the components: the processor's messages to the
	// controller pass through a relay, whose observer sees each one before the
	// controller does (it is called on the thread that sends). A host sends its
	// own messages (commands as an editor would send them) to the processor with
	// notifyProcessor. Both need an instance created with its controller.
	void setProcessorMessageObserver (ConnectionRelay::Observer observer);
	tresult notifyProcessor (Vst::IMessage* message);

private:
	PluginInstance () = default;

	std::unique_ptr<HostContext> hostContext;
	IPtr<IPluginFactory> factory;
	Vst::IComponent* componentPtr = nullptr;
	Vst::IAudioProcessor* processorPtr = nullptr;
	Vst::IEditController* controllerPtr = nullptr;
	Vst::IConnectionPoint* componentConnection = nullptr;
	Vst::IConnectionPoint* controllerConnection = nullptr;
	ConnectionRelay* relay = nullptr;
	bool controllerSeparate = false;
	bool running = false;
	double rate = 44100.0;
	int32 mode = Vst::kRealtime;
	std::vector<float> buffers[2];
	float* channels[2] = {nullptr, nullptr};
};

} // namespace Hosting
} // namespace Steinberg
