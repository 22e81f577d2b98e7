#include "controller/KorvelEditController.h"

#include <new>

namespace KorvelVst {

using namespace Steinberg;

FUnknown* KorvelEditController::createInstance (void*)
{
	auto* controller = new (std::nothrow) KorvelEditController;
	return controller ? static_cast<Vst::IEditController*> (controller) : nullptr;
}

} // namespace KorvelVst
