#include "hosting/moduleloader.h"

#include "hosting/leakcheckpinning.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Steinberg {
namespace Hosting {

namespace fs = std::filesystem;

namespace {

fs::path pathFromUtf8 (const std::string& text)
{
	return fs::path (std::u8string (text.begin (), text.end ()));
}

std::string utf8FromPath (const fs::path& path)
{
	std::u8string text = path.u8string ();
	return std::string (text.begin (), text.end ());
}

using GetFactoryFunction = IPluginFactory* (PLUGIN_API*) ();
using InitDllFunction = bool (PLUGIN_API*) ();
using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
using ExitFunction = bool (PLUGIN_API*) ();

#if defined(_WIN32)
void* openLibrary (const std::string& path, std::string& error)
{
	std::wstring wide = pathFromUtf8 (path).wstring ();
	HMODULE module = LoadLibraryW (wide.c_str ());
	if (!module)
		error = "LoadLibraryW failed with error " + std::to_string (GetLastError ());
	return reinterpret_cast<void*> (module);
}
void* findSymbol (void* handle, const char* name)
{
	return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name));
}
void closeLibrary (void* handle)
{
	FreeLibrary (static_cast<HMODULE> (handle));
}
#else
void* openLibrary (const std::string& path, std::string& error)
{
	void* handle = dlopen (path.c_str (), RTLD_LAZY | RTLD_LOCAL);
	if (!handle)
	{
		const char* reason = dlerror ();
		error = reason ? reason : "dlopen failed";
	}
	keepLibrariesLoadedForLeakCheck (handle);
	return handle;
}
void* findSymbol (void* handle, const char* name)
{
	return dlsym (handle, name);
}
void closeLibrary (void* handle)
{
	dlclose (handle);
}
#endif

} // namespace

std::string resolveModulePath (const std::string& path)
{
	fs::path p = pathFromUtf8 (path);
	std::error_code ec;
	if (!fs::is_directory (p, ec))
		return path;
	std::string stem = utf8FromPath (p.stem ());
#if defined(_WIN32)
	fs::path inside = p / "Contents" / "x86_64-win" / (stem + ".vst3");
#else
	fs::path inside = p / "Contents" / "x86_64-linux" / (stem + ".so");
#endif
	return utf8FromPath (inside);
}

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
	std::unique_ptr<Module> module (new Module);
	module->handle = openLibrary (resolveModulePath (path), error);
	if (!module->handle)
		return nullptr;
	if (!module->symbol ("GetPluginFactory"))
	{
		error = "the module does not export GetPluginFactory";
		return nullptr;
	}
	if (auto init = reinterpret_cast<InitDllFunction> (module->symbol ("InitDll")))
	{
		module->startName = "InitDll";
		module->endName = "ExitDll";
		module->started = init ();
	}
	else if (auto entry = reinterpret_cast<ModuleEntryFunction> (module->symbol ("ModuleEntry")))
	{
		module->startName = "ModuleEntry";
		module->endName = "ModuleExit";
		module->started = entry (module->handle);
	}
	return module;
}

Module::~Module ()
{
	if (!handle)
		return;
	if (started && !endName.empty ())
		if (auto exit = reinterpret_cast<ExitFunction> (symbol (endName.c_str ())))
			exit ();
	closeLibrary (handle);
}

void* Module::symbol (const char* name) const
{
	return handle ? findSymbol (handle, name) : nullptr;
}

IPluginFactory* Module::createFactory () const
{
	auto getFactory = reinterpret_cast<GetFactoryFunction> (symbol ("GetPluginFactory"));
	return getFactory ? getFactory () : nullptr;
}

} // namespace Hosting
} // namespace Steinberg
