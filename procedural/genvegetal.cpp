// Plant generation: the random source, gen with its three branch recursions, the sharing and
// release of meshes, and the scene hooks. Up is -Y: a plant grows from the origin along -Y.
#include "procedural/genvegetal.h"

#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "procedural/metaballs.h"
#include "procedural/reliefmesh.h"
#include "render/vertexbuffer.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

// The first argument is ignored. The table is repeated when n exceeds its length, and count is at
// least 1 because the draws take remainders by it.
CRandomManager::CRandomManager(int, int n) : count(n > 0 ? n : 1) {
    const int table = SIZE_random_values / 4;
    values = new int32_t[count];
    for (int i = 0; i < count; i++) values[i] = FILE_random_values[i % table];
}

CRandomManager::~CRandomManager() {
    delete[] values;
    count = 0;
}

void CRandomManager::init(int seed) {
    // A truncating remainder of a negative seed would index before the table.
    const int r = seed % count;
    // With 1000 values, seed 1003 starts at index 3 and seed -1 at index 999.
    current = r < 0 ? r + count : r;
}

// Advances by one value, whereas the ranged draw advances by ten. Swapping one for the other, or
// adding a draw, shifts what all later draws return and so changes the plants grown from a given
// seed.
int CRandomManager::getRand() {
    const int v = values[current];
    current = (current + 1) % count;
    return v;
}

// Gives -a to a - 1: with a = 36, the value 100 leaves 28 after the remainder by 72 and returns
// -8. a must not be 0, which also holds for the range / 5 that some callers pass.
int CRandomManager::getRand(int a) {
    const int v = values[current];
    current = (current + 10) % count;
    // 2a in unsigned: a range read from a file may lie near the int limit.
    return (int)((unsigned)v % (2u * (unsigned)a)) - a;
}

CRandomManager hazard(0, 1000);

