// Oriented-box navigation meshes, impostor hulls and sprite stacks.
#include "ai/pobnav.h"

#include "ai/navmesh.h"
#include "ai/walkable.h"
#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/matrix.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/welding.h"
#include "procedural/metaballs.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <cmath>
#include <cstdio>

// Approximates an object by a few oriented boxes, a surface grown along them, crossed quads or
// stacked quads, and appends the result to the scene. The box builders make a tree round the
// object, selectBoxes picks the nodes worth keeping, and the emitter turns each into a mesh or
// into tubes. These come out in world space and are brought back into the object's frame before
// being stored. This flag is shared state read by genPOBMesh; the impostor builder sets it just
// for the time its box hull is built.
unsigned char genpobmeshscale = 0;

namespace {

// Emits a box: its mesh into the builder, or its tubes into the field.
struct Emitter {
    CObject3D* o;
    CGenerator* gen = nullptr;
    CMetaballs* meta = nullptr;
    int boxes = 0;

    void operator()(CPOB* b)
    {
        boxes++;
        if (meta) {
            AddPOBMeta(meta, o, b);
            return;
        }
        CObject3D* m = genPOBMesh(o, b);
        gen->AddCalc(m);
        ReleaseObject(m);
    }
};

// The boxes of the tree to keep: the four grandchildren (depth 2), their children's children
// where valid (depth 4), else the valid children, else the root.
void selectBoxes(CPOB* R, int depth, Emitter& emit)
{
    CPOB* C[2] = {R->child1, R->child2};
    if (!C[0] && !C[1]) {
        emit(R);
        return;
    }
    CPOB* G[4] = {C[0] ? C[0]->child1 : nullptr, C[0] ? C[0]->child2 : nullptr, C[1] ? C[1]->child1 : nullptr,
                  C[1] ? C[1]->child2 : nullptr};
    // The grandchildren are used together or not at all: one missing or flat box makes the choice
    // fall back to the children.
    if (POBValid(G[0]) && POBValid(G[1]) && POBValid(G[2]) && POBValid(G[3])) {
        for (CPOB* g : G) {
            // A depth-2 tree ends here with four boxes. With depth 4 a grandchild can give up to
            // four boxes of its own, sixteen in all.
            if (depth < 4 || (!g->child1 && !g->child2)) {
                emit(g);
                continue;
            }
            for (CPOB* D : {g->child1, g->child2}) {
                if (!D) continue;
                if (POBValid(D->child1) && POBValid(D->child2)) {
                    emit(D->child1);
                    emit(D->child2);
                } else {
                    // D is kept itself when either of its children is missing or flat, so that its
                    // part of the object is still covered.
                    emit(D);
                }
            }
        }
        return;
    }
    // A missing child is tolerated but a flat one is not, and then the root alone is emitted. At
    // least one child exists at this point.
    if ((!C[0] || POBValid(C[0])) && (!C[1] || POBValid(C[1]))) {
        for (CPOB* c : C)
            if (c) emit(c);
        return;
    }
    emit(R);
}

// M of genPOBMesh: the box's normalised axes as rows, its centre, then o's rotation and position.
CMatrix boxMatrix(CObject3D* o, CPOB* b)
{
    CMatrix M;
    M.Id();
    const CVector a[3] = {b->axis1, b->axis2, b->axis3};
    for (int r = 0; r < 3; r++) {
        CVector v = a[r];
        v.Normalise();
        M.m[r][0] = v.x, M.m[r][1] = v.y, M.m[r][2] = v.z;
    }
    // The centre goes in before o's rotation so that it turns with the axes, and o's position
    // comes last.
    M.Translation(b->centre);
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    return M;
}

// World positions of n into o's frame; n takes o's placement.
void intoFrameOf(CObject3D* n, CObject3D* o)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    M.Translation(o->Coo);
    // The inverse cancels the placement that n takes over below, so the vertices keep their world
    // positions. Normals are not converted here; store() calculates them afterwards.
    const CMatrix Mi = M.Inverse4x4();
    for (int k = 0; k < n->nVertices; k++) n->Vertices[k].Stok = vmulPoint(n->Vertices[k].Stok, Mi);
    n->Coo = o->Coo;
    n->Rot = o->Rot;
}

// Names, sets up and appends n; its slot.
int store(CObject3D* n, int i, int added, bool named)
{
    if (named) NavName(n, added, i);
    resetobjecttags(n);
    n->Status2 = 10;
    n->Status = 2;
    n->CalculateNormals(-1);
    n->SceneGroup = Scene.SceneId;
    n->Modified = 1;
    n->Calculate();
    // Nothing here checks for room: the callers do so through NavRoomForAdded before they build.
    const int slot = Scene.NbAddedObjects;
    Scene.AddedObjects[Scene.NbAddedObjects++] = n;
    return slot;
}

