// The scripts' 3D text: a string extruded with a font file of the fonts folder by the 3D font
// manager (gui/font3d.h), scaled and textured, kept as the one 3D text mesh that drawAddedDraw
// draws (objects -777, its edges -778 and -779) or added to the scene as a new added object.
// Main thread.
#pragma once

#include <cstdint>

class CFont3DManager;
class CVertexBuffer;
class Variable;

extern CFont3DManager gen3d;
extern uint8_t gen3dloaded;
extern char namefontactual[1300];
extern CVertexBuffer* VB_3DTEXT;
extern CVertexBuffer* VB_3DTEXTEDGES;

int script_draw_3dtext_setfont(Variable* a);
int script_draw_3dtext(Variable* a);
int script_draw_3dtext_added(Variable* a);