namespace {

// The growth of one plant: its parameters read once, bounded where a file could make them absurd.
struct Growth {
    int levels, foliage, sides, range;
    float lengthRatio, radiusRatio, density, leafSize, start, strands;
    CRandomManager* rnd;
};

// Runs again at each recursion step, so the parameters must not change while a plant grows.
// Foliage has no lower bound: at 0 or below even the trunk is drawn as leaf quads. Sides has none
// either, and recurs raises it to 3 itself.
Growth GrowthOf(const CVegetalParams* p) {
    Growth g;
    g.levels = std::clamp((int)p->levels, 0, VEGETAL_MAX_LEVEL);
    g.foliage = std::min((int)p->foliageLevel, VEGETAL_MAX_LEVEL);
    g.sides = std::min((int)p->sides, VEGETAL_MAX_SIDES);
    g.range = std::max((int)p->angleRange, VEGETAL_MIN_ANGLE_RANGE);
    g.lengthRatio = p->lengthRatio;
    g.radiusRatio = p->radiusRatio;
    g.density = p->density;
    g.leafSize = p->leafSize;
    g.start = p->startFraction;
    g.strands = p->strandFactor;
    g.rnd = p->random ? p->random : &hazard;
    return g;
}

// Children per segment minus one: negative gives none.
int ChildCount(const Growth& g, int depth) {
    const float k = depth == g.levels - 1 ? 2.0f : 5.0f;
    const float c = g.density * k;
    if (!(c > -1.0f)) return -1;  // also a NaN density
    return std::min((int)c, VEGETAL_MAX_CHILDREN - 1);
}

// Transforms a piece built around the origin to origin M with the given axis (Orientation_y or
// _z), appends it to the builder, frees it.
void Place(CGenerator* g, CObject3D* piece, CVector M, CVector axis, bool alongY) {
    CMatrix pos, nor;
    pos.Id();
    nor.Id();
    const CVector Z = vmake(0, 0, 0);
    if (alongY) {
        pos.Orientation_y(M, axis);
        nor.Orientation_y(Z, axis);
    } else {
        pos.Orientation_z(M, axis);
        nor.Orientation_z(Z, axis);
    }
    piece->Calculate(&pos, &nor);
    g->AddCalc(piece);
    piece->Free();
    delete piece;
}

// Two planes back to back, one along D and one along -D, because drawing culls one side and a
// single plane would vanish when seen from behind.
void LeafPair(CGenerator* g, float size, CVector M, CVector D) {
    for (int side = 0; side < 2; side++) {
        CObject3D* leaf = new CObject3D;
        leaf->Plane(size);
        for (int i = 0; i < leaf->nVertices; i++) {
            leaf->Vertices[i].Map.x *= 0.1f;
            leaf->Vertices[i].Map.y *= 0.1f;
        }
        Place(g, leaf, M, side ? vscale(D, -1) : D, true);
    }
}

// The other two directions are D with its components rotated. For D along an axis the three pairs
// are perpendicular: (0, -1, 0) gives (-1, 0, 0) and (0, 0, -1).
void CrossedQuads(CGenerator* g, float size, CVector M, CVector D) {
    LeafPair(g, size, M, D);
    LeafPair(g, size, M, vmake(D.y, D.z, D.x));
    LeafPair(g, size, M, vmake(D.z, D.x, D.y));
}

// Three angle draws x, y, z (in that order) with range a, the rotation of d by them.
CVector Turned(CRandomManager* rnd, int a, CVector d) {
    // Three statements, not three arguments of one call, since the evaluation order of arguments
    // is unspecified and the plant would then depend on the compiler.
    const float x = (float)rnd->getRand(a);
    const float y = (float)rnd->getRand(a);
    const float z = (float)rnd->getRand(a);
    CMatrix R;
    R.Id();
    R.RotationDegre(x, y, z);
    return vmulPoint(d, R);
}

// A unit vector from three angle draws with range a.
CVector RandomUnit(CRandomManager* rnd, int a) {
    CVector v;
    v.x = (float)rnd->getRand(a);
    v.y = (float)rnd->getRand(a);
    v.z = (float)rnd->getRand(a);
    v.Normalise();
    return v;
}

// The skeleton shared by the three recursions: children and the end leaf. At the last branch
// level the children whose number is not a multiple of leafEvery carry a leaf pair.
template <class Recurse>
void Children(const Growth& g, int depth, CVector P, CVector D, float L, int leafEvery, Recurse&& recurse) {
    const int c = ChildCount(g, depth);
    for (int i = 0; i <= c; i++) {
        const float t = (float)(g.rnd->getRand() % 100) * 0.01f;
        // Moves the child out of the bare lower part of the parent: with t = 0.5 and start = 0.2,
        // s is 0.6. A start of 0 leaves t as it is, a start of 1 puts each child at the tip.
        const float s = t + (1 - t) * g.start;
        const CVector C = vadd(P, vscale(D, s * L));
        const CVector Dc = Turned(g.rnd, g.range, D);
        if (depth < g.levels - 1) recurse(depth + 1, C, Dc, g.lengthRatio * L);
        else if (depth == g.levels - 1 && i % leafEvery != 0 && g.leafSize > 0)
            recurse(depth + 1, C, Dc, g.lengthRatio * L);
    }
    // Drawn at every depth although it is used at the last branch level alone; making it
    // conditional would shift the later draws. A fifth of the range keeps the end leaf nearly in
    // line: 36 becomes 7 degrees.
    const CVector De = Turned(g.rnd, g.range / 5, D);
    if (depth == g.levels - 1 && g.leafSize > 0) recurse(depth + 1, vadd(P, vscale(D, L)), De, g.lengthRatio * L);
}

// The tube from a to b with radii ra, rb (the field refuses what does not fit).
void Tube(CMetaballs* m, CVector a, CVector b, float ra, float rb) { m->AddMetaballTube(a, b, ra, rb); }

}  // namespace

