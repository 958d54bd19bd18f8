// The fog settings, apart from the rest of the script variables so that the editor's view reads
// them without the names of the whole variable section.
#pragma once

// The fog that the scripts' fog built-ins set and the editor's view draws: on (FOG_set: 1 the
// background layer and the layers, 2 the background layer alone, 3 the states only) and the count
// of layers between the nearest and farthest distance; the fog texture, its colour in percent
// (100 each at start) and its opacity (1 at start; each layer is drawn at 0.15 of it).
extern int FOG_set, BROUILLARD_NB;
extern float FOG_zfar1, FOG_zfar2;
extern int FOG_nt;
extern int R_FOG, G_FOG, B_FOG;
extern float FOG_alpha;
