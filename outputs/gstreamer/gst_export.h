// Marks the control API the GStreamer output library exports.
#pragma once

#if defined(KESTRUM_GST_OUTPUT_BUILDING)
#define KESTRUM_GST_API __attribute__((visibility("default")))
#else
#define KESTRUM_GST_API
#endif