namespace {

// A segment's frame: unit direction D, middle M, base radius r, top radius R2 (a child's base).
struct Segment {
    CVector D, M;
    float r, R2;
};

// R2 equals the base radius of a child of full ratio, so the joints match. With L = 10,
// radiusRatio 0.1 and lengthRatio 0.5, r is 1 and R2 is 0.5; the child has L = 5 and again r =
// 0.5.
Segment SegmentOf(const Growth& g, CVector P, CVector direction, float L) {
    Segment s;
    s.D = direction;
    s.D.Normalise();
    // The pieces are built around their centre, so they are placed at the middle of the segment
    // and not at its foot.
    s.M = vadd(P, vscale(s.D, L / 2));
    s.r = g.radiusRatio * L;
    s.R2 = g.lengthRatio * s.r;
    return s;
}

// The wood of a segment below the foliage: a horn flared by `flare` at the trunk, a cylinder above.
void Wood(CGenerator* gen, int depth, const Segment& s, float L, float flare, int sides) {
    CObject3D* piece = new CObject3D;
    if (depth == 0) piece->CorDeChassevoid(L, s.R2, flare * s.r, sides);
    else piece->Cylindre3void(L, s.R2, s.r, sides);
    Place(gen, piece, s.M, s.D, false);
}

}  // namespace

// Each depth writes to its own builder, so Generators must exist from 0 to the level count. Depth
// equal to that count is a leaf and ends the recursion; below it, foliage quads replace wood from
// the foliage level on.
void CVegetal::recurs(int depth, CVector P, CVector direction, float L) {
    const Growth g = GrowthOf(Params);
    const Segment s = SegmentOf(g, P, direction, L);
    if (depth == g.levels) {
        LeafPair(Generators[depth], g.leafSize, s.M, s.D);
        return;
    }
    if (depth >= g.foliage) CrossedQuads(Generators[depth], g.leafSize, s.M, s.D);
    else Wood(Generators[depth], depth, s, L, 2.0f, std::max((g.sides - depth) / 2, 3));
    Children(g, depth, P, s.D, L, 4, [this](int d, CVector p, CVector dir, float l) { recurs(d, p, dir, l); });
}

// The coarse counterpart of recurs: wood has three sides and fewer leaves are grown. The twig
// level is not drawn, but its children still are, so the leaves hang where the full plant has
// them.
void CVegetal::recurs2(int depth, CVector P, CVector direction, float L) {
    const Growth g = GrowthOf(Params);
    const Segment s = SegmentOf(g, P, direction, L);
    if (depth == g.levels) {
        LeafPair(Generators[depth], g.leafSize, s.M, s.D);
        return;
    }
    if (depth != g.levels - 1) {  // the coarse plant has no twigs
        if (depth >= g.foliage) CrossedQuads(Generators[depth], g.leafSize, s.M, s.D);
        else Wood(Generators[depth], depth, s, L, 2.4f, 3);
    }
    Children(g, depth, P, s.D, L, 6, [this](int d, CVector p, CVector dir, float l) { recurs2(d, p, dir, l); });
}

