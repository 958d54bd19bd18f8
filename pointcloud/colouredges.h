// Colour edges of the face groups of a textured object (the pieces of a scan) and the shift of
// each piece that lines its painted edges up with those of its nearest following piece.
#pragma once

#include "core/maths.h"

class CObject3D;

// A new RGBA image (malloc) of the texture rectangle used by face group g (face tags), with its
// size in *w and *h; null without such a face, without a picture (POINTCLOUD_TEXTURE_LOOKUP) or
// when the rectangle is empty. The rectangle is kept inside the picture. The group's vertices get
// tag 1 and their second mapping pair (Map2) normalised to the rectangle; the others tag 0.
unsigned char* ptrExtract(CObject3D* A, int g, int* w, int* h);
// The local 3-D points of group g's faces whose samples ((w + h) / 8 + 1 squared per face, by
// the second mapping pair) fall on non-zero bytes of the w x h mask, in the order found; a new
// array (delete[]) of *count points, null when none (also when (w + h) / 8 is 0).
CVector* CalculatePointCloudsColors(CObject3D* A, int g, const unsigned char* mask, int w, int h, int* count);
// The colour-edge mask of an RGBA image: 0xFF where the colour class (Colori, alpha below 190
// counting as class 0) changes from a pixel to the next in its row, the last column 0.
unsigned char* ColourEdgeMask(const unsigned char* image, int w, int h);
// Moves each face group (up to 1023) a tenth of the way towards lining its colour edges up with
// those of the nearest group after it, seen from the origin; normals rebuilt, Modified set.
// Shows its progress by group; a cancel (COMMAND_CANCEL) between two groups puts every vertex and
// face back as it was and returns false.
bool RepositionneDAZ(CObject3D* A);
