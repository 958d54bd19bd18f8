// 3DS import on lib3ds 1.3 (the version 1 interface: linked lists of materials, meshes and
// nodes). The file is read whole and lib3ds parses it from memory through the guard of
// io/lib3dsguard.h: its own file reader asks the stream's position for every chunk (a system call
// each), and damaged files make it hang, write past a face list or leak.
#include "io/read3ds.h"

#include "core/vector.h"
#include "image/dispatch.h"
#include "io/lib3dsguard.h"
#include "mesh/object3d.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

READ3DS_Material Materials[READ3DS_MATERIALS];
int nMaterials = 0;
CObject3D** READ3DS_Objects = nullptr;
int READ3DS_nObjects = 0;

namespace {

// A model is brought to this size when it is much smaller or larger.
constexpr float TARGET_RADIUS = 32.0f;
constexpr float SMALL_RADIUS = 4.0f;

// The world matrix of a mesh, reached from the mesh through its user pointer during a read.
struct WorldMatrix {
    Lib3dsMatrix m;
};

char* Copy(const char* s) {
    const size_t n = std::strlen(s);
    char* c = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(c, s, n + 1);
    return c;
}

Lib3dsFile* Load(const char* path) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes)) return nullptr;
    return Read3DSBytes(bytes.data(), bytes.size());
}

// lib3ds names are fixed buffers of 64 bytes: a damaged file may leave them unterminated.
void Terminated(char* name, size_t size) { name[size - 1] = 0; }

// The guard (io/lib3dsguard.h) refused files whose faces name points past the point list.
void FillObject(CObject3D& o, Lib3dsMesh* mesh, Lib3dsMatrix world, int number) {
    if (!o.Init((int)mesh->points, (int)mesh->faces)) return;
    std::snprintf(o.Name, sizeof o.Name, "Object n\xB0%d", number);
    for (int i = 0; i < o.nVertices; i++) {
        CVertex& v = o.Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        Lib3dsVector p;
        lib3ds_vector_transform(p, world, mesh->pointL[i].pos);
        v.Stok.Init(p[0], -p[2], p[1]);
        if ((Lib3dsDword)i < mesh->texels) v.Map.Init(mesh->texelL[i][0], mesh->texelL[i][1]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    for (int f = 0; f < o.nFaces; f++) {
        Lib3dsFace& src = mesh->faceL[f];
        const Lib3dsWord* p = src.points;
        CFace& d = o.Faces[f];
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        d.Init(p[0], p[2], p[1]);
        Terminated(src.material, sizeof src.material);
        d.nT = (short)GetMaterialNumber(src.material);
    }
    o.Coo.Init(0, 0, 0);
    o.Rot.Init(0, 0, 0);
    o.SetFaces();
    o.CalculateNormals(-1);
}

}  // namespace

int GetMaterialNumber(const char* name) {
    for (int i = 0; i < nMaterials; i++)
        if (std::strcmp(Materials[i].name, name) == 0) return i;
    return -1;
}

void Free3DS() {
    for (int i = 0; i < READ3DS_nObjects; i++)
        if (CObject3D* o = READ3DS_Objects[i]) {
            o->Free();
            delete o;
        }
    delete[] READ3DS_Objects;
    READ3DS_Objects = nullptr;
    READ3DS_nObjects = 0;
    for (int i = 0; i < nMaterials; i++) {
        std::free(Materials[i].name);
        std::free(Materials[i].texture);
    }
    std::memset(Materials, 0, sizeof Materials);
    nMaterials = 0;
}

void recurs3DS(Lib3dsNode* node, Lib3dsFile* file) {
    // Siblings before children, as the recursive walk goes.
    std::vector<Lib3dsNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        Lib3dsNode* n = stack.back();
        stack.pop_back();
        if (n->childs) stack.push_back(n->childs);
        if (n->next) stack.push_back(n->next);
        if (n->type != LIB3DS_OBJECT_NODE) continue;
        Lib3dsObjectData& data = n->data.object;
        Terminated(data.instance, sizeof data.instance);
        Terminated(n->name, sizeof n->name);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, data.instance[0] ? data.instance : n->name);
        if (!mesh || !mesh->points || !mesh->faces || !mesh->user.p) continue;
        Lib3dsMatrix& world = static_cast<WorldMatrix*>(mesh->user.p)->m;
        lib3ds_matrix_copy(world, n->matrix);
        lib3ds_matrix_translate_xyz(world, -data.pivot[0], -data.pivot[1], -data.pivot[2]);
        Lib3dsMatrix inverse;
        lib3ds_matrix_copy(inverse, mesh->matrix);
        // A singular mesh matrix has no inverse: the points are taken as the node places them.
        if (lib3ds_matrix_inv(inverse)) lib3ds_matrix_mult(world, inverse);
    }
}

bool Read3DS(const char* path) {
    Free3DS();
    Lib3dsFile* file = Load(path);
    if (!file) return false;

    for (Lib3dsMaterial* m = file->materials; m; m = m->next) {
        Terminated(m->name, sizeof m->name);
        Terminated(m->texture1_map.name, sizeof m->texture1_map.name);
        if (!m->texture1_map.name[0]) continue;
        if (nMaterials >= READ3DS_MATERIALS) continue;  // past the records: untextured faces
        Materials[nMaterials].name = Copy(m->name);
        Materials[nMaterials].texture = Copy(m->texture1_map.name);
        nMaterials++;
    }

    std::vector<Lib3dsMesh*> meshes;
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) meshes.push_back(m);
    std::vector<WorldMatrix> world(meshes.size());
    for (size_t i = 0; i < meshes.size(); i++) {
        lib3ds_matrix_identity(world[i].m);
        meshes[i]->user.p = &world[i];
        Terminated(meshes[i]->name, sizeof meshes[i]->name);
    }
    lib3ds_file_eval(file, 0);
    recurs3DS(file->nodes, file);

    READ3DS_nObjects = (int)meshes.size();
    READ3DS_Objects = new CObject3D*[meshes.size() ? meshes.size() : 1]();
    for (size_t i = 0; i < meshes.size(); i++) {
        meshes[i]->user.p = nullptr;
        READ3DS_Objects[i] = new CObject3D;
        FillObject(*READ3DS_Objects[i], meshes[i], world[i].m, (int)i);
    }

    // The size of the model, b the farthest vertex from the origin (a model all at the origin,
    // or with no number at all, is left as it is).
    float b = 0.0f;
    for (int i = 0; i < READ3DS_nObjects; i++)
        for (int v = 0; v < READ3DS_Objects[i]->nVertices; v++) {
            const float d = READ3DS_Objects[i]->Vertices[v].Stok.Norme();
            if (d > b) b = d;
        }
    if (b > 0.0f && std::isfinite(b) && (b < SMALL_RADIUS || b > TARGET_RADIUS)) {
        const float s = TARGET_RADIUS / b;
        for (int i = 0; i < READ3DS_nObjects; i++)
            for (int v = 0; v < READ3DS_Objects[i]->nVertices; v++) {
                CVector& p = READ3DS_Objects[i]->Vertices[v].Stok;
                p.Init(p.x * s, p.y * s, p.z * s);
            }
    }
    lib3ds_file_free(file);
    return true;
}
