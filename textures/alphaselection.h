// The texel under a point of a face, for the selection tools that see through nearly transparent
// texels. Main thread (reads the scene's texture slots).
#pragma once

#include "core/vector.h"
#include "textures/alphatests.h"

class CObject3D;

// The alpha (0 to 255) of the texel under point (on face `face` of object, world positions
// current): the point's barycentric weights on the face's world corners give its mapping
// coordinates, wrapped into [0, 1) (fractional part), and the texel of the scene's texture slot of the face's
// texture number. 255 (opaque) for a slot without pixels, a texture number outside the slots,
// a face index outside the object, or a face without area.
int AlphaTextureSelectionFace(CObject3D* object, int face, CVector& point);
