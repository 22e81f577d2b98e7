// Draws the keyboard strip with Direct2D from its two PNG images (resources
// 101 and 102, decoded with WIC): the keys kept in an off-screen bitmap that
// changes one key at a time, and the captions laid over it at the current
// octave. Device resources are made on demand and made again after the
// device is lost, with the keys that were lit.
#pragma once

#include <windows.h>
#include <d2d1.h>
#include <wincodec.h>

#include <array>

namespace Quell {

class KeyboardStripD2D
{
public:
	// The device was lost: the render target must be made again.
	static constexpr HRESULT kRecreateTarget = static_cast<HRESULT> (0x8899000CL);

	// The images from this module's resources, or (for tests) given as PNG bytes.
	KeyboardStripD2D ();
	KeyboardStripD2D (const void* keysPng, size_t keysSize, const void* captionsPng, size_t captionsSize);
	~KeyboardStripD2D ();
	KeyboardStripD2D (const KeyboardStripD2D&) = delete;
	KeyboardStripD2D& operator= (const KeyboardStripD2D&) = delete;

	// The factories; their failure is returned.
	HRESULT createFactories ();
	ID2D1Factory* factory () const { return d2dFactory; }
	IWICImagingFactory* imagingFactory () const { return wicFactory; }

	// Marks or unmarks a key (notes 12-112 have one).
	void drawKey (int note, bool pressed);
	void releaseAllKeys ();
	// The strip at (0, 0) of `target`, between its BeginDraw and EndDraw; a
	// lost device releases the device resources, which the next paint makes
	// again. Drawing nothing when an image cannot be read.
	HRESULT paint (ID2D1RenderTarget* target, int octave);
	void releaseDeviceResources ();

private:
	HRESULT makeDeviceResources (ID2D1RenderTarget* target);
	HRESULT loadImage (ID2D1RenderTarget* target, int resource, const void* png, size_t size, ID2D1Bitmap** out);
	void drawKeyNow (int note, bool pressed);

	ID2D1Factory* d2dFactory = nullptr;
	IWICImagingFactory* wicFactory = nullptr;
	ID2D1RenderTarget* resourceOwner = nullptr;  // the target the resources belong to (not held)
	ID2D1BitmapRenderTarget* backTarget = nullptr;
	ID2D1Bitmap* backBitmap = nullptr;
	ID2D1Bitmap* keyImage = nullptr;
	ID2D1Bitmap* frameImage = nullptr;
	const void* givenPng[2] = {nullptr, nullptr};
	size_t givenSize[2] = {0, 0};
	std::array<bool, 128> lit {};
};

} // namespace Quell
