// Baking of a procedural texture formula into a new atlas texture and height map over one mesh:
// the faces are grouped by direction, each group rendered seen along its mean normal with the
// formula run once per covered texel, the group images packed into one slot (colour) and its bump
// slot (heights), and the mapping moved into the atlas. Main thread; the new slot reaches the
// render device through the deferred upload globals.
#pragma once

#include "render/softrenderer.h"

class CObject3D;
class Procedural;

// The rasteriser with a height plane beside its target: one byte per pixel (width x height,
// row-major), owned by the caller.
class CSoftwareRendererPr : public CSoftwareRenderer {
public:
    unsigned char* bump = nullptr;

    // One triangle: screen positions s (x, y in pixels, z depth), the points p and mappings m
    // handed to the formula. Triangles turned away (clockwise on screen) draw nothing.
    void PrimitiveProceduralMapping(CVector& s0, CVector& s1, CVector& s2, CVector& p0, CVector& p1, CVector& p2,
                                    CVector2& m0, CVector2& m1, CVector2& m2, Procedural& formula);
    // Pixels xa <= x < xb of row y, perspective-correct from the left (a) to the right (b) values;
    // a pixel nearer than the one stored takes the formula's colour and height.
    void ProceduralFill(int y, int xa, int xb, float za, float zb, CVector& pa, CVector& pb, CVector2& ma,
                        CVector2& mb, Procedural& formula);
};

// Texture size of the procedural dialog (512, 1024, 2048 or 4096), 2048 at start.
extern int gen3dsize;

// Compiles the formula and bakes it over the object (welded and optimised first), whose faces
// then all use the new slot. "Script is incorrect." for a formula that does not compile, and a
// message when no slot is free: the object is unchanged then.
void ProcessTextureProcedural(CObject3D* object, char* formula, int size);
// The baking itself with a compiled formula: the slot that holds the atlas, or -1 (with a
// message, nothing changed) when every slot is in use or nothing could be baked.
int GenerateTextureFromVerticesProceduralColor(CObject3D* object, Procedural& formula, int size);
