#pragma once

// The program's version text, as `kestomar version` prints it.
const char* kestomar_version();
