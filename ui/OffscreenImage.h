// An image to draw into offscreen with the platform's own drawing back end
// (Cairo on Linux, Direct2D into a WIC bitmap on Windows): pixel tests,
// benchmarks, and windows that show a frame by copying its pixels.
#pragma once

#include "DrawContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KorvelUi {

class OffscreenImage
{
public:
	// Starts transparent black.
	OffscreenImage (int width, int height);
	~OffscreenImage ();
	OffscreenImage (const OffscreenImage&) = delete;
	OffscreenImage& operator= (const OffscreenImage&) = delete;

	CDrawContext& context ();
	int width () const;
	int height () const;
	// Reading sees everything drawn so far (pending drawing is flushed first).
	// Premultiplied ARGB of one pixel.
	std::uint32_t pixel (int x, int y) const;
	// All pixels, row after row, premultiplied ARGB.
	std::vector<std::uint32_t> pixels () const;
	bool writePng (const std::string& path) const;

	class Impl;

private:
	std::unique_ptr<Impl> impl;
};

} // namespace KorvelUi
