#include "MidiPortLog.h"

#include "diagnostics/DebugLog.h"

#include <string>

namespace Quell::MidiPortLog {

void started (std::u16string_view portName)
{
	DebugLog::Write (std::u16string (u"MIDI入力を開始しました：") + std::u16string (portName));
}

void ended (std::u16string_view portName)
{
	DebugLog::Write (std::u16string (u"MIDI入力を終了しました：") + std::u16string (portName));
}

} // namespace Quell::MidiPortLog
