// What a window and its helpers need from the host's event loop: file
// descriptors to watch and timers. The plug-in's editor adapts the host's run
// loop to it; a program can implement it over its own loop.
#pragma once

namespace KorvelUi {

class IRunLoop
{
public:
	class IHandler
	{
	public:
		virtual ~IHandler () = default;
		virtual void onRunLoopEvent () = 0;
	};

	virtual ~IRunLoop () = default;
	// The handler runs whenever `fd` is readable, until it is unregistered.
	virtual bool registerFd (int fd, IHandler& handler) = 0;
	virtual void unregisterFd (IHandler& handler) = 0;
	virtual bool registerTimer (int milliseconds, IHandler& handler) = 0;
	virtual void unregisterTimer (IHandler& handler) = 0;
};

} // namespace KorvelUi