// Wood goes into one shared metaball field that gen polygonises after the recursion; foliage and
// leaves go to the builders as in recurs.
void CVegetal::recursMeta(int depth, CVector P, CVector direction, float L) {
    const Growth g = GrowthOf(Params);
    const Segment sg = SegmentOf(g, P, direction, L);
    const CVector D = sg.D;
    const float r = sg.r, R2 = sg.R2;
    if (depth == g.levels) {
        LeafPair(Generators[depth], g.leafSize, sg.M, D);
        return;
    }
    if (depth >= g.foliage) CrossedQuads(Generators[depth], g.leafSize, sg.M, D);
    else {
        // The metaball shape draws from the source too: its position is restored afterwards so
        // that the skeleton (and the leaves) stay those of recurs.
        const int saved = g.rnd->current;
        const int a = g.range / 5;
        const float k = (float)(g.levels - depth);
        const int S = 2 * g.levels + 1;
        const float C = depth == 0 ? 0.5f : 0.7f;
        CMetaballs* m = Metaballs;
        // Branches become S bundles of short tubes when strands are wanted; the trunk, and
        // branches without strands, take the other path.
        if (depth >= 1 && g.strands > 0) {
            // G shrinks as the strand factor grows, which thins the tubes while their number
            // rises. A factor of 0.5 gives e = 6 and five steps along the branch; a factor of 1
            // gives e = 11 and ten.
            const float e = 10 * g.strands + 1, G = C / (3.5f * g.strands + 0.35f);
            const float Ls = 1.5f * L, As = 2 * r * (depth + 2.5f);
            CVector B;
            B.Base(D, 0);
            const float pi = 3.14159265f;
            for (int h = 0; h + 1 < e; h++)
                for (int j = 0; j < S; j++) {
                    const CVector V1 = RandomUnit(g.rnd, a), V2 = RandomUnit(g.rnd, a);
                    // The sine bows the strand sideways, starting at zero on the axis. The end
                    // point of one step is the start point of the next before the random offsets,
                    // so the pieces follow one curve.
                    const CVector p0 = vadd(vadd(P, vscale(D, Ls * (h / e))), vscale(B, As * sinf(pi * h / e)));
                    const CVector p1 =
                        vadd(vadd(P, vscale(D, Ls * ((h + 1) / e))), vscale(B, As * sinf(pi * (h + 1) / e)));
                    Tube(m, vadd(p0, vscale(V1, G * 0.5f * k * r)), vadd(p1, vscale(V2, G * 0.35f * k * R2)),
                         0.13f * G * r, 0.13f * G * R2);
                }
        } else {
            if (depth == 0) {
                // With 4 levels S is 9, and a lengthRatio of 0.5 gives a bound of 11, so ten balls
                // are set beside the trunk's axis.
                for (int i = 1; i < 2 * S * g.lengthRatio + 2; i++) {
                    const CVector V = RandomUnit(g.rnd, a);
                    // Taken as unsigned so that the remainder is not negative; the clamp then
                    // keeps the balls off the lowest fifth of the trunk.
                    const unsigned w = (unsigned)g.rnd->getRand();
                    const float t = std::clamp((float)(w % 100) * 0.01f, 0.2f, 1.0f);
                    m->AddMetaball(vadd(vadd(P, vscale(D, t * L)), vscale(V, 1.5f * r)), 0.6f * C * r);
                }
                static const int angles[10] = {0, 67, 125, 245, 133, 14, 177, 329, 276, 89};
                if (g.levels >= 1)
                    for (int q = 0; q < 4 * g.levels; q++) {
                        const unsigned w1 = (unsigned)g.rnd->getRand(), w2 = (unsigned)g.rnd->getRand();
                        const float an = angles[(w1 % 20) % 10] * 0.0174533f;
                        // Between 0.4 and 4.38 times R2 and positive, which is downwards here, so
                        // these tubes spread from just above the foot out and into the ground.
                        const float y = (float)((w2 % 200) + 20) * 0.02f * R2;
                        const CVector dir = vmake(cosf(an), y, sinf(an));
                        const CVector Q = vadd(P, vmake(0, -2 * R2, 0));
                        Tube(m, Q, vadd(Q, vscale(dir, 12 * C * R2)), 1.56f * C * R2, 1.04f * C * R2);
                    }
            }
            const float b = depth == 0 ? 0.35f : 0.5f, Lb = depth == 0 ? L : 1.5f * L;
            // S tubes run from near the foot to near the end, scattered around the axis. The
            // scatter shrinks with k, the number of levels still above, and branches overshoot
            // their length by half.
            for (int j = 0; j < S; j++) {
                const CVector V1 = RandomUnit(g.rnd, a), V2 = RandomUnit(g.rnd, a);
                Tube(m, vadd(P, vscale(V1, k * b * C * r)), vadd(vadd(P, vscale(D, Lb)), vscale(V2, k * 0.35f * R2 * C)),
                     (depth == 0 ? 0.416f : 0.13f) * C * r, 0.13f * C * R2);
            }
        }
        g.rnd->current = saved;
    }
    Children(g, depth, P, D, L, 4, [this](int d, CVector p, CVector dir, float l) { recursMeta(d, p, dir, l); });
}

