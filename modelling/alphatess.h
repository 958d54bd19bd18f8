// Texture-driven tessellation and mapping fixes: selected faces cut finely with the pieces over
// transparent texels thrown away (a textured cut-out becomes geometry), tessellation with the
// mapping shifted per face, mapping squeezed into the opaque part of each texture, and the move of
// per-corner mapping onto split vertices.
//
// Texels are read from the edited scene's texture slots. A face whose texture number lies
// outside the slots, or whose slot holds no pixels, counts as opaque.
#pragma once

class CObject3D;

// Cut results are built by a CGenerator of this capacity; a result that would not fit is
// refused (message, null) rather than cut short.
constexpr int ALPHATESS_MAX_VERTICES = 150000;
constexpr int ALPHATESS_MAX_FACES = 50000;
// Alpha below this counts as transparent.
constexpr int ALPHATESS_OPAQUE = 16;

// The selected faces (second tag set) tessellated 3 times (AlphaTess) or 4 times (AlphaTess2);
// the pieces whose three corners and centre all sample a transparent texel go. A new object
// with the source's position, rotation and mode, or null (with a message) when no face is
// selected or the result would pass the capacity above. With every face selected, or every
// piece transparent, the tessellated object with its marks (tag 1 transparent, 2 kept, 0 not
// selected). Faces with two corners alike or in one line are left out of a rebuilt result. The
// source's face tags take the selection marks.
CObject3D* AlphaTess(CObject3D* source);
CObject3D* AlphaTess2(CObject3D* source);

// Tessellated three times to edges of at most 2 units, then rebuilt face by face with the
// mapping shifted by the integer part of its smallest u and v plus 1. Null (with a message)
// when the tessellation passes the capacity above.
CObject3D* mappingcoo_tesselate(CObject3D* source);

// Every used vertex's mapping squeezed into the rectangle of its texture that holds pixels of
// non-zero alpha, widened by 1.5 texels and clamped to [0, 1]; the vertex tag keeps the texture
// number of the last face using it.
void AdaptToClamp(CObject3D* object);

// A new object whose vertices carry the faces' corner mapping, split where two faces give one
// vertex mappings further apart than SMALLF; selection marks and tags 0, corner pairs cleared.
CObject3D* ConvertMptoUV(CObject3D* source);
