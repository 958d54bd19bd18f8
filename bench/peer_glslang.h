// glslang's parse as the effect-compiler benchmark's reference, in peer_glslang.cpp so that its
// headers are compiled once.
#pragma once

#include <string>

void GlslangStart();
void GlslangEnd();
// Parses a GLSL 1.10 compatibility-profile program; false with glslang's log on a refusal.
bool GlslangParse(const char* text, bool fragment, std::string* log);