namespace {

// Only widens, so the caller starts with lo above hi; an object without vertices leaves the box as
// it was.
void Widen(CVector& lo, CVector& hi, const CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
}

}  // namespace

// Expects an object without meshes or buffers of its own, since the level and buffer pointers are
// overwritten without being released. The seed fixes the whole plant, and both variants share a
// skeleton for the same seed.
void CVegetal::gen(CVegetalParams* params, float size, int seed, int variant) {
    Params = params;
    if (!params->random) params->random = &hazard;
    // The dialog's bounds, for values that came from elsewhere (a scene file, a script).
    const Growth g = GrowthOf(params);
    // The bounded values are written back so that later readers of the parameters see the plant
    // that was really grown.
    params->levels = g.levels;
    params->foliageLevel = g.foliage;
    params->angleRange = g.range;
    params->sides = g.sides;
    g.rnd->init(seed);
    nFaces = nVertices = 0;
    // Builders for the levels that grow only: a level's builder is large (50000 vertices).
    for (int l = 0; l < VEGETAL_LEVELS; l++) {
        // Pointers above the last level are set to null, so deleting all of them at the end is
        // harmless.
        Generators[l] = l <= g.levels ? new CGenerator(VEGETAL_GENERATOR_ROOM, VEGETAL_GENERATOR_ROOM) : nullptr;
        Levels[l] = nullptr;
    }
    const CVector start = vmake(0, 0, 0);
    CVector up = vmake(SMALLF, -1, 0);
    up.Normalise();
    CObject3D* trunk = nullptr;
    if (MetaballTrunk) {
        Metaballs = new CMetaballs;
        Metaballs->Centered = 0;
        Metaballs->VertexBuffer = 0;
        Metaballs->BufferNormals = 0;
        recursMeta(0, start, up, size);
        Metaballs->SetEquipotentielle(3.8f, 0.0001f);
        Metaballs->Object.nVertices = Metaballs->Object.nFaces = 0;
        // The variants of a metaball trunk differ in cell size alone: larger cells give a coarser
        // surface.
        Metaballs->cell = variant == 0 ? 0.23f : 0.45f;
        Metaballs->Calculate();
        CObject3D& surface = Metaballs->Object;
        if (surface.nFaces > 0) {
            // The part of the trunk under the ground (y above 0, up being -Y) is dropped.
            for (int f = 0; f < surface.nFaces; f++) {
                CFace& face = surface.Faces[f];
                // A face is dropped only when all three corners are under the ground, so faces
                // that cross it stay and leave no gap there.
                const bool under = surface.Vertices[face.v0].Stok.y >= -SMALLF2 &&
                                   surface.Vertices[face.v1].Stok.y >= -SMALLF2 &&
                                   surface.Vertices[face.v2].Stok.y >= -SMALLF2;
                face.tag = under ? 0 : 1;
            }
            // The copy has to be taken before the metaballs are freed, because the surface belongs
            // to them.
            trunk = surface.DuplicateSelected2(1);
        }
        Metaballs->Free();
    } else if (variant == 0) {
        recurs(0, start, up, size);
    } else {
        recurs2(0, start, up, size);
    }
    CreateVegetalEffects(Device);
    for (int l = 0; l <= g.levels; l++) {
        // A metaball trunk exists only if depth 0 was wood, and then nothing was put into builder
        // 0, so replacing it loses no geometry. Without a surface the builder is used.
        if (l == 0 && trunk) Levels[0] = trunk;
        else Levels[l] = Generators[l]->pResObjet();
        CObject3D* o = Levels[l];
        if (!o) continue;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        nVertices += o->nVertices;
        nFaces += o->nFaces;
    }
    if (Mode == 1) {
        // Sway weights: the base (t near 1, up being -Y) follows WORLD, the top DISTORT.
        float lo = 100000, hi = -100000;
        // The height range spans all levels together, so that touching pieces get equal weights at
        // equal height and do not part when swaying.
        for (int l = 0; l <= g.levels; l++)
            if (CObject3D* o = Levels[l])
                for (int i = 0; i < o->nVertices; i++) {
                    lo = std::min(lo, o->Vertices[i].Stok.y);
                    hi = std::max(hi, o->Vertices[i].Stok.y);
                }
        for (int l = 0; l <= g.levels; l++)
            if (CObject3D* o = Levels[l])
                for (int i = 0; i < o->nVertices; i++) {
                    const float span = hi - lo;
                    float t = span > 0 ? (o->Vertices[i].Stok.y - lo) / span : 0.0f;
                    // The lower bound keeps the logarithm below finite.
                    t = std::clamp(t, SMALLF, 1 - SMALLF);
                    // About 1.5 times the cube root of t, minus 0.5: t = 1 gives 1, t = 0.125
                    // about 0.25, and below roughly 1/27 the result is negative and gets clamped.
                    float w = (float)(1.5 * std::exp(0.333 * std::log((double)t)) - 0.5);
                    w = std::clamp(w, SMALLF, 1 - SMALLF);
                    o->Vertices[i].Diffuse.r = w;
                    o->Vertices[i].Diffuse.g = 1 - w;
                }
    }
    for (int l = 0; l <= g.levels; l++) {
        CObject3D* o = Levels[l];
        // A level without faces gets no buffer, and draw skips levels whose buffer is null.
        if (!o || o->nFaces < 1) continue;
        o->CalculateNormals(-1);
        Buffers[l] = new CVertexBuffer;
        Buffers[l]->SetAPI(Device);
        Buffers[l]->CreateFrom2(o, Mode == 1 ? 0x808d : 0x8d);
    }
    for (CGenerator*& gen : Generators) {
        delete gen;
        gen = nullptr;
    }
    delete Metaballs;
    Metaballs = nullptr;
    // The boxes start inverted and are filled from the meshes. The leaf box covers the last level
    // alone and stays inverted if that level has no mesh.
    plant_min = leaf_min = vmake(10000, 10000, 10000);
    plant_max = leaf_max = vmake(-10000, -10000, -10000);
    for (int l = 0; l <= g.levels; l++)
        if (Levels[l]) Widen(plant_min, plant_max, Levels[l]);
    if (Levels[g.levels]) Widen(leaf_min, leaf_max, Levels[g.levels]);
}

