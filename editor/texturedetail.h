// Texture detail levels of added objects: an added object whose attribute text asks for
// "TEXTURE COMPRESSED" or "BUMP COMPRESSED" has each of its textures (bump maps) larger than
// 1024 in both directions kept on the render device as a 512 x 512 reduced copy; while it is
// the current or the previous object in added mode its slots show at full resolution. The
// copies follow replaced pixels. Main thread (device uploads).
#pragma once

class CObject3D;

// Slots used by the faces of the objects in question; the current and previous objects of the
// last switch (-1 none).
extern int textures_tags[448];
extern int dyn_selectedwo, dyn_ancienwo;

// Added object n's text applied to the slots its faces use (the attribute text's step).
void ProcessCompressTexturesEditor(int n);
// Once a frame: copies remade for replaced pixels and uploaded again, then in added mode the
// switch of resolution when the current object changed.
void DynamicallyTexturesDetails();
// textures_tags set for every texture 0 to 447 of the object's faces; returns the object.
CObject3D* TagTextures(CObject3D* o);
// The switch forgotten and the re-upload marks cleared.
void ResetDyn();
