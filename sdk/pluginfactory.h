// Class factory of a VST 3 module: describes the module's classes (in ASCII and
// UTF-16 form) and creates instances of them by class id.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
	// Creates one instance; returns null when memory cannot be had.
	using CreateFunction = FUnknown* (*)(void* context);

	explicit CPluginFactory (const PFactoryInfo& info);
	virtual ~CPluginFactory ();

	// Classes are listed in the order of registration. A second class with the
	// same id is refused.
	bool registerClass (const PClassInfo2& info, CreateFunction createFunction,
	                    void* context = nullptr);
	bool isClassRegistered (const TUID cid) const;

	//---FUnknown
	tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	uint32 PLUGIN_API release () SMTG_OVERRIDE;

	//---IPluginFactory
	tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
	int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
	tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
	tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;

	//---IPluginFactory2
	tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

	//---IPluginFactory3
	tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
	tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

private:
	struct ClassEntry
	{
		PClassInfo2 info;
		PClassInfoW infoW;
		CreateFunction createFunction;
		void* context;
	};
	const ClassEntry* entryAt (int32 index) const;

	std::atomic<uint32> refCount {1};
	PFactoryInfo factoryInfo;
	std::vector<ClassEntry> classes;
};

// The module's one factory while it exists; cleared when it is destroyed, so that
// the module entry creates a new one on the next request.
extern CPluginFactory* gPluginFactory;

} // namespace Steinberg
