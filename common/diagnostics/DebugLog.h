// Diagnostics shared by the plug-in and the standalone program: the product's two
// folders, a plain-text debug log with one time-stamped line per event, a report on
// the module and the machine, and a few text and path helpers.
//
// Texts are UTF-16 inside the product. The log file is written in the platform's
// 8-bit encoding: the ANSI code page with CR LF on Windows, UTF-8 with LF on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quell {

// Which deliverable writes the log; chooses the file's base name
// ("KorvelVst" or "KorvelApp"). Set once, before DebugLog::Open().
enum class LogOwner { Plugin, Standalone };

// Resolves and creates the log folder and the tuning folder. Returns true only if
// both exist; a success is remembered, a failure is retried on the next call.
bool PrepareFolders();

// Both end with the platform's separator; empty until PrepareFolders() succeeded.
const std::u16string& LogFolder();
const std::u16string& TuningFolder();

// File version of the module that contains this code, as "%u.%u.%u.%u".
// Leaves the buffer untouched and returns false when it cannot be read.
bool GetModuleVersionText(char* buffer, std::size_t size);

// An absolute path inside the tuning folder becomes relative to it (no leading
// "./" or ".\"); any other path is copied. Empty in, empty out. Returns false
// only when the result would exceed 260 code units.
bool MakeTuningPathRelative(std::u16string& result, std::u16string_view path);

// 8-bit text in the system's encoding (ANSI code page on Windows, the locale's
// multibyte encoding on Linux) to UTF-16; empty when the text does not convert.
std::u16string AnsiToWide(std::string_view text);

namespace DebugLog {

void SetOwner(LogOwner owner);
bool Open();
void Close();
bool IsOpen();

void Write(std::u16string_view operation);
void Write(std::u16string_view operation, std::u16string_view detail, bool showMessageBox = false);
void Write(std::u16string_view operation, std::u16string_view detail1, std::u16string_view detail2);
void WriteError(std::u16string_view operation, std::u16string_view detail, std::uint32_t code,
                bool showMessageBox = false);
void WriteSeparator();
void WriteSystemReport();

} // namespace DebugLog

// Shows an error text to the user without pulling a GUI toolkit into the host
// process (a message box on Windows, a zenity subprocess or standard error on
// Linux). Used by the log's message-box option.
void ShowErrorMessage(std::u16string_view caption, std::u16string_view text);

} // namespace Quell
