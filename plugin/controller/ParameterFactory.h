// Builds the controller's parameter objects from the parameter table, taking
// every range, default and value record from a parameter set, so that the
// controller converts with the very numbers the processor renders from.
#pragma once

#include "params/GlobalParameterState.h"
#include "params/ParameterTable.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <span>

namespace KorvelVst {

// The order in which the controller registers its parameters, and so the order
// in which hosts list them.
std::span<const Steinberg::Vst::ParamID> registrationOrder ();

// A new parameter object (reference count 1) for a parameter of the table: the
// registered ones as the table describes them, the processor's MIDI-controller
// ids as hidden read-only ranges; null for an id of neither kind.
Steinberg::Vst::Parameter* createParameter (const ParameterDescription& description,
                                            const GlobalParameterState& defaults);

} // namespace KorvelVst