// The box hull of o from a tree of the given depth (box levels of both builders); null when no
// box gave a face.
CObject3D* boxHull(CObject3D* o, int depth, bool zero)
{
    CPOBGenerator pg;
    o->CalculateRadius();
    CPOB* tree = zero ? pg.POBFrom2zero(o, 1, depth) : pg.POBFrom2(o, 1, depth);
    CGenerator gen(10000, 10000);
    Emitter emit{o, &gen};
    selectBoxes(tree, depth, emit);
    o->Physic->FreePob(tree);
    CObject3D* n = gen.nFaces > 0 ? gen.pResObjet() : nullptr;
    if (n) intoFrameOf(n, o);
    return n;
}

// Star template: four vertical quads through the vertical axis, each written twice so that both
// sides face out; +-2 reaches the box faces.
constexpr float A = 1.4142f;
const float STAR_QUADS[4][4][3] = {
    {{0, -2, 2}, {0, -2, -2}, {0, 2, -2}, {0, 2, 2}},
    {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}},
    {{-A, -2, A}, {A, -2, -A}, {A, 2, -A}, {-A, 2, A}},
    {{-A, -2, -A}, {A, -2, A}, {A, 2, A}, {-A, 2, -A}},
};
const float STAR_MAP[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

CObject3D* star(CObject3D* o)
{
    CVector lo, hi;
    Box(o, lo, hi);
    const float L[3] = {lo.x, lo.y, lo.z}, H[3] = {hi.x, hi.y, hi.z};
    CObject3D* n = new CObject3D();
    n->Init(32, 16);
    for (int q = 0; q < 4; q++)
        for (int side = 0; side < 2; side++)
            for (int c = 0; c < 4; c++) {
                CVertex& v = n->Vertices[8 * q + 4 * side + c];
                float p[3];
                for (int k = 0; k < 3; k++) {
                    const float t = STAR_QUADS[q][c][k];
                    // Positive template values scale towards hi and negative ones towards lo: with
                    // hi.x 10 and lo.x -4, 2 gives 10, -2 gives -4 and 1.4142 gives 7.07. A value
                    // of 0 stays on o's own axis, which need not be the middle of the box.
                    p[k] = t >= 0 ? 0.5f * t * H[k] : 0.5f * -t * L[k];
                }
                v.Stok.Init(p[0], p[1], p[2]);
                v.Map.Init(STAR_MAP[c][0], STAR_MAP[c][1]);
                v.tag = 0;
                v.Diffuse.Init(1, 1, 1, 1);
            }
    for (int q = 0; q < 4; q++) {
        const int b = 8 * q;
        // The second pair lists the same corners in opposite winding on its own four vertices,
        // which is why the object has 32 vertices and 16 faces.
        const int faces[4][3] = {{b + 3, b + 2, b + 1}, {b + 3, b + 1, b}, {b + 7, b + 5, b + 6}, {b + 7, b + 4, b + 5}};
        for (int f = 0; f < 4; f++) {
            CFace& F = n->Faces[4 * q + f];
            F.Init(faces[f][0], faces[f][1], faces[f][2]);
            const int idx[3] = {faces[f][0], faces[f][1], faces[f][2]};
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            for (int k = 0; k < 3; k++) *mp[k] = n->Vertices[idx[k]].Map;
            F.nT = 0;
            F.tag = 0;
            F.tag2 = 0;
        }
    }
    n->SetFaces();
    n->CalculateNormals(-1);
    n->Coo = o->Coo;
    n->Rot = o->Rot;
    return n;
}

}  // namespace

bool POBValid(CPOB* b)
{
    return b && std::fabs(b->upper[0]) >= SMALLF2 && std::fabs(b->upper[1]) >= SMALLF2 &&
           std::fabs(b->upper[2]) >= SMALLF2;
}

CObject3D* genPOBMesh(CObject3D* o, CPOB* b)
{
    const float k = genpobmeshscale ? 1.5f : 2.0f;
    CObject3D* m = new CObject3D();
    m->Cube2(k * b->upper[0], k * b->upper[1], k * b->upper[2]);
    CMatrix M = boxMatrix(o, b), I;
    I.Id();
    m->Calculate(&M, &I);
    return m;
}

void AddPOBMeta(CMetaballs* m, CObject3D* o, CPOB* b)
{
    const CMatrix M = boxMatrix(o, b);
    const CVector P = M.row(3);
    const float h = std::fmax(b->upper[0], std::fmax(b->upper[1], b->upper[2]));
    for (int k = 0; k < 3; k++) {
        // The exact comparison works because h is one of the three values. Half sizes 4, 4 and 1
        // give two crossed tubes 8 long with radius 2.4, and none along the short axis.
        if (b->upper[k] != h) continue;
        const CVector a = vscale(M.row(k), h);
        m->AddMetaballTube(vadd(P, a), vsub(P, a), 0.6f * h, 0.6f * h);
    }
}

