// Messages for the controller tests: built through a host's message factory,
// and a connection point that records what it is sent.
#pragma once

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "utf16cast.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KorvelTest {

using StringAttributes = std::initializer_list<std::pair<const char*, std::u16string>>;

// A message made by the host, as a plug-in would get it; null when the host
// makes none.
inline Steinberg::IPtr<Steinberg::Vst::IMessage> makeMessage (Steinberg::Vst::IHostApplication& host,
                                                              const char* id, StringAttributes attributes = {})
{
	using namespace Steinberg;
	TUID iid;
	Vst::IMessage::iid.toTUID (iid);
	void* object = nullptr;
	if (host.createInstance (iid, iid, &object) != kResultOk || !object)
		return nullptr;
	IPtr<Vst::IMessage> message = owned (static_cast<Vst::IMessage*> (object));
	message->setMessageID (id);
	for (const auto& [name, value] : attributes)
		message->getAttributes ()->setString (name, Korvel::sdk16 (value.c_str ()));
	return message;
}

// One message as received: its id and the string attributes asked for.
struct ReceivedMessage
{
	std::string id;
	std::map<std::string, std::u16string> strings;
};

inline ReceivedMessage readMessage (Steinberg::Vst::IMessage& message, const std::vector<const char*>& names)
{
	ReceivedMessage result;
	result.id = message.getMessageID () ? message.getMessageID () : "";
	for (const char* name : names)
	{
		char16_t buffer[1024] {};
		if (message.getAttributes ()->getString (name, Korvel::sdk16 (buffer), sizeof (buffer) - sizeof (buffer[0])) ==
		    Steinberg::kResultOk)
			result.strings[name] = buffer;
	}
	return result;
}

// The far end of a connection, keeping every message it is sent.
class RecordingPeer : public Steinberg::FObject, public Steinberg::Vst::IConnectionPoint
{
public:
	explicit RecordingPeer (std::initializer_list<const char*> attributeNames) : names (attributeNames) {}

	Steinberg::tresult PLUGIN_API connect (IConnectionPoint*) SMTG_OVERRIDE { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API disconnect (IConnectionPoint*) SMTG_OVERRIDE { return Steinberg::kResultOk; }
	Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) SMTG_OVERRIDE
	{
		if (!message)
			return Steinberg::kInvalidArgument;
		received.push_back (readMessage (*message, names));
		return Steinberg::kResultOk;
	}

	std::vector<ReceivedMessage> received;

	OBJ_METHODS (RecordingPeer, FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Steinberg::Vst::IConnectionPoint)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)

private:
	std::vector<const char*> names;
};

} // namespace KorvelTest
