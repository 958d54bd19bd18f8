// 3D Studio (3DS) files through lib3ds 1.3: the meshes and textured materials of a file, left in
// two global arrays that the import front end turns into the intermediate model.
//
// Conversion: each mesh's points go through its world matrix (the node that instances it, at
// frame 0: node matrix, minus the pivot, times the inverse of the mesh matrix; the identity when
// no node names the mesh), then a file point (x, y, z) becomes (x, -z, y) and each face (a, b, c)
// becomes (a, c, b). A model whose farthest vertex lies below 4 or beyond 32 from the origin is
// scaled so that it lies at 32.
#pragma once

class CObject3D;
struct Lib3dsFile;
struct Lib3dsNode;

constexpr int READ3DS_MATERIALS = 512;  // textured materials kept; the others are ignored

// A material with a texture map: its name and the map's file name (malloc, owned here).
struct READ3DS_Material {
    char* name;
    char* texture;
};

extern READ3DS_Material Materials[READ3DS_MATERIALS];
extern int nMaterials;
// One object per lib3ds mesh, in file order (the array new[], the objects new; owned here until
// a caller takes an object and clears its entry).
extern CObject3D** READ3DS_Objects;
extern int READ3DS_nObjects;

// Reads the file into the arrays (the previous call's are released first); false, with empty
// arrays, when lib3ds cannot read it. The file is read whole and lib3ds parses it from memory.
bool Read3DS(const char* path);
// Releases the arrays and sets both counts to 0.
void Free3DS();
// Index of the first material record of that name, -1 when none.
int GetMaterialNumber(const char* name);
// The node walk: every object node's mesh gets its world matrix (explicit stack: the file decides
// the depth).
void recurs3DS(Lib3dsNode* node, Lib3dsFile* file);
