// Textures baked from a reference by planar face groups: the target's faces are split into
// nearly planar groups (TagCloseToCloseFacesN, 0.985), each group is looked at orthographically
// and the textured reference software-rendered into an image covering exactly the group, and the
// images are packed into one atlas in a new slot of the edited scene that every target face then
// uses. It serves remeshed or simplified objects, impostor cards standing for their object, and
// layered (sprite-stack) objects. Runs on its caller's thread; one bake at a time (texcoo and the
// slots are shared). The new slot reaches the render device through UploadTextureDeferred.
#pragma once

class CObject3D;

// Each group seen along its mean normal; images of resolution x extent^1.17 texels (extent: the
// group's side over the target's box diagonal; at most 2048). While the left Shift key is held
// (TabKeys[329], read once) also copies the reference's vertex labels onto the target and gives
// every target vertex the colour (1, 0, 0, 0). Returns the new slot; -1, with the target
// unchanged, when no slot is free, and -1 when every group is degenerate (no image, no slot).
// Reference faces whose texture number names no slot with pixels are not drawn.
// (Set as the texture tools' hook GenerateTextureFromVerticesColorRefTotal by PointCloudHooks.)
int GenerateTextureFromVerticesColorRefTotalBake(CObject3D* target, CObject3D* reference, int resolution);
// For a target of horizontal layers: groups seen from above (world x-z, world positions of both
// objects), only the reference faces crossing a group's middle height drawn, within 16 layer
// thicknesses of it, in four passes shifted along their horizontal normals and with both windings.
// With withNormals also a second atlas of the reference's normals as colours in the next free
// slot. Returns the normal atlas's slot with withNormals, else the colour atlas's (which every
// target face uses); -1 for layers under 1, too few free slots, or no image. (Set as the texture
// tools' hook GenerateTextureFromStackColorRefTotal by PointCloudHooks.)
int GenerateTextureFromStackColorRefTotalBake(CObject3D* target, CObject3D* reference, int resolution, int layers,
                                          int withNormals);
