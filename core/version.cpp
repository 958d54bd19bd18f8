/*
 * Returns a string literal, so callers must not free it.
 */
#include "core/version.h"

const char* kestomar_version() { return "0.1.0"; }
