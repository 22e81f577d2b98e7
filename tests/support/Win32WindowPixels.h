// What a window shows, read back through its device context as the system
// composes it: 32-bit BGRA pixels, top row first.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

inline std::vector<std::uint32_t> readWindowPixels (HWND window, int width, int height)
{
	std::vector<std::uint32_t> pixels;
	HDC windowDc = GetDC (window);
	HDC memory = CreateCompatibleDC (windowDc);
	BITMAPINFO info {};
	info.bmiHeader.biSize = sizeof info.bmiHeader;
	info.bmiHeader.biWidth = width;
	info.bmiHeader.biHeight = -height;
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	void* bits = nullptr;
	if (HBITMAP bitmap = CreateDIBSection (windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0))
	{
		HGDIOBJ old = SelectObject (memory, bitmap);
		BitBlt (memory, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
		GdiFlush ();
		const auto* first = static_cast<const std::uint32_t*> (bits);
		pixels.assign (first, first + static_cast<std::size_t> (width) * static_cast<std::size_t> (height));
		SelectObject (memory, old);
		DeleteObject (bitmap);
	}
	DeleteDC (memory);
	ReleaseDC (window, windowDc);
	return pixels;
}
