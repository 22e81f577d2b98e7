// std::regex for the tests. GCC 12 reports a false "may be used uninitialized"
// inside std::function when <regex> is built with the sanitizers at -O2; the
// warning is reported at locations in the library headers, so this header must
// come before every other include of the file that uses it.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
