#include "KeyboardStripD2D.h"

#include "midi/KeyboardGeometry.h"

namespace Quell {
namespace {

namespace Geometry = KeyboardGeometry;

constexpr int kKeyImage = 101;
constexpr int kCaptionImage = 102;

template <typename T>
void release (T*& pointer)
{
	if (pointer)
		pointer->Release ();
	pointer = nullptr;
}

D2D1_RECT_F rect (int x, int y, int w, int h)
{
	return D2D1::RectF (static_cast<float> (x), static_cast<float> (y), static_cast<float> (x + w),
	                    static_cast<float> (y + h));
}

void blit (ID2D1RenderTarget* target, ID2D1Bitmap* image, int sx, int sy, int w, int h, int dx, int dy)
{
	const D2D1_RECT_F source = rect (sx, sy, w, h);
	target->DrawBitmap (image, rect (dx, dy, w, h), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &source);
}

} // namespace

KeyboardStripD2D::KeyboardStripD2D () = default;

KeyboardStripD2D::KeyboardStripD2D (const void* keysPng, size_t keysSize, const void* captionsPng,
                                    size_t captionsSize)
: givenPng {keysPng, captionsPng}, givenSize {keysSize, captionsSize}
{
}

KeyboardStripD2D::~KeyboardStripD2D ()
{
	releaseDeviceResources ();
	release (wicFactory);
	release (d2dFactory);
}

HRESULT KeyboardStripD2D::createFactories ()
{
	HRESULT result = S_OK;
	if (!d2dFactory)
		result = D2D1CreateFactory (D2D1_FACTORY_TYPE_SINGLE_THREADED, &d2dFactory);
	if (SUCCEEDED (result) && !wicFactory)
		result = CoCreateInstance (CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
		                           reinterpret_cast<void**> (&wicFactory));
	return result;
}

void KeyboardStripD2D::releaseDeviceResources ()
{
	release (backBitmap);
	release (frameImage);
	release (keyImage);
	release (backTarget);
	resourceOwner = nullptr;
}

HRESULT KeyboardStripD2D::loadImage (ID2D1RenderTarget* target, int resource, const void* png, size_t size,
                                     ID2D1Bitmap** out)
{
	if (!out)
		return E_POINTER;
	if (!wicFactory)
		return E_FAIL;
	if (!png)
	{
		HMODULE module = GetModuleHandleW (nullptr);
		HRSRC found = FindResourceW (module, MAKEINTRESOURCEW (resource), L"PNG");
		HGLOBAL loaded = found ? LoadResource (module, found) : nullptr;
		png = loaded ? LockResource (loaded) : nullptr;
		size = found ? SizeofResource (module, found) : 0;
		if (!png || !size)
			return HRESULT_FROM_WIN32 (GetLastError () ? GetLastError () : ERROR_RESOURCE_DATA_NOT_FOUND);
	}
	IWICStream* stream = nullptr;
	IWICBitmapDecoder* decoder = nullptr;
	IWICBitmapFrameDecode* frame = nullptr;
	IWICFormatConverter* converter = nullptr;
	HRESULT result = wicFactory->CreateStream (&stream);
	if (SUCCEEDED (result))
		result = stream->InitializeFromMemory (static_cast<BYTE*> (const_cast<void*> (png)), static_cast<DWORD> (size));
	if (SUCCEEDED (result))
		result = wicFactory->CreateDecoderFromStream (stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder);
	if (SUCCEEDED (result))
		result = decoder->GetFrame (0, &frame);
	if (SUCCEEDED (result))
		result = wicFactory->CreateFormatConverter (&converter);
	if (SUCCEEDED (result))
		result = converter->Initialize (frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
		                                WICBitmapPaletteTypeCustom);
	if (SUCCEEDED (result))
		result = target->CreateBitmapFromWicBitmap (converter, nullptr, out);
	release (converter);
	release (frame);
	release (decoder);
	release (stream);
	return result;
}

HRESULT KeyboardStripD2D::makeDeviceResources (ID2D1RenderTarget* target)
{
	if (resourceOwner != target)
		releaseDeviceResources ();
	if (backBitmap)
		return S_OK;
	if (!d2dFactory)
		return E_FAIL;
	HRESULT result = S_OK;
	if (!backTarget)
		result = target->CreateCompatibleRenderTarget (D2D1::SizeF (Geometry::kWidth, Geometry::kHeight), &backTarget);
	if (SUCCEEDED (result) && !keyImage)
		result = loadImage (target, kKeyImage, givenPng[0], givenSize[0], &keyImage);
	if (SUCCEEDED (result) && !frameImage)
		result = loadImage (target, kCaptionImage, givenPng[1], givenSize[1], &frameImage);
	if (SUCCEEDED (result))
		result = backTarget->GetBitmap (&backBitmap);
	if (FAILED (result))
	{
		releaseDeviceResources ();
		return result;
	}
	resourceOwner = target;
	// The keys at rest, then the keys lit before the picture was (re)made.
	backTarget->BeginDraw ();
	const int whole = Geometry::kWidth / Geometry::kOctaveWidth;
	for (int column = 0; column < whole; ++column)
		blit (backTarget, keyImage, 0, 0, Geometry::kOctaveWidth, Geometry::kHeight, column * Geometry::kOctaveWidth, 0);
	blit (backTarget, keyImage, 0, 0, Geometry::kWidth - whole * Geometry::kOctaveWidth, Geometry::kHeight,
	      whole * Geometry::kOctaveWidth, 0);
	for (int note = 0; note < 128; ++note)
		if (lit[static_cast<size_t> (note)])
			drawKeyNow (note, true);
	backTarget->EndDraw ();
	return S_OK;
}

void KeyboardStripD2D::drawKeyNow (int note, bool pressed)
{
	const int row = Geometry::kHeight * (Geometry::keyInOctave (note) + 1);
	blit (backTarget, keyImage, pressed ? 0 : 71, row, Geometry::kOctaveWidth, Geometry::kHeight,
	      Geometry::columnX (note), 0);
}

void KeyboardStripD2D::drawKey (int note, bool pressed)
{
	if (!Geometry::isDrawn (note))
		return;
	lit[static_cast<size_t> (note)] = pressed;
	if (!backBitmap)
		return;
	backTarget->BeginDraw ();
	drawKeyNow (note, pressed);
	backTarget->EndDraw ();
}

void KeyboardStripD2D::releaseAllKeys ()
{
	for (int note = 0; note < 128; ++note)
		if (lit[static_cast<size_t> (note)])
			drawKey (note, false);
}

HRESULT KeyboardStripD2D::paint (ID2D1RenderTarget* target, int octave)
{
	if (!target)
		return E_POINTER;
	const HRESULT made = makeDeviceResources (target);
	target->BeginDraw ();
	if (SUCCEEDED (made))
	{
		target->DrawBitmap (backBitmap, rect (0, 0, Geometry::kWidth, Geometry::kHeight), 1.0f,
		                    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
		const D2D1_SIZE_F size = frameImage->GetSize ();
		const float x = static_cast<float> (Geometry::captionX (octave));
		target->DrawBitmap (frameImage, D2D1::RectF (x, 0.0f, x + size.width, size.height), 1.0f,
		                    D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
	}
	const HRESULT ended = target->EndDraw ();
	if (ended == kRecreateTarget)
		releaseDeviceResources ();
	return FAILED (made) ? made : ended;
}

} // namespace Quell
