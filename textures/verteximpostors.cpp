/*
 * Stamps a small textured template shape onto every vertex of a mesh and adds the result to the
 * scene as one object. The three public functions differ only in the shape they pass to Build,
 * which subdivides a private copy of the mesh, sizes a template from its edges, then moves and
 * recalculates that single template for each vertex and copies the outcome into the new object.
 * Randomness comes from the shared std::rand sequence, so a run's scatter and turns depend on
 * earlier draws. The scene is touched only at the end, so a failed build leaves it as it was.
 */
#include "textures/verteximpostors.h"

#include "animation/objecttags.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Picks the template, the vertex count per copy and which modifier keys apply; Quad reacts to none
// of them.
enum class Shape { Star, Vertical, Quad };

// The star's corners in units of a quarter side: (x, y, z, u, v).
const float STAR[24][5] = {
    {2, 0, -2, 1, 0},  {-2, 0, -2, 0, 0}, {-2, 0, 2, 0, 1},  {2, 0, 2, 1, 1},  {-2, 0, -2, 1, 0}, {2, 0, -2, 0, 0},
    {2, 0, 2, 0, 1},   {-2, 0, 2, 1, 1},  {0, -2, -2, 1, 0}, {0, -2, 2, 0, 0}, {0, 2, 2, 0, 1},   {0, 2, -2, 1, 1},
    {2, -2, 0, 1, 0},  {-2, -2, 0, 0, 0}, {-2, 2, 0, 0, 1},  {2, 2, 0, 1, 1},  {0, -2, 2, 1, 0},  {0, -2, -2, 0, 0},
    {0, 2, -2, 0, 1},  {0, 2, 2, 1, 1},   {-2, -2, 0, 1, 0}, {2, -2, 0, 0, 0}, {2, 2, 0, 0, 1},   {-2, 2, 0, 1, 1}};
// Corner numbers into STAR, four faces per square: the first four faces are the horizontal square,
// the last eight the two upright ones. Each square is stored twice with opposite winding and its
// own corners, so both sides have faces.
const int STAR_FACES[12][3] = {{0, 2, 1},    {0, 3, 2},    {4, 6, 5},    {4, 7, 6},    {11, 10, 9},  {11, 9, 8},
                               {15, 14, 13}, {15, 13, 12}, {19, 18, 17}, {19, 17, 16}, {23, 22, 21}, {23, 21, 20}};

// Lets every early return in Build dispose of its objects, with Free run before the delete.
struct ObjectDelete {
    void operator()(CObject3D* o) const
    {
        if (!o) return;
        o->Free();
        delete o;
    }
};
using Owned = std::unique_ptr<CObject3D, ObjectDelete>;

// Builds the shape around the origin, its corners at plus or minus half of size: for size 8, s is
// 2 and a corner at 2 units lands at 4, giving a side of 8.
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
        // The vertical star drops the first 8 corners and first 4 faces, the horizontal square.
        // Corner numbers are then lowered by 8, so face (11, 10, 9) becomes (3, 2, 1).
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

// Returns a copy the caller owns, subdivided level times. Each reset frees the previous stage once
// the next exists, and a null result ends the loop and reaches Build as null.
Owned Working(CObject3D* object, int level)
{
    Owned work(object->Duplicate2());
    for (int k = 0; k < level && work; k++) work.reset(work->Tesselate2());
    return work;
}

