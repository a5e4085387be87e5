// The hooks the host runs on each class instance it makes and unmakes, and the
// instance sizes it allocates: the host's header, then the class's own data.
#pragma once

#include <cstdint>

#include "host/module.h"
#include "host/sound_format.h"

// An AU instance keeps its sound format record right after the header.
inline constexpr int32_t kAuInstanceSize = static_cast<int32_t>(sizeof(InstanceHeader) + sizeof(SoundFormat));
// ulaw and AuFileEnum keep no data of their own.
inline constexpr int32_t kHeaderOnlyInstanceSize = static_cast<int32_t>(sizeof(InstanceHeader));

#if QEL_LAYOUT_32
static_assert(kAuInstanceSize == 380, "an AU instance is 380 bytes");
static_assert(kHeaderOnlyInstanceSize == 24, "a header-only instance is 24 bytes");
#endif

// Zeroes the AU instance data; the header is the host's and stays as it is.
QelResult QEL_CALL CreateAuInstance(InstanceHeader* instance);
// The create hook of the classes without instance data: nothing to set up.
QelResult QEL_CALL CreateHeaderOnlyInstance(InstanceHeader* instance);
// Shared by every class: no instance holds anything that needs letting go.
void QEL_CALL DestroyInstance(InstanceHeader* instance);
