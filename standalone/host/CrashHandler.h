// The program's last line of defence: a fatal fault (access violation, divide by
// zero, illegal instruction...) or an exception escaping the program body ends
// the program with a readable message in the log and on screen, and exit code 0,
// instead of a silent disappearance.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace KorvelApp {

// A copy of the fault as the platform describes it, in Windows' exception terms
// on every platform (Linux signals are mapped onto the same codes).
struct CrashRecord
{
	uint32_t code = 0;
	uint32_t flags = 0;
	const void* address = nullptr;
	uint32_t parameterCount = 0;
	uintptr_t parameters[15] = {};
};

// The name shown for an exception code, "Unknown Exception" for codes not known.
const char16_t* exceptionName (uint32_t code);
// "<name> : code=%08X, flag=%d, adr=%p" and, with parameters, ", param=" and
// " %08X" per parameter (its low 32 bits).
std::u16string formatCrashReport (const CrashRecord& record);

// Writes `text` to the log and shows it after the fixed sentence
// "Sorry, this application encountered fatal error.\n\n".
void showFatalError (std::u16string_view text);
// How the message is shown; by default the diagnostics' error message.
void setFatalErrorPresenter (std::function<void (std::u16string_view)> presenter);

// Runs `body` on the calling (main) thread under the fault guard: a fault
// inside it is recorded, control returns here and the report is shown. Thrown
// exceptions are caught too ("what()" or "Unknown exception"). Returns false
// when the body did not finish.
bool runGuarded (const std::function<void ()>& body);

} // namespace KorvelApp
