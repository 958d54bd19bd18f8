// The two judges of a built-in text's programs: glslangValidator (-d, no version line) and Mesa's
// compile and link on the test's headless context.
#pragma once

#include <string>

// Compiles the text as the render layer does (GLSL, animation kind -1). Empty when both judges
// accept every pass; otherwise what went wrong.
std::string CheckEffectText(const char* name, const char* text);
