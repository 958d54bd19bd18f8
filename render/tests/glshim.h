// Counts the GL calls that the render layer makes: the test program is linked with
// --wrap=<name> for the functions of GLSHIM_FUNCTIONS (render/CMakeLists.txt), so each call passes
// through a recorder on its way to the driver.
#pragma once

#include <string>
#include <vector>

// Every wrapped call since the last glshim_reset, as "name(arg,arg,...)" with integer arguments
// (floats printed with %g).
extern std::vector<std::string> glshim_calls;

void glshim_reset();

// Calls whose text starts with the given prefix, e.g. "glViewport" or "glEnable(0xb71)".
int glshim_count(const char* prefix);
