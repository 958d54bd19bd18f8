// The probe cross the scripts' probe built-ins and the editor's probe captures share: `probic`, a
// vertical cross of six n x n faces in a 3n x 4n RGBA image (face +y on top of the middle column;
// -x, +z, +x across the second row; -y and then -z below; the six cells beside the middle column
// in rows 0, 2 and 3 zero), n = size_probic. Main thread.
#pragma once

#include "image/image.h"

extern IMAGE_DATAS probic;
extern int size_probic;

// A new size x size RGBA environment map made from the cross (the caller frees it); null without
// a cross. This form resamples the whole cross to the square by nearest texel; the projection of
// the faces onto a latitude-longitude map is the rendering built-ins' to complete.
unsigned char* CalculateEnvMapFromProbe(int size);
