// Scene scaling, spreading the selection and NaN transform repair.
#include "scene/scaling.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

void (*SCENE_APPLY_SCALING_TREE)(CObject3D* object, CTree* tree, CVector s) = nullptr;
int (*SCENE_CLEAN_NAN)(CObject3D* object) = nullptr;
CVector* (*VEGETAL_POSITION)(CVegetal* plant) = nullptr;
void (*VEGETAL_REGENERATE)(ZOR* scene, int p, float sizeFactor, CVector s) = nullptr;

namespace {

[[noreturn]] void Missing(const char* what) {
    fprintf(stderr, "scene: %s is needed but its library is not linked\n", what);
    abort();
}

void Mul(CVector& v, const CVector& s) {
    v.x *= s.x;
    v.y *= s.y;
    v.z *= s.z;
}

void ScaleVertices(CObject3D* o, const CVector& s) {
    for (int v = 0; v < o->nVertices; v++) Mul(o->Vertices[v].Stok, s);
}

// The plain rescale of a mesh and its placement.
void ScaleObject(CObject3D* o, const CVector& s) {
    o->Modified = 1;
    ScaleVertices(o, s);
    Mul(o->Coo, s);
    o->Calculate();
    o->Radius = o->CalculateRadius();
}

void ScaleKeyframes(ZOR& z, const CVector& s, float m, bool animatedOnly) {
    anim_class* a = z.AnimContainer;
    if (!a || a->frame < (animatedOnly ? 1 : 0)) return;
    const int n = a->frame;
    if (n > 0) {
        for (int f = 0; f <= n; f++) {
            if (a->cameraKeys) Mul(a->cameraKeys[f], s);
            if (a->targetKeys) Mul(a->targetKeys[f], s);
            if (a->decalKeys) Mul(a->decalKeys[f], s);
            if (a->zoomKeys) a->zoomKeys[f] *= m;
        }
        for (int o = 0; o < ANIM_SLOTS; o++)
            for (int f = 0; f <= n; f++) {
                if (a->positionKeys[o]) Mul(a->positionKeys[o][f], s);
                if (a->positionAddedKeys[o]) Mul(a->positionAddedKeys[o][f], s);
            }
    }
    a->startZoom *= m;
    Mul(a->startCamera, s);
    Mul(a->startTarget, s);
    Mul(a->startDecal, s);
    for (int i = 0; i < z.NbWorldObjects && i < ANIM_SLOTS; i++) Mul(a->startPosition[i], s);
    for (int i = 0; i < z.NbAddedObjects && i < ANIM_SLOTS; i++) Mul(a->startPositionAdded[i], s);
}

// The object scaled in the scene's axes: its placement baked (positions, vertex and face normals,
// morph keys), the positions scaled, the average vertex made its position (rotation 0); its world
// positions and normals and its radius set as Calculate and CalculateRadius set them. Two passes
// over the vertices: the bake and scale with the sum, then the re-centring with the world values.
void ScaleInSceneAxes(CObject3D* o, const CVector& s) {
    o->Modified = 1;
    if (_is_nan(o->Coo.x) || _is_nan(o->Coo.y) || _is_nan(o->Coo.z)) {
        // Set leaves a placement that is not a number alone: the plain rescale then.
        ScaleObject(o, s);
        return;
    }
    if (o->nKeys > 0) {
        // The morph keys baked by Set; the pass below then has nothing left to turn.
        o->Set();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
    }
    const bool turned = o->Rot.x != 0 || o->Rot.y != 0 || o->Rot.z != 0;
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    CMatrix M = R;
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    double sx = 0, sy = 0, sz = 0;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        CVector p = vmulPoint(x.Stok, M);
        Mul(p, s);
        x.Stok = p;
        x.Norm = vmulDir(x.Norm, R);
        sx += p.x, sy += p.y, sz += p.z;
    }
    if (o->nKeys > 0)
        for (int k = 0; k < o->nKeys && k < 1024; k++)
            if (float* key = o->Keys[k])
                for (int v = 0; v < o->nVertices; v++) {
                    float* r = key + 6 * (size_t)v;
                    r[0] *= s.x, r[1] *= s.y, r[2] *= s.z;
                }
    CVector c;
    c.Init(0, 0, 0);
    if (o->nVertices > 0) c.Init((float)(sx / o->nVertices), (float)(sy / o->nVertices), (float)(sz / o->nVertices));
    float r2 = 0;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Calc = x.Stok;
        x.NormCalc = x.Norm;
        x.Stok = vsub(x.Stok, c);
        const float d = vdot(x.Stok, x.Stok);
        if (d > r2) r2 = d;
    }
    for (int k = 0; k < o->nKeys && k < 1024; k++)
        if (float* key = o->Keys[k])
            for (int v = 0; v < o->nVertices; v++) {
                float* r = key + 6 * (size_t)v;
                r[0] -= c.x, r[1] -= c.y, r[2] -= c.z;
            }
    // The face normals of a turned object turn with it; an unturned one's are already in the
    // scene's axes (and its faces, larger than its vertices, are not read).
    if (turned)
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            F.Norm = vmulDir(F.Norm, R);
            F.NormCalc = F.Norm;
        }
    o->Coo = c;
    o->Rot.Init(0, 0, 0);
    o->Radius = sqrtf(r2);
}

