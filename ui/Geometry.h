// Points, rectangles and colours of the view framework, in pixels with the
// origin at the top left and y growing downwards.
#pragma once

#include <algorithm>
#include <cstdint>

namespace KorvelUi {

struct CPoint
{
	double x = 0.0;
	double y = 0.0;
	bool operator== (const CPoint& other) const { return x == other.x && y == other.y; }
	bool operator!= (const CPoint& other) const { return !(*this == other); }
	CPoint operator- (const CPoint& other) const { return {x - other.x, y - other.y}; }
	CPoint operator+ (const CPoint& other) const { return {x + other.x, y + other.y}; }
};

struct CRect
{
	double left = 0.0;
	double top = 0.0;
	double right = 0.0;
	double bottom = 0.0;

	static CRect fromOriginSize (double x, double y, double width, double height)
	{
		return {x, y, x + width, y + height};
	}
	double width () const { return right - left; }
	double height () const { return bottom - top; }
	CPoint origin () const { return {left, top}; }
	CPoint center () const { return {(left + right) / 2.0, (top + bottom) / 2.0}; }
	bool isEmpty () const { return right <= left || bottom <= top; }
	bool pointInside (const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
	CRect offset (double dx, double dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
	CRect inset (double dx, double dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
	CRect united (const CRect& other) const
	{
		if (isEmpty ())
			return other;
		if (other.isEmpty ())
			return *this;
		return {std::min (left, other.left), std::min (top, other.top), std::max (right, other.right),
		        std::max (bottom, other.bottom)};
	}
	CRect intersected (const CRect& other) const
	{
		return {std::max (left, other.left), std::max (top, other.top), std::min (right, other.right),
		        std::min (bottom, other.bottom)};
	}
	bool operator== (const CRect& o) const
	{
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
};

struct CColor
{
	std::uint8_t red = 0;
	std::uint8_t green = 0;
	std::uint8_t blue = 0;
	std::uint8_t alpha = 255;
	bool operator== (const CColor& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool isVisible () const { return alpha != 0; }
};

} // namespace KorvelUi
