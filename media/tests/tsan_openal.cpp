// OpenAL Soft's own mixer thread and the calls into the library share its buffers through the
// library's atomics and locks, which ThreadSanitizer cannot see in the uninstrumented library:
// accesses made inside it are not checked. Our code's accesses stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libopenal.so.1\nrace:libopenal.so.1\n";
}
#endif