void ScaleWorld(ZOR& z, const CVector& s, bool sceneAxes) {
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        if (sceneAxes && !(z.WorldTrees && z.WorldTrees[i]) && !(z.NbNodes && z.NbNodes[i] > 0)) {
            ScaleInSceneAxes(o, s);
            continue;
        }
        if (z.WorldTrees[i]) {
            if (!SCENE_APPLY_SCALING_TREE) Missing("the scaling of a bone tree (ApplyScalingTree)");
            SCENE_APPLY_SCALING_TREE(o, z.WorldTrees[i], s);
            o->Modified = 1;
            Mul(o->Coo, s);
            o->Calculate();
            o->Radius = o->CalculateRadius();
            continue;
        }
        ScaleObject(o, s);
        const int nodes = z.NbNodes[i] < 1024 ? z.NbNodes[i] : 1024;
        for (int k = 0; k < nodes; k++) {
            CNode* node = z.Nodes[i][k];
            if (!node) continue;
            Mul(node->Pivot, s);
            for (CVector& t : node->KeyTranslation) Mul(t, s);
        }
    }
}

void ScaleAdded(ZOR& z, const CVector& s, int keepAddedMeshes) {
    const int n = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
    if (keepAddedMeshes) {
        for (int i = 0; i < n; i++)
            if (z.AddedObjects[i]) Mul(z.AddedObjects[i]->Coo, s);
        return;
    }
    for (int i = 0; i < n; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Rare->ImpostorMark = 0;
    for (int i = 0; i < n; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (o && o->ImpostorIndex >= 0 && o->ImpostorIndex < n && o->ImpostorIndex != i &&
            z.AddedObjects[o->ImpostorIndex])
            z.AddedObjects[o->ImpostorIndex]->Rare->ImpostorMark = 1;
    }
    // A level-of-detail mesh is not owned by its object: one shared by several is scaled once.
    std::set<CObject3D*> lods;
    for (int i = 0; i < n; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        if (strcmp(o->Name, "TAG") == 0 || o->ImpostorIndex >= 0) {
            Mul(o->Coo, s);
        } else if (o->Rare->ImpostorMark) {
            // Placeholders keep their own rotation: the source's is baked into its mesh.
            CVector p = o->Coo;
            o->Set();
            Mul(p, s);
            for (int v = 0; v < o->nVertices; v++) {
                CVector& x = o->Vertices[v].Stok;
                Mul(x, s);
                x.x -= p.x;
                x.y -= p.y;
                x.z -= p.z;
            }
            o->Coo = p;
            o->Rot.Init(0, 0, 0);
            o->Modified = 1;
        } else {
            ScaleVertices(o, s);
            Mul(o->Coo, s);
            if (o->Lod && lods.insert(o->Lod).second) {
                ScaleVertices(o->Lod, s);
                Mul(o->Lod->Coo, s);
            }
            o->Calculate();
            o->Radius = o->CalculateRadius();
            o->Modified = 1;
        }
    }
}

void ScalePlants(ZOR& z, float sizeFactor, const CVector& s, float m, int keepPlants) {
    const int n = z.NbVegetals < SCENE_OBJECTS ? z.NbVegetals : SCENE_OBJECTS;
    for (int p = 0; p < n; p++) {
        if (keepPlants) {
            for (int k = 0; k < 2; k++)
                if (z.Vegetals[p][k]) {
                    if (!VEGETAL_POSITION) Missing("the position of a plant (the plant generator)");
                    Mul(*VEGETAL_POSITION(z.Vegetals[p][k]), s);
                }
            continue;
        }
        if (!VEGETAL_REGENERATE) Missing("regenerating a plant (the plant generator)");
        if (unsigned char* r = z.VegetalRecords[p]) {
            for (int at : {16, 20, 36}) {
                float v;
                memcpy(&v, r + at, 4);
                v *= m;
                memcpy(r + at, &v, 4);
            }
        }
        VEGETAL_REGENERATE(&z, p, sizeFactor, s);
    }
}

void ScaleLights(ZOR& z, const CVector& s) {
    C3DAPIBASE* r = z.RenderDevice;
    if (!r) return;
    const int n = r->NumberOfLights < NUMBER_OF_LIGHTS ? r->NumberOfLights : NUMBER_OF_LIGHTS;
    for (int l = 0; l < n; l++) {
        CLightAPI& light = r->Lights[l];
        if (light.Directional) continue;  // its position is a direction
        CVector pos = light.Position;
        Mul(pos, s);
        r->SetLightPoint(l, pos, light.Color[0], light.Color[1], light.Color[2], light.Specular.r,
                         light.Specular.g, light.Specular.b, light.Attenuation, light.Range);
    }
}

// Position and rotation components that are NaN become 0; true when one was.
bool ZeroNaNTransform(CObject3D* o) {
    bool found = false;
    for (float* x : {&o->Coo.x, &o->Coo.y, &o->Coo.z, &o->Rot.x, &o->Rot.y, &o->Rot.z})
        if (_is_nan(*x)) {
            *x = 0.0f;
            found = true;
        }
    return found;
}

}  // namespace

