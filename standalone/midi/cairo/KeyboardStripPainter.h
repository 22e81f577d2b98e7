// Draws the keyboard strip with Cairo from its two images: the keys, kept as a
// picture that changes one key at a time, and the computer keys' captions laid
// over it at the current octave.
#pragma once

#include <cairo.h>

#include <cstddef>

namespace Quell {

class KeyboardStripPainter
{
public:
	// The images built into the program.
	KeyboardStripPainter ();
	// Images given as PNG files' contents (for tests).
	KeyboardStripPainter (const unsigned char* keysPng, std::size_t keysSize, const unsigned char* captionsPng,
	                      std::size_t captionsSize);
	~KeyboardStripPainter ();
	KeyboardStripPainter (const KeyboardStripPainter&) = delete;
	KeyboardStripPainter& operator= (const KeyboardStripPainter&) = delete;

	// False when an image could not be read: then nothing is drawn.
	bool isValid () const { return keys && captions; }

	// Marks or unmarks one key; notes without a key (below 12, above 112)
	// change nothing.
	void drawKey (int note, bool pressed);
	// The strip at (0, 0) of `cr`, with the captions of `octave`.
	void paint (cairo_t* cr, int octave) const;

private:
	void load (const unsigned char* keysPng, std::size_t keysSize, const unsigned char* captionsPng, std::size_t captionsSize);
	void drawAtRest ();

	cairo_surface_t* keys = nullptr;
	cairo_surface_t* captions = nullptr;
	cairo_surface_t* picture = nullptr;
};

} // namespace Quell
