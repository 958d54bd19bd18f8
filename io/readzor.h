// Scene files read as models (ZOR_Load and ZOR_LoadVO, io/readers.h): the file goes into a
// temporary scene of its own (TemporaryZORImport, marked with ImportMode so that the loader
// leaves the edited scene's keyframes alone), whose objects become meshes of the model. The
// temporary scene lives until the next import: the meshes share its texture slots by number.
#pragma once

class BASIC3D;
class ZOR;

// The objects of a loaded scene as meshes: world objects under keys 0.. ("%s_T%d" with a bone
// tree, which moves to the mesh; "%s_M%d" with morph keys; "%s_%d"), then the added objects
// (status 2, their second mesh copied). With objectNames the meshes are named after their
// objects alone and no texture is registered; otherwise every texture slot in use becomes the
// texture and material of its number. Names keep their letters, digits, '-' and '_' within their
// first 64 characters.
void ZOR_AddSceneMeshes(ZOR* scene, BASIC3D* model, bool objectNames);
