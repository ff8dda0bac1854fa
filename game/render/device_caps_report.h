#pragma once
// The adapter's capability report in the log, and the two capability flags the drawing code reads.

#include "game/base/settings.h"
#include "platform/gfx/gfx_types.h"

// Writes "Informace o vasi graficke karte:" and one row per capability of `caps`, the name and
// WHQL state of the adapter first.
void LogCapabilityReport(const platform::gfx::AdapterIdentifier& adapter, const platform::gfx::Caps& caps);

// `multitexture` and `addsigned2x` from the caps, with a warning for each that is missing. A card
// with a single blend stage has neither, whatever its operation caps claim.
DeviceCapabilityFlags CapabilityFlagsFrom(const platform::gfx::Caps& caps);
