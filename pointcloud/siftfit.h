// Fits of textured scans by their textures: keypoints of the two textures are matched, each
// matched texel becomes a 3-D point on its mesh through the mapping coordinates, and the moving
// object is carried onto the fixed one (a mean translation, a checked translation, or a rigid
// fit of the point pairs). Only the moving object's position (and, for FitSiftTF, its rotation)
// changes. The fits run on the caller's thread and keep nothing between calls.
#pragma once

#include "core/maths.h"

#include <cstdint>

class CObject3D;

// The RGBA texels (4 bytes a texel, red first, row-major) of a texture slot.
struct PointCloudTexture {
    const unsigned char* pixels;
    int32_t width;
    int32_t height;
};

// The texture lookup of the fits: fills *texture for scene texture slot `slot` (a face's
// texture number) and returns true, or false when the slot holds no picture. Set by whoever owns
// the textures (the scene's slots; tests bind pictures); null means no texture at all. An
// object's texture is the slot of its first face; an object without one has no keypoints.
extern bool (*POINTCLOUD_TEXTURE_LOOKUP)(int slot, PointCloudTexture* texture);

// The 3-D point (world positions, as CObject3D::Calculate left them) of the object's surface at
// mapping coordinates (u, v): the face whose mapping centroid is nearest, interpolated
// barycentrically; false when (u, v) lies outside that face's mapping triangle or the triangle
// has no area.
bool PointFromTexture(CObject3D* object, float u, float v, CVector& point);
// The same among the faces whose mapping box holds (u, v) strictly, with the interpolated world
// normal.
bool PointNormFromTexture(CObject3D* object, float u, float v, CVector& point, CVector& normal);

// Moves `moving` by the mean offset of its matched points to the fixed object's.
void FitSift(CObject3D* moving, CObject3D* fixed);
// The mean offset without moving anything: true when there is one and the matched keypoints
// cover more than a quarter of each texture; else false and (0, 0, 0).
bool FitSift(CObject3D* moving, CObject3D* fixed, CVector& offset);
// Four passes of a rigid point-to-point fit of the matched pairs, applied to the moving
// object's position and rotation.
void FitSiftTF(CObject3D* moving, CObject3D* fixed);
// Moves objects[index] by its accepted offsets against every other object of the list whose
// world box overlaps its own, damped: position += sum / (accepted + 1).
void FitSiftSel(CObject3D** objects, int count, int index);
// FitSiftSel for every object whose selected flag is set, in index order.
void FitSiftSelection(CObject3D** objects, int count, const int* selected);
// Fits each selected object onto the selected object before it (in index order): mode 0 by the
// ICP fits of whole objects, ICP_FIT (variant 0) or the translation ICP_FIT2 (variant non-zero);
// mode 1 by FitSift (variant 0) or FitSiftTF (variant non-zero); other modes do nothing.
// Returns 1.
int ApplyFitPointCloudMisc(CObject3D** objects, int count, const int* selected, int mode, int variant);
