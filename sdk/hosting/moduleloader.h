// Opens a VST 3 module by path and binds its entry points: a Linux bundle
// (Name.vst3/Contents/x86_64-linux/Name.so, or the .so itself) or a Windows DLL.
// The module's start function runs on load and its end function on unload.
#pragma once

#include "hosting/sharedlibrary.h"
#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <string>

namespace Steinberg {
namespace Hosting {

class Module
{
public:
	// Null with a reason in `error` when the library does not load or lacks
	// GetPluginFactory. `path` is UTF-8.
	static std::unique_ptr<Module> load (const std::string& path, std::string& error);

	~Module ();
	Module (const Module&) = delete;
	Module& operator= (const Module&) = delete;

	// A new reference to the module's factory (the caller releases it), or null.
	IPluginFactory* createFactory () const;

	// Which start function the module had: "InitDll" or "ModuleEntry" (Linux
	// modules may export either; the first found is used), or empty.
	const std::string& entryName () const { return startName; }
	bool startSucceeded () const { return started; }

	// Looks up any exported symbol; null when absent.
	void* symbol (const char* name) const;

private:
	Module () = default;
	SharedLibrary library;
	std::string startName;
	std::string endName;
	bool started = false;
};

// Resolves a bundle folder to the shared library inside it; other paths are
// returned unchanged.
std::string resolveModulePath (const std::string& path);

} // namespace Hosting
} // namespace Steinberg
