// Vertex colours from textures and colour classes: the textures of an object read at its vertex
// mapping, stored as vertex colours, and the vertices sorted into coarse colour (0 to 7) or
// brightness (0 to 3) classes in their group field, for the colour-driven fits.
#pragma once

#include "core/vector.h"

class CObject3D;

// Darkness limit and dominance factor of the colour classes (read by the fits too).
extern int COLOR_SS;
extern float COLOR_DD;

// The texel of slot `slot` under (u, v) with alpha 1; white when the slot is not in use or the
// texel falls outside. The buffer form reads w x h RGBA pixels with their own alpha.
CRGBA Couleur(float u, float v, int slot);
CRGBA Couleur(float u, float v, const unsigned char* pixels, int w, int h);
// A new RGBA image of a quarter of each side (halved twice); the caller frees it.
unsigned char* ResizeDownColor2(const unsigned char* pixels, int w, int h);

// Every face corner's vertex takes the colour of the face's texture at its mapping.
void Colories(CObject3D* obj);
// Face-averaged vertex colours from the textures at resolution 1 (full), 3 (a quarter) or other
// (half), and colour classes in the vertices' group field; the most frequent class (the highest
// among equals, 0 when none).
int ColorieScale(CObject3D* obj, int resolution);
// The same at full resolution through Couleur.
int Colorie(CObject3D* obj);
// Face-averaged vertex colours and brightness classes (3r + 6g + b) / 640; 0.
int Intensity(CObject3D* obj);
// The colour class of an (r, g, b) colour of channels 0 to 1.
int ColourClass(float r, float g, float b);
// The same class of byte components (the colour edges of face groups read texels this way).
int Colori(int r, int g, int b);
