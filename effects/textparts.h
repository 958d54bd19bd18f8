// Pieces shared by the built-in effect texts (texts_*.cpp): render-state blocks and the shadow
// filters written as pixel functions.
#pragma once

#include <string>

// A copy of the text that lives as long as the program (the texts are read through their global
// pointers until exit).
const char* KeepText(const std::string& text);

// Linear filtering of texture stage k.
#define FX_LINEAR(k) "\t\tMip[" #k "] Linear\n\t\tMag[" #k "] Linear\n\t\tMin[" #k "] Linear\n"
#define FX_LINEAR01 FX_LINEAR(0) FX_LINEAR(1)
#define FX_LINEAR012 FX_LINEAR(0) FX_LINEAR(1) FX_LINEAR(2)
#define FX_ALPHATEST "\t\tAlphaTest True\n\t\tAlphaRef 0x0F\n\t\tAlphaFunc Greater\n"
#define FX_ADDITIVE "\t\tBlend True\n\t\tSrcBlend One\n\t\tDstBlend One\n"

// The morph form of a text (MorphForm, texts.h) as a string, for texts that change it further.
std::string MorphFormText(const char* text);
