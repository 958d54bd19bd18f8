// Hand-over of scratch objects, placeholders and texture-material pairs into a model.
#include "io/add2basic3d.h"

#include "io/basic3d.h"
#include "mesh/facerecord.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The entry takes object and name; what it held before is released.
BASIC3D_Mesh* Place(BASIC3D* model, int key, const char* name, CObject3D* object) {
    BASIC3D_Mesh* m = model->MeshWithKey(key);
    if (m->object != object) DeleteSceneMesh(m->object);
    m->object = object;
    m->parent = 0;
    m->flags = 1;
    m->position.Init(0, 0, 0);
    m->rotation.SetEuler(0, 0, 0);
    m->scale.Init(1, 1, 1);
    object->Coo.Init(0, 0, 0);
    object->Rot.Init(0, 0, 0);
    std::free(m->name);
    m->name = BASIC3D_CopyText(name);
    return m;
}

BASIC3D_Mesh* PlaceTransformed(BASIC3D* model, int key, const char* name, CObject3D* copy, CMatrix M) {
    CMatrix R = M.Transform();
    copy->Apply(M, R);
    return Place(model, key, name, copy);
}

}  // namespace

BASIC3D_Mesh* ADD2BASIC3D(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform) {
    return PlaceTransformed(model, key, name, object->Duplicate2(), transform);
}

// What Duplicate2 makes of the object, with the object's own arrays (vertices, faces, keys, weight
// records) moved in instead of copied; the emptied object is released. cornersSet: the faces'
// corner pointers already point into the moved vertex array.
CObject3D* MovedCopy(CObject3D* s, bool cornersSet = false) {
    CObject3D* d = new CObject3D;
    CopyObjectName(d, s);
    const int nv = s->nVertices;
    if (s->nVertices > 0 && s->nFaces >= 0) {
        d->Vertices = s->Vertices;
        d->nVertices = s->nVertices;
        d->Faces = s->nFaces > 0 ? s->Faces : nullptr;
        d->nFaces = s->nFaces;
        d->Status = 0;
        s->Vertices = nullptr;
        if (s->nFaces > 0) s->Faces = nullptr;
        s->nVertices = s->nFaces = 0;
    }
    if (s->nKeys > 0) {
        d->nKeys = s->nKeys;
        for (int k = 0; k < s->nKeys && k < 1024; k++) {
            // A copy gives a missing key zeros.
            d->Keys[k] = s->Keys[k] ? s->Keys[k] : new float[(size_t)nv * 6]();
            s->Keys[k] = nullptr;
        }
    }
    d->KeyNames = CopyKeyNames(s);
    if (s->WeightRecords && d->nVertices > 0) {
        d->WeightRecords = s->WeightRecords;
        s->WeightRecords = nullptr;
    }
    if (!cornersSet) d->SetFaces();
    CopyCarriedSettings(d, s);
    s->Free();
    delete s;
    return d;
}

BASIC3D_Mesh* ADD2BASIC3DTAKE(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform,
                              bool cornersSet) {
    return PlaceTransformed(model, key, name, MovedCopy(object, cornersSet), transform);
}

BASIC3D_Mesh* ADD2BASIC3DPLACED(BASIC3D* model, int key, const char* name, CObject3D* object) {
    CObject3D* d = MovedCopy(object, true);
    d->Modified = 1;  // as the transform's pass leaves it
    return Place(model, key, name, d);
}

