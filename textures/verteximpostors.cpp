#include "textures/verteximpostors.h"

#include "animation/objecttags.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

enum class Shape { Star, Vertical, Quad };

// The star's corners in units of a quarter side: (x, y, z, u, v).
const float STAR[24][5] = {
    {2, 0, -2, 1, 0},  {-2, 0, -2, 0, 0}, {-2, 0, 2, 0, 1},  {2, 0, 2, 1, 1},  {-2, 0, -2, 1, 0}, {2, 0, -2, 0, 0},
    {2, 0, 2, 0, 1},   {-2, 0, 2, 1, 1},  {0, -2, -2, 1, 0}, {0, -2, 2, 0, 0}, {0, 2, 2, 0, 1},   {0, 2, -2, 1, 1},
    {2, -2, 0, 1, 0},  {-2, -2, 0, 0, 0}, {-2, 2, 0, 0, 1},  {2, 2, 0, 1, 1},  {0, -2, 2, 1, 0},  {0, -2, -2, 0, 0},
    {0, 2, -2, 0, 1},  {0, 2, 2, 1, 1},   {-2, -2, 0, 1, 0}, {2, -2, 0, 0, 0}, {2, 2, 0, 0, 1},   {-2, 2, 0, 1, 1}};
const int STAR_FACES[12][3] = {{0, 2, 1},    {0, 3, 2},    {4, 6, 5},    {4, 7, 6},    {11, 10, 9},  {11, 9, 8},
                               {15, 14, 13}, {15, 13, 12}, {19, 18, 17}, {19, 17, 16}, {23, 22, 21}, {23, 21, 20}};

struct ObjectDelete {
    void operator()(CObject3D* o) const
    {
        if (!o) return;
        o->Free();
        delete o;
    }
};
using Owned = std::unique_ptr<CObject3D, ObjectDelete>;

Owned Template(Shape shape, float size)
{
    Owned t(new CObject3D());
    const float s = 0.25f * size;
    if (shape == Shape::Quad) {
        t->Init(4, 2);
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            t->Vertices[k].Stok.Init(0, 0, 0);
            t->Vertices[k].Map.Init(uv[k][0], uv[k][1]);
        }
        t->Faces[0].Init(0, 1, 2);
        t->Faces[1].Init(0, 2, 3);
    } else {
        const int first = shape == Shape::Star ? 0 : 8, faces = shape == Shape::Star ? 12 : 8;
        t->Init(24 - first, faces);
        for (int k = first; k < 24; k++) {
            CVertex& v = t->Vertices[k - first];
            v.Stok.Init(STAR[k][0] * s, STAR[k][1] * s, STAR[k][2] * s);
            v.Map.Init(STAR[k][3], STAR[k][4]);
        }
        for (int f = 0; f < faces; f++) {
            const int* c = STAR_FACES[f + (shape == Shape::Star ? 0 : 4)];
            t->Faces[f].Init(c[0] - first, c[1] - first, c[2] - first);
        }
    }
    for (int v = 0; v < t->nVertices; v++) t->Vertices[v].tag = t->Vertices[v].tag2 = 0;
    for (int f = 0; f < t->nFaces; f++) {
        t->Faces[f].nT = 0;
        t->Faces[f].tag = 0;
        t->Faces[f].tag2 = 0;
    }
    t->SetFaces();
    t->CalculateNormals(-1);
    t->Rot.Init(0, 0, 0);
    return t;
}

Owned Working(CObject3D* object, int level)
{
    Owned work(object->Duplicate2());
    for (int k = 0; k < level && work; k++) work.reset(work->Tesselate2());
    return work;
}

float MeanLongestEdge(CObject3D* o)
{
    if (o->nFaces < 1) return 0.0f;
    double sum = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const CVector* c[3] = {&o->Vertices[face.v0].Stok, &o->Vertices[face.v1].Stok, &o->Vertices[face.v2].Stok};
        float longest = 0;
        for (int k = 0; k < 3; k++) {
            const CVector &a = *c[k], &b = *c[(k + 1) % 3];
            longest = std::fmax(longest, std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                                   (a.z - b.z) * (a.z - b.z)));
        }
        sum += longest;
    }
    return (float)(sum / o->nFaces);
}

int Build(CObject3D* object, int level, Shape shape)
{
    if (!object || !object->Vertices || object->nVertices < 1 || level < 0 || level > 2) {
        POK_INFO("There is nothing to do with your selection.");
        return -1;
    }
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 added objects: no room for the impostors.");
        return -1;
    }
    Owned work = Working(object, level);
    if (!work) return -1;
    const int per = shape == Shape::Star ? 24 : shape == Shape::Vertical ? 16 : 4;
    const size_t vertices = (size_t)work->nVertices * per, faces = vertices / 2;
    // The builder's counts are ints; a mesh too large for them is refused rather than wrapped.
    if (vertices > 100000000) {
        POK_INFO("The mesh has too many vertices for impostors.");
        return -1;
    }
    float size = MeanLongestEdge(work.get());
    const bool right = TabKeys[330] != 0, left = TabKeys[329] != 0, control = TabKeys[332] != 0;
    if (shape == Shape::Star && right) size *= 1.5f;
    Owned t = Template(shape, size);
    CGenerator builder((int)vertices, (int)faces);
    for (int i = 0; i < work->nVertices; i++) {
        CVector p = work->Vertices[i].Stok;
        if (shape == Shape::Star && right) {
            p.x += ((float)(std::rand() % 100) * 0.01f - 0.5f) * size;
            p.z += ((float)(std::rand() % 100) * 0.01f - 0.5f) * size;
            const float a = (float)(std::rand() % 360), b = (float)(std::rand() % 360), c = (float)(std::rand() % 360);
            t->Rot.Init(a, b, c);
        }
        if (left && shape == Shape::Star) {
            const float a = (float)(std::rand() % 360), b = (float)(std::rand() % 360), c = (float)(std::rand() % 360);
            t->Rot.Init(a, b, c);
        } else if (left && shape == Shape::Vertical) {
            const float a = (float)(std::rand() % 80 - 40), b = (float)(std::rand() % 360), c = (float)(std::rand() % 80 - 40);
            t->Rot.Init(a, b, c);
        }
        t->Coo = p;
        if (shape == Shape::Star && control) {
            CMatrix m;
            m.Id();
            m.RotationDegre(t->Rot.x, t->Rot.y, t->Rot.z);
            m.Scaling(1.5f, 1.0f, 1.5f);
            m.Translation(p.x, p.y, p.z);
            t->Calculate(&m, &m);
        } else {
            t->Calculate();
        }
        builder.AddCalc(t.get());
    }
    CObject3D* made = builder.pResObjet();
    if (!made) return -1;
    std::strcpy(made->Name, "IMPOSTORS");
    made->Coo = object->Coo;
    made->Rot = object->Rot;
    made->SceneGroup = Scene.SceneId;
    resetobjecttags(made);
    made->Status = 2;
    const int index = Scene.NbAddedObjects;
    Scene.AddedObjects[index] = made;
    Scene.NbAddedObjects++;
    return index;
}

}  // namespace

int CreateAddedVertexImpostorStar(CObject3D* object, int level) { return Build(object, level, Shape::Star); }

int CreateAddedVertexImpostorVerticalStar(CObject3D* object, int level)
{
    return Build(object, level, Shape::Vertical);
}

int CreateAddedVertexImpostorQuad(CObject3D* object, int level) { return Build(object, level, Shape::Quad); }
