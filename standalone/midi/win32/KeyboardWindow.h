// The keyboard strip as a Win32 child window ("KeyboardWindow"): drawn with
// Direct2D into a bitmap that is copied to the window, played with the mouse, lit by notes from any thread (picked up on
// a 20 ms timer), and played by the computer keys of every window of the
// thread through the message loop's key hook.
#pragma once

#include "KeyboardStripD2D.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Quell {

class KeyStates;
class KeyboardPlayer;

class KeyboardWindow
{
public:
	static constexpr const wchar_t* kClassName = L"KeyboardWindow";

	KeyboardWindow (KeyboardPlayer& player, KeyStates& keys);
	~KeyboardWindow ();
	KeyboardWindow (const KeyboardWindow&) = delete;
	KeyboardWindow& operator= (const KeyboardWindow&) = delete;

	// The 591 x 30 child of `parent` at (0, 0); the failure as an HRESULT.
	HRESULT create (HWND parent);
	HWND handle () const { return window; }

	// For the message loop, before translation: a key press or release of any
	// window of the thread that plays the strip. True when the key was used.
	bool handleKeyMessage (const MSG& message);

	// What the window procedure does for the mouse, in client coordinates.
	LRESULT handle (UINT message, WPARAM wParam, LPARAM lParam);

private:
	static LRESULT CALLBACK procedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
	void paint ();
	void releaseDrawing ();

	KeyboardPlayer& player;
	KeyStates& keys;
	KeyboardStripD2D strip;
	HWND window = nullptr;
	// Drawn offscreen and copied with GDI, which every Windows and Wine show;
	// the strip is small and changes a key at a time.
	IWICBitmap* image = nullptr;
	ID2D1RenderTarget* target = nullptr;
	std::vector<std::uint32_t> pixels;
	bool registered = false;
};

} // namespace Quell
