// The editor's window layer on Windows is not built yet: the controller then
// offers no view, and hosts show their generic controls.
#include "editor/KorvelEditor.h"

namespace KorvelVst {

bool EditorPlatform::available ()
{
	return false;
}

bool EditorPlatform::supportsType (Steinberg::FIDString)
{
	return false;
}

std::unique_ptr<EditorPlatform> EditorPlatform::attach (KorvelEditor&, void*, Steinberg::IPlugFrame*)
{
	return nullptr;
}

} // namespace KorvelVst
