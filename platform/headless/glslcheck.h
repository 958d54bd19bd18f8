// glslang, the reference front end, as a judge of the texts the effect compiler writes, in one
// translation unit of its own (its headers are slow to compile): GLSL 1.10 compatibility programs
// as `glslangValidator -d` reads them, and HLSL entry points as `glslangValidator -D -V -e ENTRY`
// compiles them. Safe to call from any thread; the process state is set up on first use. List
// `glslcheck` in the TEST_DEPS of a folder whose tests judge texts.
#pragma once

#include <string>

// True when glslang accepts the program; its log in *log otherwise (when given).
bool GlslAccepts(const std::string& text, bool fragment, std::string* log = nullptr);
bool HlslAccepts(const std::string& text, const char* entry, bool fragment, std::string* log = nullptr);
