// Recognition samples saved as C headers, so that drawn samples can be compiled in: the sample
// "file_<num>.h" (its affect and segment count, then the segments scaled uniformly so that the
// longer side of the drawing spans 0 to 1, three decimals), and one line appended to each of the
// collecting headers "fileheader.h" (the sample's include) and "fileheaderproc.h" (its
// registration call).
#pragma once

#include "ai/recognition.h"

// Writes the three files for the first nb segments of d into folder: the sample through a
// temporary file and a rename. -1, nothing written, for a pattern number outside 0..2047, a
// segment count past 256 or the arrays, or a folder path too long; a file that cannot be opened
// is skipped (-1 then, the others written). A drawing of zero size is written at the origin.
int patternSaveShape(const char* folder, const RecgDrawing& d, int nb, int num, int aff);
