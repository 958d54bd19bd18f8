// Mesa's software rasteriser runs its own threads, which share its buffers through the library's
// locks and atomics; ThreadSanitizer cannot see those in the uninstrumented driver. Accesses made
// inside the driver are not checked; our code's accesses stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}
#endif