// A clone borrows the meshes and buffers of its source, so it just drops the pointers; releasing
// them here would free them twice. The parameters are left to the caller.
void CVegetal::clean() {
    if (!Clone)
        for (int l = 0; l < VEGETAL_LEVELS; l++) {
            ReleaseSceneBuffer(Buffers[l]);
            DeleteSceneMesh(Levels[l]);
        }
    for (int l = 0; l < VEGETAL_LEVELS; l++) {
        Buffers[l] = nullptr;
        Levels[l] = nullptr;
    }
    Clone = 0;
}

// Drops the meshes but keeps the buffers, which are what draw uses. A clone forgets its borrowed
// meshes without freeing them.
void CVegetal::freeUnusefullStuffs() {
    for (int l = 0; l <= lastLevel(); l++) {
        if (Clone) Levels[l] = nullptr;
        else DeleteSceneMesh(Levels[l]);
    }
    DeleteSceneMesh(Spare);
}

void RegenerateVegetal(ZOR* z, int p, float sizeFactor, CVector s) {
    CVegetal** plants = z->Vegetals[p];
    CVegetal* old = plants[0];
    CVegetal kept;
    if (old) {
        // The old plant is copied first because its device, mode, textures and position are needed
        // after it has been deleted.
        kept = *old;
        DeleteSceneMesh(old->Spare);
        // Both variants point to the same parameters, so they are deleted once, through the first.
        delete old->Params;
    }
    for (int k = 0; k < 2; k++)
        if (plants[k]) {
            plants[k]->clean();
            delete plants[k];
            plants[k] = nullptr;
        }
    const unsigned char* record = z->VegetalRecords[p];
    // Without a record or an earlier plant the slot is left empty, both pointers being null by
    // now.
    if (!record || !old) return;
    CVegetalParams* params = VegetalParams(record);
    const float size = VegetalPlantSize(*z, p) * sizeFactor;
    int source = -1, generated = 0;
    // Looks for an equal plant among the earlier ones, the last match winning. Clones are not
    // counted in generated, so with two plants really grown before this one the seed is 6.
    for (int j = 0; j < p; j++) {
        const CVegetal* v = z->Vegetals[j][0];
        if (!v) continue;
        if (CVegetal::isClone(params, size, v->Params, VegetalPlantSize(*z, j) * sizeFactor)) source = j;
        generated += !v->Clone;
    }
    for (int k = 0; k < 2; k++) {
        CVegetal* v = new CVegetal;
        v->Init();
        // Device, Mode and the trunk setting must be in place before gen, which reads them to
        // create buffers, compute sway weights and choose the recursion.
        v->Device = kept.Device;
        v->Mode = kept.Mode;
        v->LastLevelOnly = kept.LastLevelOnly;
        const int* t = kept.RecordTextures;
        const int* b = kept.RecordBumps;
        v->setTex(t[0], t[1], t[2], t[3], t[4]);
        v->setBump(b[0], b[1], b[2], b[3], b[4]);
        if (!z->MetaballPlants) v->MetaballTrunk = 0;
        // k selects the same variant of the source, so a full plant is never cloned from a coarse
        // one.
        if (source >= 0 && z->Vegetals[source][k]) v->clone(params, z->Vegetals[source][k]);
        else v->gen(params, size, 3 * generated, k);
        // The position scales per axis, while the size takes the single sizeFactor.
        v->position = vmake(kept.position.x * s.x, kept.position.y * s.y, kept.position.z * s.z);
        plants[k] = v;
    }
}

