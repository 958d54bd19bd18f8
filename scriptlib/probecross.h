// The probe cross the scripts' probe built-ins and the editor's probe captures share: `probic`, a
// vertical cross of six n x n faces in a 3n x 4n RGBA image (face +y on top of the middle column;
// -x, +z, +x across the second row; -y and then -z below; the six cells beside the middle column
// in rows 0, 2 and 3 zero), n = size_probic. Main thread.
#pragma once

#include "image/image.h"

extern IMAGE_DATAS probic;
extern int size_probic;

// A new size x size RGBA latitude-longitude environment map made from the cross (the caller frees
// it): row i looks along latitude pi/2 - i pi/size, column j along longitude j 2 pi/(size - 1);
// each pixel takes the texel of the tile its direction's largest component points at (on a tie
// the first of the three), alpha 255. Null without a cross or for a size below 2.
unsigned char* CalculateEnvMapFromProbe(int size);
