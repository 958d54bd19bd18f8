#pragma once
#include "image/image.h"

#include <cstdint>

// Builds an RGBA texture from a procedural texture script: a grey mask image labels regions by
// grey level, grey maps are generated (wood rings, noise, rain, products, sums, smoothing),
// colour gradients are defined, and each RESULT line paints one mask region.
//
// Script file: a first word ("END" there means an empty script), the mask PNG's file name
// (looked up in the script's folder), then lines up to the one that reads "END".
class CTextureGeneration
{
public:
    // The output image: RGBA, top row first, a malloc'd buffer held by the object and released
    // by its destructor. A caller that keeps it takes the pointer and sets data to null.
    unsigned char* data = nullptr;
    int32_t X = 0;
    int32_t Y = 0;
    // The mask image (read with READ_PNG, mode 0) and its path.
    IMAGE_DATAS mask = {nullptr, 0, 0, 0, 0};
    char maskname[1024] = "";

    CTextureGeneration() = default;
    CTextureGeneration(const CTextureGeneration&) = delete;
    CTextureGeneration& operator=(const CTextureGeneration&) = delete;
    ~CTextureGeneration();

    // Reads a script file, its mask, and runs it with the mask as map 1. Returns the script text
    // (a new malloc'd buffer the caller releases with free), or null when the file cannot be
    // opened (the output image is then left as it was).
    char* loadScript(const char* path);
    // Runs a script. A map given (non-null) is used as that map's storage, width x height bytes
    // of the FORMAT size; the object's own mask pixels are used only when they hold that many.
    void readScript(const char* script, unsigned char* map1, unsigned char* map2, unsigned char* map3,
                    unsigned char* map4);
    // One smoothing pass in place: 3 x 3 weights 1 2 1 / 2 3 2 / 1 2 1 over 15, wrapping at the
    // edges.
    void smooth(unsigned char* bytes, int width, int height);

    IMAGE_DATAS* getMask() { return &mask; }
    char* getMaskName() { return maskname; }
};

// Splits text (its first 511 characters) at spaces into at most 10 words of at most 63
// characters each; returns the number of words.
int str_parse_space(const char* text, char words[][64]);
// sscanf of "%d,%d" (or "%d,%d,%d") over the text inside the first parentheses; returns the
// count read.
int str_parse_couplet(const char* text, int* a, int* b);
int str_parse_triplet(const char* text, int* a, int* b, int* c);