namespace {

void Gen(CVegetal* v, CVegetalParams* params, float size, int seed, int variant) { v->gen(params, size, seed, variant); }
// The variants of a plant share their parameters, so ownsParameters may be true for just one of
// them.
void Release(CVegetal* v, bool ownsParameters) {
    v->clean();
    if (ownsParameters) delete v->Params;
    delete v;
}
bool Freeable(CVegetal* v) { return v->Clone == 0; }
void FreeUnuseful(CVegetal* v) { v->freeUnusefullStuffs(); }
CVector* Position(CVegetal* v) { return &v->position; }
bool CloneFlag(CVegetal* v) { return v->Clone != 0; }
bool IsClone(CVegetal* a, float sizeA, CVegetal* b, float sizeB) {
    return CVegetal::isClone(a->Params, sizeA, b->Params, sizeB);
}
// Deletes the object alone, without clean, so meshes and buffers it still holds are not released
// here.
void Delete(CVegetal* v) { delete v; }
void Draw(CVegetal* v, CVector camera, CVector light) { v->draw(camera, light); }

}  // namespace

// Connects the scene's function pointers to the wrappers above. It has to run before scene code
// grows, draws or releases plants through them.
void VegetalHooks() {
    VEGETAL_GEN = Gen;
    VEGETAL_HAZARD = &hazard;
    VEGETAL_RELEASE = Release;
    VEGETAL_FREEABLE = Freeable;
    VEGETAL_FREE_UNUSEFUL = FreeUnuseful;
    VEGETAL_POSITION = Position;
    VEGETAL_REGENERATE = RegenerateVegetal;
    VEGETAL_CLONE_FLAG = CloneFlag;
    VEGETAL_ISCLONE = IsClone;
    VEGETAL_DELETE = Delete;
    VEGETAL_DRAW = Draw;
}
