// Marks what the virtual output library exports: the class-object entry point
// and the in-process control API. Everything else stays inside the library.
#pragma once

#if defined(_WIN32)
#if defined(KESTRUM_VIRTUAL_OUTPUT_BUILDING)
#define KESTRUM_VIRTUAL_API __declspec(dllexport)
#else
#define KESTRUM_VIRTUAL_API __declspec(dllimport)
#endif
#else
#define KESTRUM_VIRTUAL_API __attribute__((visibility("default")))
#endif
