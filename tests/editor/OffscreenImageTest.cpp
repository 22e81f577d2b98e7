// The offscreen image and its drawing context as every panel relies on them,
// on each platform's back end: drawing that goes on after its pixels were
// read, bitmaps that replace one another, a font the system lacks, and the
// PNG it writes.
#include "OffscreenImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace KorvelUi;

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

TEST (OffscreenImageTest, DrawingGoesOnAfterAReadWithItsOffsetAndClip)
{
	OffscreenImage image (20, 20);
	CDrawContext& context = image.context ();
	context.save ();
	context.translate (5, 5);
	context.clip ({0, 0, 5, 5});
	context.fillRect ({0, 0, 20, 20}, {255, 0, 0, 255});
	EXPECT_EQ (image.pixel (7, 7), kRed);
	EXPECT_EQ (image.pixel (12, 12), 0u);

	context.fillRect ({0, 0, 20, 20}, {0, 0, 255, 255});
	const std::vector<std::uint32_t> pixels = image.pixels ();
	EXPECT_EQ (pixels[7 * 20 + 7], kBlue);
	EXPECT_EQ (pixels[12 * 20 + 12], 0u);
	EXPECT_EQ (pixels[2 * 20 + 2], 0u);

	context.restore ();
	context.fillRect ({15, 15, 20, 20}, {0, 255, 0, 255});
	EXPECT_EQ (image.pixel (17, 17), kGreen);
	EXPECT_EQ (image.pixel (7, 7), kBlue);
	EXPECT_EQ (image.pixel (-1, 0), 0u);
	EXPECT_EQ (image.pixel (0, 20), 0u);
}

// Back ends keep bitmaps on their device: a new bitmap, even one made where a
// freed one was, shows its own pixels.
TEST (OffscreenImageTest, ABitmapMadeAfterAnotherShowsItsOwnPixels)
{
	OffscreenImage image (4, 4);
	for (const std::uint32_t color : {kRed, kGreen, kBlue})
	{
		auto bitmap = std::make_unique<CBitmap> (2, 2, std::vector<std::uint32_t> (4, color));
		image.context ().drawBitmap (*bitmap, {1, 1, 3, 3}, {0, 0});
		EXPECT_EQ (image.pixel (2, 2), color);
		EXPECT_EQ (image.pixel (3, 3), 0u);
	}
}

TEST (OffscreenImageTest, TextInAFontTheSystemLacksIsStillDrawn)
{
	OffscreenImage image (60, 20);
	FontDesc font = systemFont ();
	font.family = "Korvel No Such Family";
	EXPECT_GT (image.context ().textWidth ("Volume", font), 10.0);
	image.context ().drawText ("Volume", {0, 0, 60, 20}, font, {255, 255, 255, 255}, HoriAlign::Center, false);
	int inked = 0;
	for (std::uint32_t pixel : image.pixels ())
		inked += pixel != 0;
	EXPECT_GT (inked, 20);
}

TEST (OffscreenImageTest, WrittenPngReadsBackAsDrawn)
{
	OffscreenImage image (8, 4);
	image.context ().fillRect ({0, 0, 4, 4}, {255, 128, 0, 255});
	image.context ().fillRect ({4, 0, 8, 4}, {0, 0, 255, 128});
	const std::string path = ::testing::TempDir () + "korvel-offscreen.png";
	ASSERT_TRUE (image.writePng (path));
	std::ifstream file (path, std::ios::binary);
	const std::string bytes ((std::istreambuf_iterator<char> (file)), {});
	file.close ();
	std::remove (path.c_str ());
	auto read = CBitmap::decodePng (bytes.data (), bytes.size ());
	ASSERT_TRUE (read);
	ASSERT_EQ (read->width (), 8);
	ASSERT_EQ (read->height (), 4);
	const std::vector<std::uint32_t> drawn = image.pixels ();
	for (std::size_t i = 0; i < drawn.size (); ++i)
		for (int shift : {0, 8, 16, 24})
			EXPECT_NEAR (static_cast<int> ((drawn[i] >> shift) & 0xFF),
			             static_cast<int> ((read->pixels ()[i] >> shift) & 0xFF), 1)
			    << "pixel " << i;
}

} // namespace
