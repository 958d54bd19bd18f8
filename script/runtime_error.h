// The pending run-time error of the running script: the message and the script name of the
// built-in that raised it. Built-ins set them only when no message is pending, then return -1;
// the editor shows the message and clears both.
#pragma once

#include <atomic>

class Fonction;

extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR;
extern std::atomic<const char*> SCRIPT_RUNTIME_ERROR_FN;

// The script function being run on this thread; built-ins given the name of a script variable
// find it with QuelleVar on it.
extern thread_local Fonction* function_in_execution;

// Raises message (copied) for the built-in fn unless a message is pending; returns -1.
int ScriptRuntimeError(const char* fn, const char* message);