BASIC3D_Mesh* ADD2BASIC3DCOMPACT(BASIC3D* model, int key, const char* name, const std::vector<CVector>& positions,
                                 const std::vector<TriangleCorners>& triangles, const std::vector<float>& rgba,
                                 const std::vector<CVector2>& maps) {
    const size_t nv = positions.size(), nf = triangles.size();
    if (nv < 1 || nf < 1 || nv > 0x3fffffff || nf > 0x3fffffff) return nullptr;
    // Uncleared: TriangleNormals writes every one.
    const std::unique_ptr<CVector[]> faceNormal(new CVector[nf]), vertexNormal(new CVector[nv]);
    TriangleNormals(triangles.data(), (int)nf, positions.data(), (int)nv, faceNormal.get(), vertexNormal.get());
    CObject3D* o = new CObject3D;
    if (!o->InitUncleared((int)nv, (int)nf)) {
        delete o;
        return nullptr;
    }
    CMatrix id;
    id.Id();
    const bool colours = rgba.size() == 4 * nv, mapped = maps.size() == nv;
    // Each record is a cleared one copied, its fields then written where it stays: a record made
    // aside and copied whole is read back before its field stores have landed, a stall for each
    // of its pieces.
    CVertex blankVertex;
    std::memset(static_cast<void*>(&blankVertex), 0, sizeof blankVertex);
    blankVertex.Diffuse.Init(1, 1, 1, 1);
    // A large vertex array goes past the caches as the faces do.
    WriteVertexRecords(o->Vertices, nv, [&](CVertex& v, size_t i) {
        std::memcpy(static_cast<void*>(&v), &blankVertex, sizeof v);  // padding included
        v.Stok = vmulPoint(positions[i], id);
        v.Norm = vmulDir(vertexNormal[i], id);
        if (colours) v.Diffuse.Init(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
        if (mapped) v.Map = maps[i];
    });
    if (!mapped) {
        // Past the caches for a large array: its lines are then not read from memory only to be
        // overwritten whole.
        if (StreamsFaceRecords(o->Faces, nf)) {
            for (size_t j = 0; j < nf; j++)
                StreamFaceRecord(o->Faces[j], triangles[j].v0, triangles[j].v1, triangles[j].v2, o->Vertices,
                                 vmulDir(faceNormal[j], id), 0);
        } else {
            for (size_t j = 0; j < nf; j++)
                WriteFaceRecord(o->Faces[j], triangles[j].v0, triangles[j].v1, triangles[j].v2, o->Vertices,
                                vmulDir(faceNormal[j], id), 0);
        }
    } else {
        CFace blankFace;
        std::memset(static_cast<void*>(&blankFace), 0, sizeof blankFace);
        for (size_t j = 0; j < nf; j++) {
            CFace& f = o->Faces[j];
            std::memcpy(static_cast<void*>(&f), &blankFace, sizeof f);
            f.Init(triangles[j].v0, triangles[j].v1, triangles[j].v2);
            f.p0 = &o->Vertices[f.v0];
            f.p1 = &o->Vertices[f.v1];
            f.p2 = &o->Vertices[f.v2];
            f.Norm = vmulDir(faceNormal[j], id);
            f.mp0 = maps[(size_t)f.v0];
            f.mp1 = maps[(size_t)f.v1];
            f.mp2 = maps[(size_t)f.v2];
        }
    }
    FaceRecordsStreamed();  // the streamed records' stores before anything reads them
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return ADD2BASIC3DPLACED(model, key, name, o);
}

BASIC3D_Mesh* ADD2BASIC3DTAG(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform,
                             int tag) {
    CObject3D* copy = object->DuplicateSelected2(tag);
    if (!copy) return nullptr;
    return PlaceTransformed(model, key, name, copy, transform);
}

BASIC3D_Mesh* ADD2BASICVOID(BASIC3D* model, int key, const char* name, const char* text) {
    CObject3D* o = new CObject3D;
    o->KeyNames = BASIC3D_CopyText(text);
    return Place(model, key, name, o);
}

void ADD2BASIC3DMATERIAL(BASIC3D* model, int n, const char* textureName) {
    BASIC3D_MATERIAL* m = model->materials.InsertLast();
    m->id = n;
    m->textureIndex = n;
    BASIC3D_TEXTURE* t = model->textures.InsertLast();
    t->id = n;
    t->name = BASIC3D_CopyText(textureName);
    t->tiling[0] = t->tiling[1] = 8;
}
