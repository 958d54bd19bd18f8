#include "mesh/largearrays.h"
#include "platform/app.h"
#include "platform/cli.h"

#if defined(__SANITIZE_ADDRESS__)
// No tracking of dynamic TLS blocks in the sanitizer build (cmake/test_main.cpp says why):
// LeakSanitizer's exit scan faulted on a garbage range it read for one of them. A failed
// UndefinedBehaviorSanitizer check traps: handle_sigill=1 reports it with its stack.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:handle_sigill=1"; }
#endif

int main(int argc, char** argv) {
    KeepFreedMemory();
    // Lower libraries reach the modelling tools through hooks set before anything runs.
    ProgramHooks();
    return cli_dispatch(argc, argv);
}