bool _is_nan(float x) {
    uint32_t bits;
    memcpy(&bits, &x, 4);
    return (bits & 0x7fffffffu) > 0x7f800000u;
}

int CleanNaNCoo(CObject3D* o) {
    if (!o || !ZeroNaNTransform(o)) return 0;
    if (!SCENE_CLEAN_NAN) Missing("the NaN repair of a mesh (CleanNaN)");
    SCENE_CLEAN_NAN(o);
    return 1;
}

void FullSceneScaling(float sizeFactor, float sx, float sy, float sz, int keepAddedMeshes, int keepPlants,
                      unsigned rules) {
    // A factor of 0 flattens every object for good (the scaling takes no undo record), and one
    // that is no finite number makes every position NaN: refused, the scene as it was.
    for (const float f : {sizeFactor, sx, sy, sz})
        if (f == 0.0f || !std::isfinite(f)) {
            POK_INFO("You cannot apply those parameters.");
            return;
        }
    ZOR& z = Scene;
    CVector s;
    s.Init(sx, sy, sz);
    const float m = (sx + sy + sz) * 0.33333334f;
    ScaleKeyframes(z, s, m, (rules & SCALING_ANIMATED_ONLY) != 0);
    ScaleWorld(z, s, (rules & SCALING_SCENE_AXES) != 0);
    ScaleAdded(z, s, keepAddedMeshes);
    for (int i = 0; i < SCENE_OBJECTS; i++)
        for (AddedTransform* t : z.AddedTransforms[i])
            if (t) Mul(t->Position, s);
    ScalePlants(z, sizeFactor, s, m, keepPlants);
    ScaleLights(z, s);
    int repaired = 0;
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (z.WorldObjects[i] && z.WorldObjects[i]->Modified) repaired += CleanNaNCoo(z.WorldObjects[i]);
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (z.AddedObjects[i] && z.AddedObjects[i]->Modified) repaired += CleanNaNCoo(z.AddedObjects[i]);
    if (repaired > 0) POK_INFO("Selected Object has incorrect vertex data (NaN)...has been corrected.");
}

namespace {

void Spread(CObject3D** objects, int count, float f) {
    const int n = count < SCENE_OBJECTS ? count : SCENE_OBJECTS;
    CVector c;
    c.Init(0, 0, 0);
    int k = 0;
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && objects[i]) {
            c.x += objects[i]->Coo.x;
            c.y += objects[i]->Coo.y;
            c.z += objects[i]->Coo.z;
            k++;
        }
    if (k == 0) return;
    c.x /= (float)k;
    c.y /= (float)k;
    c.z /= (float)k;
    for (int i = 0; i < n; i++)
        if (WorldObjectSelected[i] && objects[i]) {
            CVector& p = objects[i]->Coo;
            p.x = (p.x - c.x) * f + c.x;
            p.y = (p.y - c.y) * f + c.y;
            p.z = (p.z - c.z) * f + c.z;
        }
}

}  // namespace

void ScaleWorldCoo(ZOR* scene, float f) { Spread(scene->WorldObjects, scene->NbWorldObjects, f); }

void ScaleAddedCoo(ZOR* scene, float f) { Spread(scene->AddedObjects, scene->NbAddedObjects, f); }
