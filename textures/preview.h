// Small services around textures and the objects that use them: the fitted preview of an image
// for the texture dialogs, transparency queries of a slot or an object, the colour at a mapping,
// the copy of an object's settings onto its replacement, and the growth of a face selection to
// the parts of the mesh that hang on it. Main thread (reads the scene's texture slots).
#pragma once

#include "core/vector.h"
#include "image/image.h"

class CObject3D;

// A new width x height RGBA buffer (malloc, zeroed; the caller frees it) with the image fitted
// on one scale and centred on the background (0x1F1F1F in the dark style, else colour, 0xBBGGRR):
// grey images as grey, images with alpha over a checkerboard of 32-pixel squares (100 and 170),
// others copied byte for byte. Nothing drawn when a side is below 1; null without memory.
unsigned char* DrawImageVisionnage(IMAGE_DATAS* image, int width, int height, unsigned int colour);
// True when slot n is in use, has a positive size and a pixel with alpha below 250.
bool TextureWithAlpha(int n);
// True when a slot used by the object's faces is in use and has a pixel with alpha below 250.
bool ObjectWithAlpha(CObject3D* object);
// The colour (R + 256 G + 65536 B) of slot n at mapping uv, the coordinates repeating in both
// directions; 0xFFFFFF for a slot not in use.
int ColorMapping(int n, CVector2 uv);
// Copies the source's name, placement and settings (not its geometry, textures or trees) onto
// the target.
void Attribs(CObject3D* target, CObject3D* source);
// Extends the face selection (second tag) to each part of the mesh that hangs on it on the side
// away from the object's origin along the selection's main axis; returns the object.
CObject3D* SelectDeeper(CObject3D* object);
