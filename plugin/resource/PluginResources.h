// The files the plug-in carries inside itself: the UI description and its two
// images. Looked up by file name without regard to case.
#pragma once

#include <cstddef>
#include <string_view>

namespace KorvelVst {

struct EmbeddedFile
{
	const char* name;
	const unsigned char* data;
	std::size_t size;
};

// The bytes of a resource, or an empty view when there is none of that name.
std::string_view findPluginResource (std::string_view name);

// The table written at build time (Linux); Windows keeps the files as
// resources of the library instead.
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

} // namespace KorvelVst
