#include "hosting/moduleloader.h"

#include <filesystem>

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
	uint32_t code = 0;
	if (!module->library.open (resolveModulePath (path), code))
	{
		error = module->library.failure ();
		return nullptr;
	}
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
		module->started = entry (module->library.nativeHandle ());
	}
	return module;
}

Module::~Module ()
{
	if (started && !endName.empty ())
		if (auto exit = reinterpret_cast<ExitFunction> (symbol (endName.c_str ())))
			exit ();
}

void* Module::symbol (const char* name) const
{
	uint32_t ignored = 0;
	return library.symbol (name, ignored);
}

IPluginFactory* Module::createFactory () const
{
	auto getFactory = reinterpret_cast<GetFactoryFunction> (symbol ("GetPluginFactory"));
	return getFactory ? getFactory () : nullptr;
}

} // namespace Hosting
} // namespace Steinberg
