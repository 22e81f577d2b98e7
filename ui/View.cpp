#include "View.h"

#include "Frame.h"

namespace KorvelUi {

CView::CView (const CRect& r) : size (r) {}

CView::~CView ()
{
	if (CFrame* frame = getFrame ())
		frame->viewRemoved (*this);
}

void CView::setViewSize (const CRect& newSize)
{
	invalid ();
	size = newSize;
	invalid ();
}

CRect CView::frameRect () const
{
	CRect r = size;
	for (const CViewContainer* p = parent; p; p = p->parent)
		r = r.offset (p->size.left, p->size.top);
	return r;
}

CFrame* CView::getFrame () const
{
	const CView* view = this;
	while (view->parent)
		view = view->parent;
	return view->rootFrame;
}

void CView::draw (CDrawContext&) {}

MouseResult CView::onMouseDown (CPoint, std::uint32_t)
{
	return MouseResult::NotHandled;
}

MouseResult CView::onMouseMoved (CPoint, std::uint32_t)
{
	return MouseResult::NotHandled;
}

MouseResult CView::onMouseUp (CPoint, std::uint32_t)
{
	return MouseResult::NotHandled;
}

bool CView::onWheel (CPoint, float, std::uint32_t)
{
	return false;
}

bool CView::onKeyDown (const KeyEvent&)
{
	return false;
}

bool CView::notify (std::string_view, CView*)
{
	return false;
}

void CView::invalid ()
{
	if (CFrame* frame = getFrame ())
		frame->invalidRect (frameRect ());
}

CViewContainer::CViewContainer (const CRect& r) : CView (r) {}

CViewContainer::~CViewContainer ()
{
	// Children go first, while their parent chain still leads to the frame.
	while (!views.empty ())
		views.pop_back ();
}

void CViewContainer::addView (std::unique_ptr<CView> view)
{
	view->parent = this;
	views.push_back (std::move (view));
}

void CViewContainer::draw (CDrawContext& context)
{
	const CRect local = CRect::fromOriginSize (0, 0, getViewSize ().width (), getViewSize ().height ());
	context.save ();
	context.translate (getViewSize ().left, getViewSize ().top);
	context.clip (local);
	if (backgroundColor.isVisible ())
		context.fillRect (local, backgroundColor);
	if (background)
		context.drawBitmap (*background, local, {0, 0});
	for (const auto& view : views)
		view->draw (context);
	context.restore ();
}

CView* CViewContainer::viewAt (CPoint where) const
{
	const CPoint local = where - getViewSize ().origin ();
	for (auto it = views.rbegin (); it != views.rend (); ++it)
	{
		CView* view = it->get ();
		if (!view->getViewSize ().pointInside (local) || !view->getMouseEnabled ())
			continue;
		if (auto* container = dynamic_cast<CViewContainer*> (view))
		{
			if (CView* inner = container->viewAt (local))
				return inner;
		}
		return view;
	}
	return nullptr;
}

} // namespace KorvelUi
