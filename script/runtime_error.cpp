#include "script/runtime_error.h"

#include <cstdio>

std::atomic<const char*> SCRIPT_RUNTIME_ERROR{nullptr};
std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN{nullptr};
thread_local Fonction* function_in_execution = nullptr;

int ScriptRuntimeError(const char* fn, const char* message) {
    // One message stays pending until the editor clears it, so one buffer holds it.
    static char text[1024];
    if (SCRIPT_RUNTIME_ERROR.load()) return -1;
    std::snprintf(text, sizeof(text), "%s", message);
    const char* none = nullptr;
    if (SCRIPT_RUNTIME_ERROR.compare_exchange_strong(none, text)) SCRIPT_RUNTIME_ERROR_FN = fn;
    return -1;
}
