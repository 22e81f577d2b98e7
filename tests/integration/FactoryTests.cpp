// The module's factory as a host sees it, through the built plug-in file.
#include "LoadedPlugin.h"
#include "utf16cast.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using KorvelTest::LoadedPlugin;

const TUID kProcessorId = {'\x8D', '\x50', '\x6F', '\x35', '\x6A', '\x1F', '\xD1', '\x49',
                           '\xAA', '\x66', '\x37', '\xC0', '\x6C', '\xC7', '\xA4', '\x6A'};
const TUID kControllerId = {'\xF1', '\x15', '\x2E', '\xEE', '\xC3', '\x95', '\x3E', '\x4E',
                            '\xAB', '\x47', '\x04', '\xDB', '\x7E', '\x4A', '\x2B', '\x78'};

std::u16string text16 (const char16* text)
{
	return std::u16string (Korvel::u16view (text));
}

using FactoryTest = LoadedPlugin;

TEST_F (FactoryTest, EveryRequestReturnsTheOneFactoryUntilItIsReleased)
{
	IPluginFactory* first = module->createFactory ();
	IPluginFactory* second = module->createFactory ();
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (first, second);
	// Two references are out: one release leaves the object alive.
	EXPECT_EQ (second->release (), 1u);
	EXPECT_EQ (first->release (), 0u);

	IPluginFactory* again = module->createFactory ();
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (again->countClasses (), 2);
	EXPECT_EQ (again->release (), 0u);
}

TEST_F (FactoryTest, DescribesTheVendorAndAnswersAllThreeFactoryInterfaces)
{
	IPtr<IPluginFactory> factory = owned (module->createFactory ());
	PFactoryInfo info;
	ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
	EXPECT_STREQ (info.vendor, "Quellworks");
	EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
	EXPECT_EQ (info.flags, 16);
	EXPECT_NE (std::strlen (info.url), 0u);
	EXPECT_NE (std::strlen (info.email), 0u);

	for (const auto* iid : {IPluginFactory::iid.toTUID (), IPluginFactory2::iid.toTUID (),
	                        IPluginFactory3::iid.toTUID ()})
	{
		void* object = nullptr;
		ASSERT_EQ (factory->queryInterface (iid, &object), kResultOk);
		EXPECT_EQ (object, static_cast<void*> (factory.get ()));
		factory->release ();
	}
}

struct ExpectedClass
{
	const char* cid;
	const char* category;
	const char* name;
	const char16* name16;
	uint32 flags;
	const char* subCategories;
};

TEST_F (FactoryTest, ClassDescriptionsInEveryForm)
{
	IPtr<IPluginFactory> factory = owned (module->createFactory ());
	FUnknownPtr<IPluginFactory3> factory3 (factory);
	ASSERT_TRUE (factory3);
	ASSERT_EQ (factory->countClasses (), 2);

	const ExpectedClass expected[] = {
	    {kProcessorId, "Audio Module Class", "Kor-Vel", STR16 ("Kor-Vel"), 1, "Instrument|Synth"},
	    {kControllerId, "Component Controller Class", "Kor-VelController",
	     STR16 ("Kor-VelController"), 0, ""},
	};
	for (int32 i = 0; i < 2; ++i)
	{
		SCOPED_TRACE (i);
		const ExpectedClass& e = expected[i];

		PClassInfo info;
		ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
		EXPECT_EQ (std::memcmp (info.cid, e.cid, 16), 0);
		EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
		EXPECT_STREQ (info.category, e.category);
		EXPECT_STREQ (info.name, e.name);

		PClassInfo2 info2;
		ASSERT_EQ (factory3->getClassInfo2 (i, &info2), kResultOk);
		EXPECT_EQ (std::memcmp (info2.cid, e.cid, 16), 0);
		EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
		EXPECT_STREQ (info2.category, e.category);
		EXPECT_STREQ (info2.name, e.name);
		EXPECT_EQ (info2.classFlags, e.flags);
		EXPECT_STREQ (info2.subCategories, e.subCategories);
		EXPECT_STREQ (info2.vendor, "");
		EXPECT_STREQ (info2.version, "0.4.0.0");
		EXPECT_STREQ (info2.sdkVersion, "VST 3.6.5");

		PClassInfoW infoW;
		ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
		EXPECT_EQ (std::memcmp (infoW.cid, e.cid, 16), 0);
		EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
		EXPECT_STREQ (infoW.category, e.category);
		EXPECT_EQ (text16 (infoW.name), text16 (e.name16));
		EXPECT_EQ (infoW.classFlags, e.flags);
		EXPECT_STREQ (infoW.subCategories, e.subCategories);
		EXPECT_EQ (text16 (infoW.vendor), u"");
		EXPECT_EQ (text16 (infoW.version), u"0.4.0.0");
		EXPECT_EQ (text16 (infoW.sdkVersion), u"VST 3.6.5");
	}
}

TEST_F (FactoryTest, RefusesClassIndicesOutsideTheTwoClasses)
{
	IPtr<IPluginFactory> factory = owned (module->createFactory ());
	FUnknownPtr<IPluginFactory3> factory3 (factory);
	PClassInfo info;
	PClassInfo2 info2;
	PClassInfoW infoW;
	for (int32 index : {2, -1})
	{
		EXPECT_EQ (factory->getClassInfo (index, &info), kInvalidArgument);
		EXPECT_EQ (factory3->getClassInfo2 (index, &info2), kInvalidArgument);
		EXPECT_EQ (factory3->getClassInfoUnicode (index, &infoW), kInvalidArgument);
	}
}

TEST_F (FactoryTest, CreatesEachClassByIdAsTheRequestedInterface)
{
	IPtr<IPluginFactory> factory = owned (module->createFactory ());

	void* object = nullptr;
	ASSERT_EQ (factory->createInstance (kProcessorId, Vst::IAudioProcessor::iid, &object), kResultOk);
	auto* processor = static_cast<Vst::IAudioProcessor*> (object);
	FUnknownPtr<Vst::IComponent> component (processor);
	ASSERT_TRUE (component);
	TUID controllerClass;
	ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);
	EXPECT_EQ (std::memcmp (controllerClass, kControllerId, 16), 0);
	processor->release ();

	ASSERT_EQ (factory->createInstance (kControllerId, Vst::IEditController::iid, &object), kResultOk);
	static_cast<Vst::IEditController*> (object)->release ();

	const TUID unknown = {};
	EXPECT_NE (factory->createInstance (unknown, Vst::IComponent::iid, &object), kResultOk);
	EXPECT_EQ (object, nullptr);
}

} // namespace
