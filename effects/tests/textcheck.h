// The two judges of a built-in text's programs: glslang (no version line, as glslangValidator -d
// reads them; in this process) and Mesa's compile and link on the test's headless context.
#pragma once

#include <string>

// Compiles the text as the render layer does (GLSL, animation kind -1). Empty when both judges
// accept every pass; otherwise what went wrong.
std::string CheckEffectText(const char* name, const char* text);
