// Small overlays and buffers of the 3D view's gizmos: the view-offset marker and the rotation
// rings drawn by the frame function after the view, the shared two-ring circle buffer, and the
// texture marks the spray undo leaves. Main thread.
#pragma once

class CVertexBuffer;

// The circle gizmo buffer: 64 vertices, positions and colours, and its faces (GenereCercles,
// editor/hoveroutline.h, builds it on the view's first frame).
extern CVertexBuffer* Cercle2;
// Rewrites Cercle2's vertices (nothing before it is built): 0 to 31 a ring of radius r1 in the
// local xy plane, colour 1; 32 to 63 the same with r2 and colour 2 (points pi/16 apart, the first
// on +x).
void PatchVB_cercle2(float r1, float r2, float red1, float green1, float blue1, float alpha1, float red2,
                     float green2, float blue2, float alpha2);

// The painting tools paint the bump maps (1) rather than the textures.
extern int TAG_BUMP_TEXTURE;
// Marks texture slot n (its bump map with TAG_BUMP_TEXTURE) for upload; returns n. Slots outside
// 0 to 447 are not marked.
int AddNT(int n);

// The axis cross at the current object's position plus Decalage, when the offset is longer than 1.
void DrawDecalage();
// Three rings about the current object's turned axes, centred on it or on its bone tree's
// selected pivot.
void DrawRotation();
