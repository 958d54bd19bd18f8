// What the stages of the import share.
#pragma once

class BASIC3D;
class CObject3D;

// The largest per-frame key count among the selected meshes of the model. When it is 1 or more,
// the keyframe record is sized for frames 0 to count - 1 and the animation panel's frame
// controls are refreshed.
int ImportFrameCount(BASIC3D& model);

// Cleans and destroys the temporary scene a scene-file reader left (TemporaryZORImport).
void DropTemporaryScene();

// Negates the y and z of every morph-key position of the object (not the normals): the keys of
// readers that leave them in the file's axes.
void NegateKeysYZ(CObject3D* o);
