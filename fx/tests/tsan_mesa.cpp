// The draw tests read back through Mesa's software rasteriser, which runs its own threads and
// shares its buffers through the library's locks and atomics that ThreadSanitizer cannot see in
// the uninstrumented driver: accesses made inside the driver are not checked; ours stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}
#endif
