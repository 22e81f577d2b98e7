#include "hosting/plugininstance.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Hosting {

HostContext::HostContext (std::u16string name) : hostName (std::move (name))
{
}

tresult PLUGIN_API HostContext::getName (Vst::String128 name)
{
	size_t length = std::min<size_t> (hostName.size (), 127);
	std::memcpy (name, hostName.data (), length * sizeof (char16_t)); // same width as TChar
	name[length] = 0;
	return kResultOk;
}

namespace {

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
	Interface* result = nullptr;
	if (!object || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) !=
	                   kResultOk)
		return nullptr;
	return result;
}

template <typename Interface>
void releaseAndClear (Interface*& object)
{
	if (object)
		object->release ();
	object = nullptr;
}

} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create (const Module& module, std::string& error,
                                                        bool withController)
{
	std::unique_ptr<PluginInstance> instance (new PluginInstance);
	instance->hostContext = std::make_unique<HostContext> ();
	instance->factory = owned (module.createFactory ());
	if (!instance->factory)
	{
		error = "GetPluginFactory returned no factory";
		return nullptr;
	}

	for (int32 i = 0; i < instance->factory->countClasses (); ++i)
	{
		PClassInfo info;
		if (instance->factory->getClassInfo (i, &info) != kResultOk ||
		    std::strcmp (info.category, kVstAudioEffectClass) != 0)
			continue;
		void* object = nullptr;
		if (instance->factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
			instance->componentPtr = static_cast<Vst::IComponent*> (object);
		break;
	}
	if (!instance->componentPtr)
	{
		error = "the factory created no audio processor component";
		return nullptr;
	}
	if (instance->componentPtr->initialize (instance->hostContext.get ()) != kResultOk)
	{
		error = "the component refused initialize";
		return nullptr;
	}
	instance->processorPtr = queryFrom<Vst::IAudioProcessor> (instance->componentPtr);
	if (!instance->processorPtr)
	{
		error = "the component has no IAudioProcessor";
		return nullptr;
	}

	if (withController)
	{
		TUID controllerId;
		if (instance->componentPtr->getControllerClassId (controllerId) == kResultOk)
		{
			void* object = nullptr;
			if (instance->factory->createInstance (controllerId, Vst::IEditController::iid,
			                                       &object) == kResultOk)
			{
				instance->controllerPtr = static_cast<Vst::IEditController*> (object);
				instance->controllerSeparate = true;
			}
		}
		else
		{
			instance->controllerPtr = queryFrom<Vst::IEditController> (instance->componentPtr);
		}
		if (instance->controllerPtr && instance->controllerSeparate &&
		    instance->controllerPtr->initialize (instance->hostContext.get ()) != kResultOk)
		{
			error = "the edit controller refused initialize";
			return nullptr;
		}
		if (instance->controllerPtr && instance->controllerSeparate)
		{
			instance->componentConnection = queryFrom<Vst::IConnectionPoint> (instance->componentPtr);
			instance->controllerConnection = queryFrom<Vst::IConnectionPoint> (instance->controllerPtr);
			if (instance->componentConnection && instance->controllerConnection)
			{
				instance->relay = new ConnectionRelay (instance->controllerConnection);
				instance->componentConnection->connect (instance->relay);
				instance->controllerConnection->connect (instance->componentConnection);
			}
			MemoryStream state;
			if (instance->componentPtr->getState (&state) == kResultOk)
			{
				state.seek (0, IBStream::kIBSeekSet, nullptr);
				instance->controllerPtr->setComponentState (&state);
			}
		}
	}
	return instance;
}

PluginInstance::~PluginInstance ()
{
	stop ();
	if (componentConnection && controllerConnection)
	{
		componentConnection->disconnect (relay);
		controllerConnection->disconnect (componentConnection);
	}
	releaseAndClear (relay);
	releaseAndClear (componentConnection);
	releaseAndClear (controllerConnection);
	if (controllerPtr && controllerSeparate)
		controllerPtr->terminate ();
	releaseAndClear (controllerPtr);
	releaseAndClear (processorPtr);
	if (componentPtr)
		componentPtr->terminate ();
	releaseAndClear (componentPtr);
}

tresult PluginInstance::start (double sampleRate, int32 maxBlockSize, int32 processMode)
{
	if (!processorPtr || maxBlockSize < 1)
		return kInvalidArgument;
	rate = sampleRate;
	mode = processMode;
	for (int channel = 0; channel < 2; ++channel)
	{
		buffers[channel].assign (static_cast<size_t> (maxBlockSize), 0.f);
		channels[channel] = buffers[channel].data ();
	}
	Vst::ProcessSetup setup {processMode, Vst::kSample32, maxBlockSize, sampleRate};
	tresult result = processorPtr->setupProcessing (setup);
	if (result != kResultOk)
		return result;
	return resume ();
}

tresult PluginInstance::resume ()
{
	if (!processorPtr || buffers[0].empty ())
		return kInvalidArgument;
	if (running)
		return kResultOk;
	componentPtr->setActive (true);
	processorPtr->setProcessing (true);
	running = true;
	return kResultOk;
}

void PluginInstance::stop ()
{
	if (!running)
		return;
	processorPtr->setProcessing (false);
	componentPtr->setActive (false);
	running = false;
}

tresult PluginInstance::process (int32 numSamples, Vst::IEventList* events,
                                 Vst::IParameterChanges* inputChanges,
                                 Vst::IParameterChanges* outputChanges)
{
	if (!running || numSamples < 0 || static_cast<size_t> (numSamples) > buffers[0].size ())
		return kInvalidArgument;
	Vst::AudioBusBuffers output {};
	output.numChannels = 2;
	output.channelBuffers32 = channels;
	Vst::ProcessData data {};
	data.processMode = mode;
	data.symbolicSampleSize = Vst::kSample32;
	data.numSamples = numSamples;
	data.numOutputs = 1;
	data.outputs = &output;
	data.inputEvents = events;
	data.inputParameterChanges = inputChanges;
	data.outputParameterChanges = outputChanges;
	return processorPtr->process (data);
}

void PluginInstance::setProcessorMessageObserver (ConnectionRelay::Observer observer)
{
	if (relay)
		relay->setObserver (std::move (observer));
}

tresult PluginInstance::notifyProcessor (Vst::IMessage* message)
{
	return componentConnection ? componentConnection->notify (message) : kResultFalse;
}

} // namespace Hosting
} // namespace Steinberg
