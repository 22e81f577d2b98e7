#pragma once

// The framework speaks UTF-8; Windows speaks UTF-16. Text crosses here, and the
// Windows back ends agree here on which font family stands in for a missing one.
#include <string>
#include <string_view>
#include <vector>

namespace KorvelUi {

// Invalid sequences become U+FFFD, as the system converts them; an empty or
// unconvertible text gives an empty result.
std::wstring toWide (std::string_view utf8);
std::string toUtf8 (std::wstring_view wide);

// The families to try, in order, for a font the panel names: the name itself,
// the framework's own font, then interface fonts every 64-bit Windows has.
std::vector<std::wstring> fontFamilyCandidates (std::string_view name);

} // namespace KorvelUi
