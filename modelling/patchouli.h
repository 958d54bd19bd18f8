// Patch projection: a reference object rendered from above on the processor into a patch image
// (colour and depth per pixel), then pressed onto a target through a flat patch plane that the
// interactive replicate tool places: the patch's colours into the target's textures, its heights
// into the target's vertices along their normals. Main thread.
#pragma once

#include "render/softrenderer.h"

class CObject3D;

// The patch image: one W x H surface of colours (0xAARRGGBB, 0 where the reference drew nothing)
// and depths (1 the reference's top, 2 its bottom, 100 empty).
extern CSoftwareRenderer patchouli;
extern CObject3D* __patchouli;               // the reference last rendered (not owned)
extern int __patchouli_w, __patchouli_h;     // the size last rendered, -1 at start
extern CObject3D* __patchouli_obj;           // the patch plane (owned); null without a patch
extern float __patchouli_dy;                 // the reference's height

// A flat rectangle "OBJ" of width along x and depth along z centred on the origin at y = 0, mapped
// (0, 0) at (-x, -z) to (1, 1) at (+x, +z), two faces, normals and radius computed.
CObject3D* PlaneForPatchouli(float width, float depth);
// The reference rendered from above into patchouli at W x H, and a patch plane of its horizontal
// size made, unless reference, W and H are those of the last call. A reference without horizontal
// extent (or without vertices) gives no patch, with a message.
void PatchouliTexture(CObject3D* reference, int W, int H);
// The patch pressed onto target through __patchouli_obj (scaled by RADIUS_IMPOSTORS_PATCHSILLY,
// turned and placed by its rotation and position): flags bit 2 (value 2) the texture pass, which
// writes the patch's colours into the texels of the target's faces turned towards the patch (dot
// of normals above 0.1) and marks their slots (bump maps with TAG_BUMP_TEXTURE 1); bit 1 (value
// 1) the height pass, which moves each vertex under a covered pixel by -(2 - depth) x
// __patchouli_dy along its normal, once. One undo record: 111999 with the texture pass, else
// 616616. Without a patch nothing changes, with a message.
void Patchouli(CObject3D* target, int flags);
