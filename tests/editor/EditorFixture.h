// An editor on an initialized controller, with a component handler that
// records every edit and a peer that records every message, driven through
// the view framework's event entry points.
#pragma once

#include "controller/KorvelEditController.h"
#include "editor/KorvelEditor.h"

#include "../controller/MessageSupport.h"

#include "Control.h"
#include "Frame.h"

#include "base/source/fobject.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KorvelTest {

struct Edit
{
	char kind; // 'b'egin, 'p'erform, 'e'nd
	Steinberg::Vst::ParamID id;
	double value;
};

class RecordingHandler : public Steinberg::FObject, public Steinberg::Vst::IComponentHandler
{
public:
	Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE
	{
		edits.push_back ({'b', id, 0});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) SMTG_OVERRIDE
	{
		edits.push_back ({'p', id, v});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) SMTG_OVERRIDE
	{
		edits.push_back ({'e', id, 0});
		return Steinberg::kResultOk;
	}
	Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) SMTG_OVERRIDE { return Steinberg::kResultOk; }

	// The begin/end sequence, e.g. "bppe".
	std::string kinds () const
	{
		std::string s;
		for (const Edit& e : edits)
			s += e.kind;
		return s;
	}
	// Collapses the performs: "bpe" for one gesture with any number of steps.
	std::string gestures () const
	{
		std::string s;
		for (const Edit& e : edits)
		{
			if (e.kind != 'p' || s.empty () || s.back () != 'p')
				s += e.kind;
		}
		return s;
	}

	std::vector<Edit> edits;

	OBJ_METHODS (RecordingHandler, FObject)
	DEFINE_INTERFACES
		DEF_INTERFACE (Steinberg::Vst::IComponentHandler)
	END_DEFINE_INTERFACES (FObject)
	REFCOUNT_METHODS (FObject)
};

class EditorFixture : public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_EQ (controller->initialize (&host), Steinberg::kResultOk);
		controller->setComponentHandler (&handler);
		controller->connect (&peer);
		editor = Steinberg::owned (new KorvelVst::KorvelEditor (controller));
		ASSERT_TRUE (editor->open ());
	}
	void TearDown () override
	{
		editor->close ();
		editor = nullptr;
		controller->disconnect (&peer);
		controller->terminate ();
	}

	KorvelUi::CFrame& frame () { return *editor->frame (); }

	// The first view of a class with a tag on the current panel.
	template <typename View = KorvelUi::CControl>
	View* find (std::string_view className, std::int32_t tag)
	{
		View* found = nullptr;
		frame ().getContent ()->forEachView ([&] (KorvelUi::CView& view) {
			auto* control = dynamic_cast<KorvelUi::CControl*> (&view);
			if (!found && control && view.isTypeOf (className) && control->getTag () == tag)
				found = dynamic_cast<View*> (&view);
		});
		return found;
	}
	static KorvelUi::CPoint centerOf (const KorvelUi::CView& view) { return view.frameRect ().center (); }

	void click (KorvelUi::CPoint where, std::uint32_t buttons = KorvelUi::Buttons::kLButton)
	{
		frame ().onMouseDown (where, buttons);
		frame ().onMouseUp (where, buttons & ~KorvelUi::Buttons::kDoubleClick);
	}
	void drag (KorvelUi::CPoint from, double dy, std::uint32_t buttons = KorvelUi::Buttons::kLButton)
	{
		frame ().onMouseDown (from, buttons);
		frame ().onMouseMoved ({from.x, from.y + dy}, buttons);
		frame ().onMouseUp ({from.x, from.y + dy}, buttons);
	}

	Steinberg::Vst::HostApplication host;
	Steinberg::IPtr<KorvelVst::KorvelEditController> controller = Steinberg::owned (new KorvelVst::KorvelEditController);
	RecordingHandler handler;
	RecordingPeer peer {"Command", "FileName"};
	Steinberg::IPtr<KorvelVst::KorvelEditor> editor;
};

} // namespace KorvelTest
