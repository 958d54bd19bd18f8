#include "image/image.h"

#include <cstdlib>
#include <cstring>

int TGA_TYPE_READWRITE = 0;
