// A connection point that a host puts between two components: what one side
// sends is shown to the host's observer and then passed on to the other side
// unchanged. Hosts use this to see the plug-in's messages (for example the
// processor's answer to a command) without taking part in them.
#pragma once

#include "hosting/refcounted.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <functional>

namespace Steinberg {
namespace Hosting {

class ConnectionRelay : public RefCounted<Vst::IConnectionPoint>
{
public:
	using Observer = std::function<void (Vst::IMessage&)>;

	// `destination` is where messages go; it is not owned and must outlive the
	// relay's connection.
	explicit ConnectionRelay (Vst::IConnectionPoint* destination);
	virtual ~ConnectionRelay () = default;

	void setObserver (Observer observer) { messageObserver = std::move (observer); }

	tresult PLUGIN_API connect (Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) SMTG_OVERRIDE;
	// Shows the message to the observer, then hands it to the destination.
	tresult PLUGIN_API notify (Vst::IMessage* message) SMTG_OVERRIDE;


private:
	Vst::IConnectionPoint* destination;
	Observer messageObserver;
};

} // namespace Hosting
} // namespace Steinberg