int CreateNavMeshPOB(int i, CObject3D* o, int level, int added)
{
    if (!o || o->nFaces == 0 || level < 0 || level > 2 || !NavRoomForAdded("navigation mesh")) return -1;
    MarkWalkableFaces(o);
    CObject3D* n = nullptr;
    if (level < 2) {
        n = boxHull(o, level * 2 + 2, false);
    } else {
        CPOBGenerator pg;
        const float r = o->CalculateRadius();
        o->Radius = r;
        CPOB* tree = pg.POBFrom2(o, 1, 4);
        CMetaballs field;
        field.nBalls = 0;
        field.nTubes = 0;
        field.Centered = 0;       // world positions, brought into o's frame below
        field.VertexBuffer = 0;   // the mesh alone: no drawing buffer
        Emitter emit{o, nullptr, &field};
        selectBoxes(tree, 4, emit);
        o->Physic->FreePob(tree);
        // Threshold and cell size follow the object's radius, so the grid is about equally fine at
        // different scales: radius 14 gives cells of 2.
        field.SetEquipotentielle(36.0f / r, 0.0001f);
        field.cell = r / 7.0f;
        field.Calculate();
        if (field.Object.nFaces > 0) {
            n = ConvertLinear(&field.Object, SMALLF, 100.0f, 1);
            if (n) intoFrameOf(n, o);
        }
        field.Free();
    }
    if (!n) return -1;
    return store(n, i, added, true);
}

int CreateNavMeshPOB2(int i, CObject3D* o, int level, int added)
{
    if (!o || o->nFaces == 0 || level < 0 || level > 2 || !NavRoomForAdded("impostor hull")) return -1;
    MarkWalkableFaces(o);
    CObject3D* n = nullptr;
    if (level == 2) {
        // The star is already built in o's frame, so it does not pass through intoFrameOf.
        n = star(o);
    } else {
        genpobmeshscale = 1;
        n = boxHull(o, level * 2 + 2, true);
        // Cleared even when the hull came out empty, or later genPOBMesh calls would also make
        // reduced boxes.
        genpobmeshscale = 0;
    }
    if (!n) return -1;
    return store(n, i, added, true);
}

int SpriteStack(int i, CObject3D* o, int kind, int added, int n)
{
    (void)i, (void)kind, (void)added;  // the stack is named STACK whatever it stands for
    if (!o || n < 1 || n > 4096 || !NavRoomForAdded("sprite stack")) return -1;
    CVector lo, hi;
    Box(o, lo, hi);
    CObject3D* stack = nullptr;
    for (int k = 0; k <= n; k++) {
        // With n 4 and a box from 0 to 8 the quads lie at 0, 2, 4, 6 and 8. The test above keeps n
        // from being 0 in the division.
        const float y = (hi.y - lo.y) * (float)k / (float)n + lo.y;
        CObject3D* s = new CObject3D();
        s->DoubleQuad(vmake(lo.x, y, lo.z), vmake(hi.x, y, lo.z), vmake(hi.x, y, hi.z), vmake(lo.x, y, hi.z));
        if (!stack) {
            stack = s;
            continue;
        }
        stack->Add(s);
        ReleaseObject(s);
    }
    stack->Coo = o->Coo;
    stack->Rot = o->Rot;
    std::snprintf(stack->Name, sizeof stack->Name, "STACK");
    return store(stack, i, 1, false);
}

int ImpostorHull(int i, CObject3D* o, int level, int size, bool subdivided)
{
    // Checked before the build, because the hull is already in the scene's array once
    // CreateNavMeshPOB2 returns.
    if (size < 128 || size > 1024 || (level != 1 && level != 2)) return -1;
    const int slot = CreateNavMeshPOB2(i, o, level, 1);
    if (slot < 0) return -1;
    CObject3D* n = Scene.AddedObjects[slot];
    n->InverseOrientation();
    // Only the star is subdivided; its 16 faces become 64, 256 and 1024. A null result leaves the
    // mesh of the pass before in place.
    for (int pass = 0; level == 2 && subdivided && pass < 3; pass++) {
        if (CObject3D* finer = n->Tesselate2()) {
            finer->Coo = n->Coo;
            finer->Rot = n->Rot;
            finer->Status = n->Status;
            finer->Status2 = n->Status2;
            finer->SceneGroup = n->SceneGroup;
            finer->Modified = 1;
            ReleaseObject(n);
            // The slot and n change together, as the mesh both referred to has just been released.
            Scene.AddedObjects[slot] = n = finer;
        }
    }
    std::snprintf(n->Name, sizeof n->Name, "IMPTEX");
    if (GenerateTextureFromVerticesColorRefTotal) GenerateTextureFromVerticesColorRefTotal(n, o, size);
    if (level == 1) n->InverseOrientation();
    return slot;
}
