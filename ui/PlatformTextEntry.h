// A text entry the platform draws and edits itself (a native edit control),
// placed over a view. Platforms without one leave typing to CTextEdit, which
// the view draws.
#pragma once

#include "TextEdit.h"

#include <functional>
#include <string>

namespace KorvelUi {

// How a typed entry came to an end.
enum class TextEntryEnd
{
	Return,
	Escape,
	FocusLost
};

class IPlatformTextEntry
{
public:
	// Told once, from inside the platform's own event handling, how the entry
	// ended. The owner may destroy the entry from within this call.
	using Ended = std::function<void (TextEntryEnd how)>;

	virtual ~IPlatformTextEntry () = default;
	// The text as typed so far, UTF-8.
	virtual std::string text () const = 0;
	// Moves the entry to a new rectangle in frame coordinates.
	virtual void setRect (const CRect& frameRect) = 0;
};

} // namespace KorvelUi
