// Hand-over of scratch objects, placeholders and texture-material pairs into a model.
#include "io/add2basic3d.h"

#include "io/basic3d.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>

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
