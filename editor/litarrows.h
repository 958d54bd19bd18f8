// Solid lit arrows of the 3D view (directions on the animation paths, the axes at the selected
// object, the sculpting tool): the arrow mesh vbArrow (editor/init.h: 8 sides along +z, its tip at
// z = 1.5) scaled and turned from a toward b, lit by two white directional lights of their own
// (slots 666 along (1, 1, 1) and 667 along (-1, 1, -1)), coloured by the texture given (the solid
// colours 1090 to 1095). Only the direction from a to b counts; a and b 0.01 or less apart draw
// nothing. Every form leaves the identity world matrix, lighting off, the two lights off, the
// clockwise front-face winding, blending off and its own specular switch (group 15) behind.
// Main thread.
#pragma once

#include "core/vector.h"

// Builds the arrow mesh objArrow (CObject3D::Arrow 1.5, 0.025, 8 sides, white) and its buffer
// vbArrow, replacing earlier ones (the editor's initialisation; needs the render device).
void InitArrowMesh();
// Scale (0.5, 0.5, f / 2): 0.75 f long; specular on.
void DrawArrow(CVector a, CVector b, float f, int texture);
// Scale (thickness, thickness, length): 1.5 length long; specular on.
void DrawArrow(CVector a, CVector b, float thickness, float length, int texture);
// Scale (0.5, 0.5, f): 1.5 f long; specular off.
void DrawArrow2(CVector a, CVector b, float f, int texture);
// Three times as thick as DrawArrow2 (1.5, 1.5, f); specular off.
void DrawArrow2aa(CVector a, CVector b, float f, int texture);
