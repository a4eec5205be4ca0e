// Marks the control API the ST 2110 output library exports.
#pragma once

#if defined(KESTRUM_ST2110_OUTPUT_BUILDING)
#define KESTRUM_ST2110_API __attribute__((visibility("default")))
#else
#define KESTRUM_ST2110_API
#endif
