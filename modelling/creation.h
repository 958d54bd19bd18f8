// The primitives of the creation commands, built from the accepted generation parameters, with
// the optional bevel, and the tag and texture clean-ups every new object receives.
#pragma once

class CObject3D;

// Name given to new objects ("OBJ" at start; the name dialog replaces it).
extern char ObjectBaseName[128];

// Clears each vertex's tag and selection value and each face's tag, selection mark and flag byte.
void ResetRefTag(CObject3D* o);
// Texture numbers 0..447 naming a scene texture slot that is not in use become 0 (both numbers of
// every face); other values are left. Returns o.
CObject3D* VerifTextures(CObject3D* o);
// The new object of primitive creation command id (cube 40069, cylinder 40070, tunnel 40071,
// stairs 40072 and 40073, sphere 40074, prism 40170, grid 40203, arc 40212, sphere of triangles
// 342, torus 592, half pipe 593, cone 626, environment sphere 15110, disk 16616, dome 16708) from
// PGActif's sizes, bevelled when PGEdit's style is 1 and the primitive bevels; rotation zero,
// kind as the command sets it, named after ObjectBaseName, tags reset. Null for other ids.
CObject3D* CreatePrimitiveObject(int id);
