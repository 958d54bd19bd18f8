// Relief from the scene's textures: height maps from their luminance at three strengths, the
// rearrangement of the slot table into texture and normal-map pairs, and the relief tessellation
// that turns a bump map into geometry; with the small helpers of the same tools. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// Height map strengths of the three generators.
enum { BUMP_NORMAL = 0, BUMP_LOW = 1, BUMP_MINI = 2 };
// A new w x h height map (malloc) from RGBA pixels: s = 3R + 6G + B, then s / 10 (normal),
// s / 40 + 64 (low) or s / 100 + 64 (mini). Null for an empty image or no memory.
unsigned char* HeightMapFromTexture(const unsigned char* rgba, int w, int h, int strength);

// Height maps (and the scene's normal maps) for the slots used by the current object or the
// selection, every used slot when that marks none: normal, low and minimal relief.
void AutomaticGenerateBumpMaps();
void AutomaticGenerateBumpMapsLow();
void AutomaticGenerateBumpMapsVeryLow();
// Moves every texture that faces use to the first free pair of slots b, b + 1 (its normal map
// loaded into b + 1 when it has a bump map) and renumbers the faces. A texture that finds no
// free pair stays where it was, its faces unchanged; false (with a message) when any did.
bool convertTextureHeightMaps2NormalMaps();
// A new object: the input's faces tagged 1 split in four levels - 1 times, then every vertex
// moved along its normal by R x -0.2 x depth x height (0 to 1) of its texture's bump map at its
// mapping (R the object's radius); with keepBorders, vertices on open edges stay.
CObject3D* TextureBump(int levels, float depth, CObject3D* object, int keepBorders);

float Area(CVector a, CVector b, CVector c);
// a modulo b within 0 to b - 1 for b > 0, negative a included.
int modulosign(int a, int b);
// True when p's x and z lie strictly inside the bounds of an added object whose name does not
// begin with NAV or TAG.
bool Starring(int ignored, CVector p);
void TAG_FacesObject(CObject3D* object);
void pset(unsigned char* buffer, int y, int ignored, int x, int width, int r, int g, int b, int a);
float fnc(float x);
