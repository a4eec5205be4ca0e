// A shared library that loads fine but exports no class-object entry.
extern "C" __attribute__((visibility("default"))) int KestrumTestNotAServer() { return 42; }
