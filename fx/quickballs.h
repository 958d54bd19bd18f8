// Quick balls: up to 65,536 spheres that scripts store each frame and the screen-space metaball
// pass draws as one soft surface; the store, its settings and the generated splat texture.
#pragma once

#include "core/vector.h"
#include "core/zerotable.h"

constexpr int QUICKBALLS_MAX = 65536;
constexpr int QUICKBALLS_SPLAT = 1030;  // texture number of the generated splat
constexpr int QUICKBALLS_SPLAT_SIZE = 512;

extern ZeroedArray<float[QUICKBALLS_MAX][4]> QuickBalls;  // centre x, y, z and radius
extern int nQuickBalls;
// The smallest and largest centres seen since the last full reset (radii not included).
extern CVector QB_VolumMin, QB_VolumMax;
// x: sampling step of the density gradient, y: mapping amount, z: a value for scene effects.
extern CVector CST_QUICKBALLS;
extern float SCALE_QUICKBALLS;          // the density image is 1 / this of the render
extern int texture_sprite_quickballs;   // splatted texture; negative: the generated one
extern float QUICKBALLS_f, QUICKBALLS_a;  // intensity and alpha of each splat
extern unsigned char QUICKBALLS_DrawSilhouette, ENVIRONMENT_QUICKBALLS;
extern int DiffuseQuickBalls;

// Stores a ball; -1 when 65,536 are stored.
int quickballAdd(float x, float y, float z, float R);
// Empties the store, the volume and the shading constants back to their reset values.
void quickballReset();
// Empties the store with the given extra constant, keeping the volume.
void quickballResetAndMore(float value);
// The splat: 512 x 512 RGBA, white at the centre falling to black at distance 255 pixels.
void quickballSplat(unsigned char* rgba);
// Makes texture 1030 of the current container again when it is not there (a scene change
// emptied the container).
void UPDATE_QUICKBALLS();
