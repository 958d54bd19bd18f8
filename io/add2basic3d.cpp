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

BASIC3D_Mesh* ADD2BASIC3DTAKE(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform) {
    object->Status = 0;  // as a copy starts
    return PlaceTransformed(model, key, name, object, transform);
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
