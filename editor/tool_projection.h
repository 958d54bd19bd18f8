// Surface information carried from a source object onto a target object along short segments
// through the target's points, along each source face's normal (500 units either side):
// ProjectMapping gives the chosen target vertices the mapping of the nearest source hit (command
// 276), PasteTexture3d the target's texels the source texture's colour there (command 271). A
// target face and a source face pair only when their world normals' dot product exceeds 0.05 in
// magnitude. Main thread.
#pragma once

class CObject3D;

// The target's chosen faces (tags: 1 for the faces of its face set, all of them without one)
// take, vertex by vertex, the mapping of the nearest hit on a source face; a vertex no segment
// meets keeps its mapping. The target is marked for its rebuild.
void ProjectMapping(CObject3D* target, CObject3D* source);
// Every texel under each target face (four steps past its mapping triangle's edges, clamped to
// the slot) takes the red, green and blue of the source texel at the hit (alpha kept); faces
// whose slot (target's or source's) holds no pixels are skipped, source texels clamped to the
// image. The changed slots are flagged (their bump maps with TAG_BUMP_TEXTURE) and lose their
// encoded copies, so a save keeps the result. False (nothing done) without both objects.
bool PasteTexture3d(CObject3D* target, CObject3D* source);
