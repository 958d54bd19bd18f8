// Mesa's software rasteriser runs its own threads, which share its buffers through the library's
// locks and atomics; ThreadSanitizer cannot see those in the uninstrumented driver. Accesses made
// inside the driver are not checked; our code's accesses stay checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\n";
}

// The driver's shader compiler (LLVM's JIT) holds more locks at once than the lock-order
// detector can track when a test compiles many programs, and the detector then aborts the
// process; lock order inside the driver is not ours to check (data races stay checked).
extern "C" const char* __tsan_default_options() { return "detect_deadlocks=0"; }
#endif
