// The fog, glow and shadow settings that scripts set and the editor's frame reads, apart from the
// rest of the script variables so that the editor's view reads them without the names of the
// whole variable section.
#pragma once

#include "core/matrix.h"

// The fog that the scripts' fog built-ins set and the editor's view draws: on (FOG_set: 1 the
// background layer and the layers, 2 the background layer alone, 3 the states only) and the count
// of layers between the nearest and farthest distance; the fog texture, its colour in percent
// (100 each at start) and its opacity (1 at start; each layer is drawn at 0.15 of it). The
// distances start at 0 and 50 and the count at 20.
extern int FOG_set, BROUILLARD_NB;
extern float FOG_zfar1, FOG_zfar2;
extern int FOG_nt;
extern int R_FOG, G_FOG, B_FOG;
extern float FOG_alpha;

// The frame's automatic glow: its amount (negative: the scene's own, 0 none) and blur iterations
// (negative: the highlight level), -1 each at program and script start; the weight of each blur
// iteration (0.1) and the divisor of its step (48).
extern int MEGA_GLOW, MEGA_GLOW_FOCUS;
extern float GLOW_PARAM_VALUE_MISC_K, GLOW_PARAM_VALUE_MISC;
// Shadows in the glow pass (0 at script start), the renderer's soft-shadow level of the glow pass
// (0 off), and the texture-number offset of the glow pass's draws (0 or 2048: every texture then
// replaced by its glow texture).
extern unsigned char SHADOWS_GLOW_ACTIVATED;
extern int SHADOWS_GLOW;
extern int TEXTURESHIFT;
// Reduced-resolution shadow passes; the shadow volumes' length a new scene starts with (15, 25 at
// each script start).
extern int LOWRENDERBOOL;
extern float SHADOW_LENGTH_VALUE;
// The world matrix of the environment sky box and of the background panorama; the sky box's
// buffer (made and freed by the editor's start and end; null without).
class CVertexBuffer;
extern CMatrix Mobj;
extern CVertexBuffer* vbEnv;
