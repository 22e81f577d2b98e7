// A frame shown in an X window that is a child of a host's window. Its own X
// connection is served only from the host's run loop: no thread of its own.
#pragma once

#include "Frame.h"
#include "RunLoop.h"

#include <functional>
#include <memory>

namespace KorvelUi {

class X11Window
{
public:
	// Opens the window inside `parent` (an X window id). Null when the display
	// cannot be opened or the loop refuses the connection.
	static std::unique_ptr<X11Window> open (unsigned long parent, CFrame& frame, IRunLoop& loop, std::string& error);
	~X11Window ();

	unsigned long windowId () const;
	// Called on every timer tick (about 60 per second) before drawing.
	void setIdleHandler (std::function<void ()> handler);
	// Draws what is invalid now instead of at the next tick.
	void flush ();

	class Impl;

private:
	explicit X11Window (std::unique_ptr<Impl> impl);
	std::unique_ptr<Impl> impl;
};

} // namespace KorvelUi
