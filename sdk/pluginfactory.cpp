#include "pluginfactory.h"

#include <cstring>

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory (const PFactoryInfo& info) : factoryInfo (info)
{
}

CPluginFactory::~CPluginFactory ()
{
	if (gPluginFactory == this)
		gPluginFactory = nullptr;
}

bool CPluginFactory::registerClass (const PClassInfo2& info, CreateFunction createFunction,
                                    void* context)
{
	if (!createFunction || isClassRegistered (info.cid))
		return false;
	ClassEntry entry {info, PClassInfoW (), createFunction, context};
	entry.infoW.fromAscii (info);
	classes.push_back (entry);
	return true;
}

bool CPluginFactory::isClassRegistered (const TUID cid) const
{
	for (const auto& entry : classes)
		if (std::memcmp (entry.info.cid, cid, sizeof (TUID)) == 0)
			return true;
	return false;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt (int32 index) const
{
	if (index < 0 || index >= static_cast<int32> (classes.size ()))
		return nullptr;
	return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) ||
	    FUnknownPrivate::iidEqual (iid, IPluginFactory::iid) ||
	    FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid) ||
	    FUnknownPrivate::iidEqual (iid, IPluginFactory3::iid))
	{
		addRef ();
		*obj = static_cast<IPluginFactory3*> (this);
		return kResultOk;
	}
	*obj = nullptr;
	return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef ()
{
	return ++refCount;
}

uint32 PLUGIN_API CPluginFactory::release ()
{
	uint32 remaining = --refCount;
	if (remaining == 0)
		delete this;
	return remaining;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
	if (!info)
		return kInvalidArgument;
	*info = factoryInfo;
	return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
	return static_cast<int32> (classes.size ());
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!entry || !info)
		return kInvalidArgument;
	*info = PClassInfo (entry->info.cid, entry->info.cardinality, entry->info.category,
	                    entry->info.name);
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!entry || !info)
		return kInvalidArgument;
	*info = entry->info;
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
	const ClassEntry* entry = entryAt (index);
	if (!entry || !info)
		return kInvalidArgument;
	*info = entry->infoW;
	return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	*obj = nullptr;
	if (!cid || !iid)
		return kInvalidArgument;
	for (const auto& entry : classes)
	{
		if (std::memcmp (entry.info.cid, cid, sizeof (TUID)) != 0)
			continue;
		FUnknown* instance = entry.createFunction (entry.context);
		if (!instance)
			return kOutOfMemory;
		tresult result = instance->queryInterface (iid, obj);
		instance->release ();
		if (result != kResultOk)
			*obj = nullptr;
		return result;
	}
	return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown*)
{
	return kNotImplemented;
}

} // namespace Steinberg
