// libFuzzer target for the .tun reader.
#include "TuningFuzzSupport.h"

#include "tuning/TuningTextReader.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
	KorvelFuzz::checkLoad (data, size, [] (KorvelVst::TuningTable& table, const char* bytes, std::size_t length) {
		KorvelVst::TuningTextReader reader (bytes, length);
		return table.loadTun (reader, u"fuzz.tun");
	});
	return 0;
}