// Averages each face's longest side: a 3-4-5 triangle adds 5. A mesh without faces gives 0, which
// shrinks every copy to a point.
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
    // Each shape has two corners per face (24 and 12, 16 and 8, 4 and 2), so half the vertex count
    // is the face count.
    const size_t vertices = (size_t)work->nVertices * per, faces = vertices / 2;
    // The object's counts are ints; a mesh too large for them is refused rather than wrapped.
    if (vertices > 100000000) {
        POK_INFO("The mesh has too many vertices for impostors.");
        return -1;
    }
    float size = MeanLongestEdge(work.get());
    // Read once before the loop, so all copies get the same treatment even if a key changes
    // meanwhile.
    const bool right = TabKeys[330] != 0, left = TabKeys[329] != 0, control = TabKeys[332] != 0;
    if (shape == Shape::Star && right) size *= 1.5f;
    Owned t = Template(shape, size);
    // The copies are written straight into the new object's cleared records (the fields a
    // builder's append and result would carry): a builder held them all a second time, and for a
    // large mesh its gigabytes were most of the command's time.
    Owned made(new CObject3D());
    made->Coo.Init(0, 0, 0);
    made->Rot.Init(0, 0, 0);
    if (!made->Init((int)vertices, (int)faces)) return -1;
    for (int i = 0; i < work->nVertices; i++) {
        CVector p = work->Vertices[i].Stok;
        if (shape == Shape::Star && right) {
            // The shift runs from -0.5 to 0.49 of the already enlarged size: a mean edge of 8
            // becomes 12, so from -6 to 5.88.
            p.x += ((float)(std::rand() % 100) * 0.01f - 0.5f) * size;
            p.z += ((float)(std::rand() % 100) * 0.01f - 0.5f) * size;
            // Separate declarations fix the order of the draws; as call arguments their order
            // would be unspecified.
            const float a = (float)(std::rand() % 360), b = (float)(std::rand() % 360), c = (float)(std::rand() % 360);
            t->Rot.Init(a, b, c);
        }
        // With both Shifts held on a star, this second set of angles replaces the first.
        if (left && shape == Shape::Star) {
            const float a = (float)(std::rand() % 360), b = (float)(std::rand() % 360), c = (float)(std::rand() % 360);
            t->Rot.Init(a, b, c);
        } else if (left && shape == Shape::Vertical) {
            // Tilts about x and z run from -40 to 39 degrees, while the turn about y is free.
            const float a = (float)(std::rand() % 80 - 40), b = (float)(std::rand() % 360), c = (float)(std::rand() % 80 - 40);
            t->Rot.Init(a, b, c);
        }
        t->Coo = p;
        // The widening needs a matrix carrying scale, turn and position together; otherwise Rot
        // and Coo are enough.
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
        // Copy i owns the block of per vertices starting at i * per. Calculated positions are
        // stored, so the vertex's place is baked into the new mesh.
        CVertex* v = made->Vertices + (size_t)i * per;
        for (int k = 0; k < per; k++) {
            const CVertex& c = t->Vertices[k];
            v[k].Stok = c.Calc;
            v[k].Norm = c.NormCalc;
            v[k].Map = c.Map;
            v[k].Diffuse = c.Diffuse;
            std::memcpy(v[k].Index, c.Index, sizeof c.Index);
            v[k].tag = c.tag;
            v[k].tag2 = c.tag2;
            v[k].group = c.group;
        }
        CFace* f = made->Faces + (size_t)i * t->nFaces;
        // Shifts template corners to this copy's block: for the third star first is 48, so face
        // (0, 2, 1) becomes (48, 50, 49). The vertex limit above keeps this within int.
        const int first = i * per;
        for (int k = 0; k < t->nFaces; k++) {
            const CFace& c = t->Faces[k];
            f[k].v0 = first + c.v0;
            f[k].v1 = first + c.v1;
            f[k].v2 = first + c.v2;
            f[k].Norm = c.NormCalc;
            f[k].tag = c.tag;
            f[k].nT = c.nT;
            f[k].nT2 = c.nT2;
            f[k].ref = c.ref;
            f[k].nL = c.nL;
            f[k].nLV = c.nLV;
            f[k].mp0 = c.mp0;
            f[k].mp1 = c.mp1;
            f[k].mp2 = c.mp2;
            f[k].Flag2 = c.Flag2;
            f[k].tag2 = c.tag2;
        }
    }
    made->SetFaces();
    std::strcpy(made->Name, "IMPOSTORS");
    // Copies were placed from the mesh's own Stok coordinates, so taking the source's position and
    // rotation lines them up with it.
    made->Coo = object->Coo;
    made->Rot = object->Rot;
    made->SceneGroup = Scene.SceneId;
    resetobjecttags(made.get());
    made->Status = 2;
    const int index = Scene.NbAddedObjects;
    // Ownership passes to the scene here; the room for this slot was checked at the start.
    Scene.AddedObjects[index] = made.release();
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
