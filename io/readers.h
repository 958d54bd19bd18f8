// The model readers the import front end calls by extension, with the results it looks at.
#pragma once

#include <atomic>

class BASIC3D;
class CObject3D;

// Volumes (ERL, io/erl.cpp): a new object, null when the file does not open, is cut short or
// gives a resolution outside 2 to 512.
CObject3D* LOAD_ERL(const char* path);
// MD2 and MD3: a new object with every frame as a morph key and the frame names in its key-name
// block; null on failure. MD2_GetPos poses the object at a frame by name.
CObject3D* MD2_Load(const char* path, float scale);
CObject3D* MD3_Load(const char* path, float scale);
void MD2_GetPos(CObject3D* object, const char* frame);

// Readers whose failures the front end does not look at.
void X_Load(const char* path, BASIC3D* model);
void OBJ_Load(const char* path, BASIC3D* model);
void XYZUV_Load(const char* path, BASIC3D* model);
void ZOR_Load(const char* path, BASIC3D* model);
void ZOR_LoadVO(const char* path, BASIC3D* model);
void ASC_Load(const char* path, BASIC3D* model);
void GLTF_Load(const char* path, BASIC3D* model);
// On a processor with AVX-512 the glTF reader copies its large vertex records past the caches by
// 64-byte stores (true, the default); false takes the 16-byte stores of the other processors. The
// records do not depend on it.
extern std::atomic<bool> GLTF_WIDE_STORES;
void BLENDER_Load(const char* path, BASIC3D* model);
// 0 fine; 1 multiple roots, 2 more than 128 nodes, 3 both (shown, the import goes on); 4 no mesh.
int FBX_Load(const char* path, BASIC3D* model);

// Camera XML: false when the file is not a camera file.
bool LOAD_XML_CAMERA(const char* path, BASIC3D* model);
// Non-zero: the file is in the wrong format.
int LOAD_XML(const char* path, BASIC3D* model);
int LOAD_DAE(const char* path, BASIC3D* model);
// Non-zero: the file is invalid (PCB: it does not open or inflate, or a record runs past the
// data; nothing is added then).
int LOAD_PCB(const char* path, BASIC3D* model);
int LOAD_OGRE(const char* path, BASIC3D* model);
int LOAD_PLY(const char* path, BASIC3D* model);
// OFF (with corner colours and normals) and STL (ASCII or binary) meshes (io/readoffstl.cpp): one
// mesh; 1 when the file does not open, is not of the format, or a count or index does not fit.
int LOAD_OFF(const char* path, BASIC3D* model);
int LOAD_STL(const char* path, BASIC3D* model);
// Binary splats (io/readsplat.cpp): "Gaussian Quick Splats", 32 bytes a splat; 1 when the file
// does not open or holds no whole record. SFM camera files: one textured marker per view (4,096 at most) at its pose; 1
// when views come without a positive sensor width, height and focal length.
int LOAD_SPLAT(const char* path, BASIC3D* model);
int LOAD_SFM(const char* path, BASIC3D* model);
