// A shared library that a host may be pointed at by mistake: without
// QVX_TEST_NULL_ENTRY it has no VST 2 entry point at all, with it an entry
// point that creates nothing.
#if defined(QVX_TEST_NULL_ENTRY)
extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void*) { return nullptr; }
#else
extern "C" __attribute__((visibility("default"))) int qvx_test_something_else() { return 42; }
#endif
