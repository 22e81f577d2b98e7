// The keyboard strip as Cairo draws it, against a committed picture.
#include "midi/KeyboardGeometry.h"
#include "midi/cairo/KeyboardStripPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kReferences = KORVEL_MIDI_TEST_DATA;

struct Image
{
	cairo_surface_t* surface;
	explicit Image (cairo_surface_t* s) : surface (s) { cairo_surface_flush (surface); }
	~Image () { cairo_surface_destroy (surface); }
	uint32_t at (int x, int y) const
	{
		const auto* row = cairo_image_surface_get_data (surface) + y * cairo_image_surface_get_stride (surface);
		return reinterpret_cast<const uint32_t*> (row)[x] & 0xFFFFFF;
	}
	int width () const { return cairo_image_surface_get_width (surface); }
	int height () const { return cairo_image_surface_get_height (surface); }
};

Image render (const Quell::KeyboardStripPainter& painter, int octave)
{
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, 591, 30);
	cairo_t* cr = cairo_create (surface);
	cairo_set_source_rgb (cr, 0, 0, 1);
	cairo_paint (cr);
	painter.paint (cr, octave);
	cairo_destroy (cr);
	return Image (surface);
}

// Pixels whose channels differ by more than 8, as a count.
int differingPixels (const Image& a, const Image& b)
{
	int count = 0;
	for (int y = 0; y < a.height (); ++y)
		for (int x = 0; x < a.width (); ++x)
			for (int shift = 0; shift < 24; shift += 8)
				if (std::abs (int ((a.at (x, y) >> shift) & 0xFF) - int ((b.at (x, y) >> shift) & 0xFF)) > 8)
				{
					++count;
					break;
				}
	return count;
}

constexpr uint32_t kPressed = 0xFF6464;

} // namespace

TEST (KeyboardStripPainter, DrawsTheKeysLitAndTheCaptionsOfTheOctave)
{
	Quell::KeyboardStripPainter painter;
	ASSERT_TRUE (painter.isValid ());
	for (int note : {11, 12, 60, 61, 66, 112, 113, 127})
		painter.drawKey (note, true);
	painter.drawKey (66, false);
	Image strip = render (painter, 5);

	const std::string reference = kReferences + "/strip-octave5.png";
	Image expected (cairo_image_surface_create_from_png (reference.c_str ()));
	const bool readable = cairo_surface_status (expected.surface) == CAIRO_STATUS_SUCCESS &&
	                      expected.width () == 591 && expected.height () == 30;
	const int differing = readable ? differingPixels (strip, expected) : -1;
	if (differing)
		cairo_surface_write_to_png (strip.surface, "strip-octave5-actual.png");
	EXPECT_EQ (differing, 0) << reference << ": see strip-octave5-actual.png in the test's folder";

	// What the picture shows, independent of it: pressed keys red where the
	// mouse would find them, the others not.
	struct Probe
	{
		int x, y;
		bool pressed;
	};
	for (const Probe& p : {Probe {1, 28, true}, {283, 28, true}, {289, 2, true}, {316, 2, false}, {560, 28, false},
	                       {581, 5, false}, {585, 28, true}, {300, 28, false}})
	{
		EXPECT_EQ (strip.at (p.x, p.y) == kPressed, p.pressed)
			<< p.x << "," << p.y << " note " << Quell::KeyboardGeometry::hitTest (p.x, p.y);
	}
}

TEST (KeyboardStripPainter, ReleasingEveryKeyRestoresTheRestingPicture)
{
	Quell::KeyboardStripPainter painter;
	Image atRest = render (painter, 3);
	for (int note = 0; note < 128; ++note)
		painter.drawKey (note, true);
	Image allPressed = render (painter, 3);
	EXPECT_GT (differingPixels (atRest, allPressed), 591 * 30 / 2);
	for (int note = 127; note >= 0; --note)
		painter.drawKey (note, false);
	EXPECT_EQ (differingPixels (atRest, render (painter, 3)), 0);
}

TEST (KeyboardStripPainter, CaptionsMoveSeventyPixelsPerOctave)
{
	Quell::KeyboardStripPainter painter;
	Image low = render (painter, 1);
	Image high = render (painter, 2);
	// Octave 1's captions start 40 pixels left of the strip; octave 2's the same
	// picture 70 pixels to the right.
	int compared = 0;
	for (int y = 0; y < 30; ++y)
		for (int x = 0; x + 70 < 591 && x < 140; ++x, ++compared)
			ASSERT_EQ (low.at (x, y) == high.at (x + 70, y), true) << x << "," << y;
	EXPECT_GT (compared, 0);
}

TEST (KeyboardStripPainter, UnreadableImagesDrawNothing)
{
	const unsigned char notPng[] = {1, 2, 3};
	Quell::KeyboardStripPainter painter (notPng, sizeof notPng, nullptr, 0);
	EXPECT_FALSE (painter.isValid ());
	painter.drawKey (60, true);
	Image strip = render (painter, 5);
	EXPECT_EQ (strip.at (300, 10), 0x0000FFu);
}
