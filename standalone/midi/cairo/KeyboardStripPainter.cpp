#include "KeyboardStripPainter.h"

#include "midi/KeyboardGeometry.h"

#include <gio/gio.h>

#include <cstring>
#include <initializer_list>
#include <string>

extern "C" GResource* korvel_keyboard_get_resource (void);

namespace Quell {
namespace {

namespace Geometry = KeyboardGeometry;

struct PngReader
{
	const unsigned char* data;
	size_t size;
	size_t offset = 0;

	static cairo_status_t read (void* closure, unsigned char* out, unsigned int length)
	{
		auto* self = static_cast<PngReader*> (closure);
		if (length > self->size - self->offset)
			return CAIRO_STATUS_READ_ERROR;
		std::memcpy (out, self->data + self->offset, length);
		self->offset += length;
		return CAIRO_STATUS_SUCCESS;
	}
};

cairo_surface_t* readPng (const unsigned char* data, size_t size)
{
	if (!data)
		return nullptr;
	PngReader reader {data, size};
	cairo_surface_t* surface = cairo_image_surface_create_from_png_stream (&PngReader::read, &reader);
	if (cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS)
	{
		cairo_surface_destroy (surface);
		return nullptr;
	}
	return surface;
}

GBytes* builtInImage (const char* name)
{
	const std::string path = std::string ("/korvel/keyboard/") + name;
	return g_resource_lookup_data (korvel_keyboard_get_resource (), path.c_str (), G_RESOURCE_LOOKUP_FLAGS_NONE,
	                               nullptr);
}

// Copies the rectangle (sx, sy, w, h) of `image` to (dx, dy), pixel for pixel.
void blit (cairo_t* cr, cairo_surface_t* image, int sx, int sy, int w, int h, int dx, int dy)
{
	cairo_set_source_surface (cr, image, dx - sx, dy - sy);
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_NEAREST);
	cairo_rectangle (cr, dx, dy, w, h);
	cairo_fill (cr);
}

} // namespace

KeyboardStripPainter::KeyboardStripPainter ()
{
	GBytes* keysPng = builtInImage ("KeyboardKeys.png");
	GBytes* captionsPng = builtInImage ("KeyboardCaptions.png");
	if (keysPng && captionsPng)
	{
		gsize keysSize = 0, captionsSize = 0;
		const auto* keysData = static_cast<const unsigned char*> (g_bytes_get_data (keysPng, &keysSize));
		const auto* captionsData = static_cast<const unsigned char*> (g_bytes_get_data (captionsPng, &captionsSize));
		load (keysData, keysSize, captionsData, captionsSize);
	}
	if (keysPng)
		g_bytes_unref (keysPng);
	if (captionsPng)
		g_bytes_unref (captionsPng);
}

KeyboardStripPainter::KeyboardStripPainter (const unsigned char* keysPng, size_t keysSize,
                                            const unsigned char* captionsPng, size_t captionsSize)
{
	load (keysPng, keysSize, captionsPng, captionsSize);
}

KeyboardStripPainter::~KeyboardStripPainter ()
{
	for (cairo_surface_t* surface : {keys, captions, picture})
		if (surface)
			cairo_surface_destroy (surface);
}

void KeyboardStripPainter::load (const unsigned char* keysPng, size_t keysSize, const unsigned char* captionsPng,
                                 size_t captionsSize)
{
	keys = readPng (keysPng, keysSize);
	captions = readPng (captionsPng, captionsSize);
	if (!isValid ())
		return;
	picture = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, Geometry::kWidth, Geometry::kHeight);
	drawAtRest ();
}

void KeyboardStripPainter::drawAtRest ()
{
	cairo_t* cr = cairo_create (picture);
	const int whole = Geometry::kWidth / Geometry::kOctaveWidth;
	for (int column = 0; column < whole; ++column)
		blit (cr, keys, 0, 0, Geometry::kOctaveWidth, Geometry::kHeight, column * Geometry::kOctaveWidth, 0);
	blit (cr, keys, 0, 0, Geometry::kWidth - whole * Geometry::kOctaveWidth, Geometry::kHeight,
	      whole * Geometry::kOctaveWidth, 0);
	cairo_destroy (cr);
}

void KeyboardStripPainter::drawKey (int note, bool pressed)
{
	if (!isValid () || !Geometry::isDrawn (note))
		return;
	// Row k + 1 holds key k alone: pressed at x 0, at rest at x 71. Drawn over
	// its octave it changes that key and leaves the others as they are.
	cairo_t* cr = cairo_create (picture);
	const int row = Geometry::kHeight * (Geometry::keyInOctave (note) + 1);
	blit (cr, keys, pressed ? 0 : 71, row, Geometry::kOctaveWidth, Geometry::kHeight, Geometry::columnX (note), 0);
	cairo_destroy (cr);
}

void KeyboardStripPainter::paint (cairo_t* cr, int octave) const
{
	if (!isValid ())
		return;
	cairo_save (cr);
	cairo_set_source_surface (cr, picture, 0, 0);
	cairo_paint (cr);
	cairo_set_source_surface (cr, captions, Geometry::captionX (octave), 0);
	cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_NEAREST);
	cairo_paint (cr);
	cairo_restore (cr);
}

} // namespace Quell
