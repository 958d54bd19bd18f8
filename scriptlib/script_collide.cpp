/*
 * Answers script collision queries by testing a segment around a point against the faces of world
 * objects, added objects, tiles lifted by a height grid, clones and tagged objects. Most queries
 * write placed vertices into the shared field Stok2, drop faces by cheap tests, and then intersect
 * the rest; collideRecordHit copies each accepted hit from the mesh's Rare into the script result
 * globals, which script_reflexion later reads. Tile heights come from quarter_raw0 to
 * quarter_raw3, so these must be set before a tile query. The navigation mesh lookups work apart
 * from this: they search triangles kept per thread and return a face number.
 */
#include "scriptlib/script_collide.h"

#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_queries.h"
#include "scriptlib/script_vars.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The four rows of the height grid read by collideQuarterHeight. They keep their last values, so a
// script that goes from one tile to another has to set them again before each query.
CVector4 quarter_raw0 = {0, 0, 0, 0}, quarter_raw1 = {0, 0, 0, 0}, quarter_raw2 = {0, 0, 0, 0}, quarter_raw3 = {0, 0, 0, 0};
// Indexed by object number; both tables hold a number in AddedObjects, even for world objects. A
// negative value means no navigation mesh, whereas 0 is a valid link.
int WorldNavigationLink[8192], AddedNavigationLink[8192];

namespace {

constexpr float COLLIDE_THIRD = 0.333333f;  // the face centre's factor, slightly below one third
constexpr int COLLIDE_HIT_LIST = 128;
const char* const COLLIDE_WORLD_COUNT = "Number of -World Objects- is overpassed.";
const char* const COLLIDE_ADDED_COUNT = "Number of -Additionnals- is overpassed.";

// The test segment from O along dir (scaled to unit length; a zero dir stays zero).
struct collideSegment {
    // A is O moved back along d by INTERSECT_UP and B is O moved forward by INTERSECT_DOWN: with d
    // = (0, 1, 0) they differ from O in y only. With a zero d, A and B both equal O.
    CVector O, d, A, B;
};
collideSegment collideTestSegment(CVector O, CVector dir) {
    collideSegment s;
    s.O = O;
    s.d = dir;
    s.d.Normalise();
    s.A = vsub(O, vscale(s.d, INTERSECT_UP));
    s.B = vadd(O, vscale(s.d, INTERSECT_DOWN));
    return s;
}

// a scaled to unit length by the processor's reciprocal square root refined by one Newton step.
CVector collideUnitApprox(const CVector& a) { return vscale(a, vrsqrt(vdot(a, a))); }

bool collideTextureTested(const ZOR& z, const CFace& f) {
    // A face is left out only when its texture number can be looked up and its entry is 0. Without
    // a table, or with a number outside it, the face is tested.
    return !z.TextureCollision || f.nT < 0 || f.nT >= SCENE_OBJECTS || z.TextureCollision[f.nT] != 0;
}

CVector collideCentre(const CVector& a, const CVector& b, const CVector& c) { return vscale(vadd(vadd(a, b), c), COLLIDE_THIRD); }

// |c - o| within r on x and on z, bounds included.
bool collideWithin(const CVector& c, const CVector& o, float r) {
    // A square test that ignores height: with r = 2, an offset of (2, -2) passes although it is
    // about 2.83 away. A NaN coordinate fails.
    const float dx = c.x - o.x, dz = c.z - o.z;
    return dx >= -r && dx <= r && dz >= -r && dz <= r;
}

// The hit just made on mesh o: every result global.
void collideRecordHit(CObject3D* o, int face, int added, int world, const CVector& offset) {
    // Reads what the last intersection left in Rare, so it must follow the successful call
    // directly. The offset brings a hit found in a tile's own frame back to the world, and
    // script_vresultI is cleared, which discards an earlier reflection result.
    script_vpointI = vadd(o->Rare->HitPoint, offset);
    script_vnormalI = o->Rare->HitNorm;
    script_vfaceI = face;
    script_vaddedI = added;
    script_vworldI = world;
    script_vresultI = vmake(0, 0, 0);
    script_vtI = o->Rare->HitFraction;
}

float collideObjectRadius(CObject3D* o) {
    // A negative Radius means not yet calculated. Once set it is reused, so a later change of the
    // vertices does not show in it.
    if (o->Radius < 0) o->Radius = o->CalculateRadius();
    return o->Radius;
}

// The grid's height at a local position; a zero size on an axis gives that axis fraction 0.
float collideQuarterHeight(const CVector& p, const CVector& mini, const CVector& bound, bool bent, float keof) {
    return bent ? height_translates_sin(p, keof, mini, bound, bound, quarter_raw0, quarter_raw1, quarter_raw2, quarter_raw3)
                : height_translates(p, mini, bound, bound, quarter_raw0, quarter_raw1, quarter_raw2, quarter_raw3);
}
CVector collideLifted(const CVector& p, const CVector& dec, const CVector& mini, const CVector& bound, bool bent, float keof) {
    // The length of dec scales the height as well as giving its direction: with dec = (0, 2, 0)
    // and a height of 1.5 the vertex moves by 3 in y.
    return vadd(p, vscale(dec, collideQuarterHeight(p, mini, bound, bent, keof)));
}

// ---------------------------------------------------------------- stage and wall tests

struct collideStageKind {
    const char* fn;
    // world selects the object list. quarter lifts the vertices by the grid and moves the
    // placement arguments from a[3] and a[4] to a[7] and a[8]. walls keeps only steep faces.
    bool world, quarter, walls;
};

// Places the whole mesh, gathers the hits, then chooses which point and normal to report. That
// choice replaces only script_vpointI and script_vnormalI; the face number and fraction remain
// those of the last hit in face order.
int collideStage(Variable* a, const collideStageKind& k) {
    ZOR& z = ScriptRunScene();
    const int n = a[0].intValue;
    const int count = k.world ? z.NbWorldObjects : z.NbAddedObjects;
    if (n < 0 || n >= count) {
        ScriptRuntimeError(k.fn, k.world ? COLLIDE_WORLD_COUNT : COLLIDE_ADDED_COUNT);
        return 0;
    }
    CObject3D* o = (k.world ? z.WorldObjects : z.AddedObjects)[n];
    if (!o) return 0;
    const CVector O = ScriptReadVector(a[1]);
    const collideSegment s = collideTestSegment(O, ScriptReadVector(a[2]));
    CVector dec = {0, 0, 0}, mini = {0, 0, 0}, bound = {0, 0, 0};
    if (k.quarter) {
        dec = ScriptReadVector(a[3]);
        mini = ScriptReadVector(a[4]);
        bound = ScriptReadVector(a[6]);
    }
    const CVector coo = ScriptReadVector(a[k.quarter ? 7 : 3]), rot = ScriptReadVector(a[k.quarter ? 8 : 4]);
    const CMatrix M = PlacementMatrix(coo, rot);
    // Half the diagonal of the tile's box: bound = (6, 0, 8) gives 5. Other objects use the radius
    // of their mesh.
    const float r = k.quarter ? std::sqrt(vdot(bound, bound)) * 0.5f : collideObjectRadius(o);
    // Written as a negated acceptance so that a NaN position is rejected too. It comes before the
    // vertex loop, so a distant object costs no placement.
    if (!(O.x <= coo.x + r && O.x >= coo.x - r && O.z <= coo.z + r && O.z >= coo.z - r)) return 0;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // Stok2 is scratch space on the mesh that other queries overwrite, so every vertex is
        // placed anew from Stok before a face is read.
        v.Stok2 = vmulPoint(k.quarter ? collideLifted(v.Stok, dec, mini, bound, false, 0) : v.Stok, M);
    }
    // The first 128 hits in face order; the globals follow every hit.
    CVector P[COLLIDE_HIT_LIST], N[COLLIDE_HIT_LIST];
    int listed = 0, hits = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (!collideTextureTested(z, f)) continue;
        const CVector &V0 = f.p0->Stok2, &V1 = f.p1->Stok2, &V2 = f.p2->Stok2;
        if (!collideWithin(collideCentre(V0, V1, V2), O, f.coef)) continue;
        // The corner order fixes the side: V0 = (0, 0, 0), V1 = (1, 0, 0), V2 = (0, 0, 1) gives
        // (0, 1, 0). Faces are not dropped for facing away here, unlike in most of the other
        // queries.
        CVector Nf = collideUnitApprox(vcross(vsub(V2, V0), vsub(V1, V0)));
        // Keeps faces within about 17 degrees of vertical, as the y part of a unit normal is then
        // below 0.3 whichever way it points.
        if (k.walls && std::fabs(Nf.y) >= 0.3f) continue;
        // Fresh copies for each face, so the segment in s stays as built whatever the call does
        // with its arguments.
        CVector A = s.A, B = s.B;
        if (!o->IntersectFaceMatrix(A, B, &f, Nf)) continue;
        if (listed < COLLIDE_HIT_LIST) {
            P[listed] = o->Rare->HitPoint;
            N[listed] = Nf;
            listed++;
        }
        collideRecordHit(o, j, k.world ? -1 : n, k.world ? n : -1, vmake(0, 0, 0));
        hits++;
    }
    if (hits == 0) return 0;
    // Sorts the hits by growing y, which puts the highest first, and moves each normal along with
    // its point. The floor search below compares neighbours and depends on this order.
    for (int i = 0; i < listed; i++)
        for (int j = i + 1; j < listed; j++)
            if (P[i].y > P[j].y) {
                std::swap(P[i], P[j]);
                std::swap(N[i], N[j]);
            }
    // A single hit needs no choice, but its normal is replaced by the unit normal computed from
    // the placed corners.
    if (listed == 1) {
        script_vpointI = P[0];
        script_vnormalI = N[0];
    }
    // The floor O stands on: a hit whose plane has O on its normal's side after one that has not.
    for (int m = 0; m + 1 < listed; m++)
        if (!planie(O, P[m], N[m]) && planie(O, P[m + 1], N[m + 1])) {
            // Take upward normals (0, -1, 0), O at y = 3 and hits at y = 1, 4 and 9. O is below
            // the first and above the second, so the hit at 4 is reported; the pair 4 and 9 has O
            // above both and changes nothing. If several pairs qualify, the last one wins, and if
            // none does, the last hit in face order stays.
            script_vpointI = P[m + 1];
            script_vnormalI = N[m + 1];
        }
    return 1;
}

// ---------------------------------------------------------------- quarter tiles

enum class collideTile { Placed, Position, NoTest };
// Placed rotates and moves every vertex, with the rotation in a[8]. Position leaves the tile in
// its own frame and moves the segment there. NoTest moves every vertex without rotating it and
// skips the distance and facing tests. With bent set, a[8] is a number for the sine height, so
// bent cannot be combined with Placed, which reads a rotation there.
struct collideTileKind {
    const char* fn;
    collideTile form;
    bool lod, bent;
};

int collideTile(Variable* a, const collideTileKind& k) {
    ZOR& z = ScriptRunScene();
    const int add = a[0].intValue;
    if (add < 0 || add >= z.NbAddedObjects || !z.AddedObjects[add]) {
        // An error already raised is kept, so the first cause is not overwritten by this one.
        if (!SCRIPT_RUNTIME_ERROR.load()) {
            char grr[256];
            std::snprintf(grr, sizeof grr, "Quarter %s with Additionnal (%d) in error.", k.fn, add);
            ScriptRuntimeError(k.fn, grr);
        }
        return 0;
    }
    CObject3D* o = z.AddedObjects[add];
    if (k.form != collideTile::Placed) o->awake();
    // From here on o may be the Lod mesh: the recorded face number counts in its faces, while
    // script_vaddedI still gets the number of the object asked for. An object without a Lod is
    // tested itself.
    if (k.lod && o->Lod) o = o->Lod;
    const CVector O = ScriptReadVector(a[1]);
    const collideSegment s = collideTestSegment(O, ScriptReadVector(a[2]));
    const CVector dec = ScriptReadVector(a[3]), mini = ScriptReadVector(a[4]), bound = ScriptReadVector(a[6]);
    const CVector coo = ScriptReadVector(a[7]);
    const float keof = k.bent ? ScriptNumber(a[8]) : 0.0f;
    const float r = 0.5f * std::sqrt(vdot(bound, bound));
    if (k.form != collideTile::NoTest && !(O.x >= coo.x - r && O.x <= coo.x + r && O.z >= coo.z - r && O.z <= coo.z + r)) return 0;
    if (k.form == collideTile::Placed) {
        const CMatrix M = PlacementMatrix(coo, ScriptReadVector(a[8]));
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = vmulPoint(collideLifted(o->Vertices[i].Stok, dec, mini, bound, false, 0), M);
    } else if (k.form == collideTile::NoTest) {
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            o->Vertices[i].Stok2 = vadd(vadd(p, coo), vscale(dec, collideQuarterHeight(p, mini, bound, k.bent, keof)));
        }
    }
    // The Position forms test in the tile's own frame.
    const bool local = k.form == collideTile::Position;
    // For the Position forms the tile's place is subtracted from the segment and added back to the
    // hit. With coo.x = 100 and O.x = 103 the test runs at x = 3, and a hit there is reported at
    // 103.
    const CVector offset = local ? coo : vmake(0, 0, 0);
    const CVector origin = vsub(O, offset);
    int result = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (!collideTextureTested(z, f)) continue;
        if (k.form == collideTile::Placed && !collideWithin(collideCentre(f.p0->Stok2, f.p1->Stok2, f.p2->Stok2), O, f.coef)) continue;
        if (local) {
            // The distance test uses the flat corners, so only the faces near the point pay for
            // the height calculation. A vertex shared by several faces may be lifted again, always
            // from Stok, so the lifts do not add up.
            if (!CloseFace0123b(o, j, origin)) continue;
            for (CVertex* v : f.vp) v->Stok2 = collideLifted(v->Stok, dec, mini, bound, k.bent, keof);
        }
        const CVector &P0 = f.p0->Stok2, &P1 = f.p1->Stok2, &P2 = f.p2->Stok2;
        // Left at its raw length for the facing test, where only the sign counts; the normal
        // reported is brought to unit length after the intersection. NoTest normalises it at once
        // and accepts faces from both sides.
        CVector N = vcross(vsub(P2, P0), vsub(P1, P0));
        if (k.form == collideTile::NoTest) N = collideUnitApprox(N);
        else if (vdot(N, s.d) >= 0) continue;
        CVector A = vsub(s.A, offset), B = vsub(s.B, offset);
        if (!o->IntersectFaceMatrix(A, B, &f, N)) continue;
        o->Rare->HitNorm = collideUnitApprox(o->Rare->HitNorm);
        collideRecordHit(o, j, add, -1, offset);
        // The loop goes on after a hit, so with several hits the globals describe the last one in
        // face order, not the nearest.
        result = 1;
    }
    return result;
}

// ---------------------------------------------------------------- tagged objects

struct collideTagged {
    collideSegment s;
    // Starting value of the search for the smallest y: a hit at 100000 or more is not recorded. Of
    // two hits at the same height the first is kept.
    float best = 100000.0f;
    int result = 0;
    // The hit just made on m: kept when it lies higher (smaller y) than every one before.
    void record(CObject3D* m, int face, int added, int world) {
        if (!(best > m->Rare->HitPoint.y)) return;
        collideRecordHit(m, face, added, world, vmake(0, 0, 0));
        best = m->Rare->HitPoint.y;
        result = 1;
    }
};

// Within RAYON_MINIMAL_COLLIDE plus the face radius of O on all three axes.
bool collideNearTagged(const CVector& c, const CVector& O, const CFace& f) {
    // The face's own radius widens the box, because the centre of a large face can be far from O
    // while one of its edges is close.
    const float R = RAYON_MINIMAL_COLLIDE + f.coef;
    return std::fabs(c.x - O.x) <= R && std::fabs(c.y - O.y) <= R && std::fabs(c.z - O.z) <= R;
}

CVector collideWorldCentre(const CFace& f) {
    // Reads the placed corners already kept in Calc and transforms nothing, so Calc must match the
    // object's placement before the query.
    return vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
}

// The faces of mesh g placed by the added object's matrices (an impostor's base or its navigation
// mesh); textures tested for the base only.
void collideTaggedPlaced(collideTagged& t, const ZOR& z, CObject3D* owner, CObject3D* g, int i, bool textures) {
    // The mesh g can serve several owners, so it is placed and tested in one go for each: the next
    // owner overwrites Stok2. Points go through M and normals through R. The recorded face counts
    // in g, while the recorded object is i, the owner.
    const CMatrix& M = owner->MatrixObj;
    const CMatrix& R = owner->Rare->MatrixObj2;
    for (int v = 0; v < g->nVertices; v++) g->Vertices[v].Stok2 = vmulPoint(g->Vertices[v].Stok, M);
    for (int j = 0; j < g->nFaces; j++) {
        CFace& f = g->Faces[j];
        if (textures && !collideTextureTested(z, f)) continue;
        CVector n = vmulPoint(f.Norm, R);
        if (vdot(n, t.s.d) >= 0) continue;
        if (!collideNearTagged(vscale(vadd(vadd(f.p0->Stok2, f.p1->Stok2), f.p2->Stok2), 1.0f / 3.0f), t.s.O, f)) continue;
        CVector A = t.s.A, B = t.s.B;
        if (g->IntersectFaceMatrix(A, B, &f, n)) t.record(g, j, i, -1);
    }
}

}  // namespace

// True when A lies strictly on the side N points to, seen from the plane through B; a point on the
// plane gives false.
bool planie(const CVector& A, const CVector& B, const CVector& N) { return vdot(N, vsub(A, B)) > 0; }

bool insideCube(const CVector& mini, const CVector& maxi, const CVector& A, const CVector& B) {
    const auto inside = [&](const CVector& p) {
        return p.x > mini.x && p.x < maxi.x && p.y > mini.y && p.y < maxi.y && p.z > mini.z && p.z < maxi.z;
    };
    if (inside(A) || inside(B)) return true;
    struct Plane {
        CVector n;
        const CVector* at;
    };
    // Each plane is a normal and one corner of the box lying on it. The sign of the normal does
    // not matter: turning it round changes the sign of both distances, which leaves their product
    // and the ratio below as they were.
    const Plane planes[6] = {{{0, 0, 1}, &maxi}, {{0, -1, 0}, &mini}, {{-1, 0, 0}, &mini},
                             {{0, 1, 0}, &maxi}, {{1, 0, 0}, &maxi}, {{0, 0, -1}, &mini}};
    for (const Plane& p : planes) {
        const float d = vdot(p.n, *p.at);
        const float dA = vdot(p.n, A) - d, dB = vdot(p.n, B) - d;
        if (!(dA * dB < 0)) continue;
        // The distances give the crossing point by proportion: dA = 3 and dB = -1 put it at 3 / 4
        // of the way from A to B. The divisor cannot be zero, since the signs differ.
        const CVector X = vadd(A, vscale(vsub(B, A), dA / (dA - dB)));
        // The coordinate along the plane's own axis is not checked, as X lies on that face of the
        // box and rounding could put it just outside.
        const bool inX = std::fabs(p.n.x) > 0.1f || (X.x >= mini.x && X.x <= maxi.x);
        const bool inY = std::fabs(p.n.y) > 0.1f || (X.y >= mini.y && X.y <= maxi.y);
        const bool inZ = std::fabs(p.n.z) > 0.1f || (X.z >= mini.z && X.z <= maxi.z);
        return inX && inY && inZ;
    }
    return false;
}

bool CloseFace0123b(CObject3D* o, int face, const CVector& p) {
    // Uses the unplaced corners, so p must be given in the mesh's own frame; collideTile passes O
    // minus the tile's position. The face number is not checked here.
    const CFace& f = o->Faces[face];
    return collideWithin(collideCentre(f.p0->Stok, f.p1->Stok, f.p2->Stok), p, f.coef);
}

// ---------------------------------------------------------------- quarter records

int script_set_quarter_raw(Variable* a) {
    CVector4* rows[4] = {&quarter_raw0, &quarter_raw1, &quarter_raw2, &quarter_raw3};
    const int r = a[0].intValue;
    // A row number outside 0 to 3 changes nothing, and the result is 0 all the same.
    if (r >= 0 && r < 4) rows[r]->Init(ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]), ScriptNumber(a[4]));
    return 0;
}

namespace {

// The 16 floats of the running program's global number qs, or null when it is no float array of
// at least 16 floats.
const float* collideGlobalQuarters(int qs) {
    Fonction* f = function_in_execution;
    Program* p = f ? f->program : nullptr;
    if (!p || !p->globals || qs < 0 || qs >= p->globalCount) return nullptr;
    const Variable& v = p->globals[qs];
    // Accepts a flat array of 16 or a two-dimensional one such as 4 by 4; a dim2 of 0 or 1 counts
    // as 1. The product is taken in 64 bits so that large sizes cannot overflow it.
    if (v.type != VAR_FLOAT_ARRAY || !v.floatData || (int64_t)v.length * (v.dim2 > 1 ? v.dim2 : 1) < 16) return nullptr;
    return v.floatData;
}

}  // namespace

int script_set_quarters_raw(Variable* a) {
    const float* q = collideGlobalQuarters(a[0].intValue);
    if (!q) return -1;
    CVector4* rows[4] = {&quarter_raw0, &quarter_raw1, &quarter_raw2, &quarter_raw3};
    // Row r takes four consecutive floats starting at 4 * r, so row 2 is q[8] to q[11]. When the
    // array is refused above, the old rows stay in force.
    for (int r = 0; r < 4; r++) rows[r]->Init(q[4 * r], q[4 * r + 1], q[4 * r + 2], q[4 * r + 3]);
    return 0;
}

int script_set_vector_quarters_raw(Variable* a) {
    const char* fn = "setVectorQuartersRaw";
    const int ns = a[0].intValue;
    if (ns < 0 || ns >= SCENE_USER_SHADERS) return ScriptRuntimeError(fn, "Error not a shader.");
    CVertexBuffer* shader = ScriptRunScene().UserShaders[ns];
    if (!shader) return ScriptRuntimeError(fn, "Error shader not loaded.");
    const float* q = collideGlobalQuarters(a[1].intValue);
    if (!q) return -1;
    const char* names[4] = {"raw0", "raw1", "raw2", "raw3"};
    for (int r = 0; r < 4; r++) {
        CVector4 v;
        v.Init(q[4 * r], q[4 * r + 1], q[4 * r + 2], q[4 * r + 3]);
        // Only the shader receives these values; quarter_raw0 to quarter_raw3 are not touched. For
        // collisions to follow the same heights, the same array must also go through
        // script_set_quarters_raw.
        shader->setVector4(names[r], v);
    }
    return 0;
}

int script_vertex_quarter(Variable* a) {
    const CVector pos = ScriptReadVector(a[0]);
    // Replaces the position in a[0] by the lifted one. a[3], between the box minimum and its size,
    // is not read, just as the tile queries leave a[5] unread.
    ScriptWriteVector(a[0], collideLifted(pos, ScriptReadVector(a[1]), ScriptReadVector(a[2]), ScriptReadVector(a[4]), false, 0));
    return 0;
}

// ---------------------------------------------------------------- stage and wall built-ins

int script_collide_added_quarter_stage(Variable* a) { return collideStage(a, {"collideAddedQuarterStage", false, true, false}); }
int script_collide_added_quarter_wall_stage(Variable* a) {
    return collideStage(a, {"collideAddedQuarterWallStage", false, true, true});
}
int script_collide_added_stage(Variable* a) { return collideStage(a, {"collideAddedStage", false, false, false}); }
int script_collide_added_wall_stage(Variable* a) { return collideStage(a, {"collideAddedWallStage", false, false, true}); }
int script_collide_world_stage(Variable* a) { return collideStage(a, {"collideWorldStage", true, false, false}); }
int script_collide_world_wall_stage(Variable* a) { return collideStage(a, {"collideWorldWallStage", true, false, true}); }

// ---------------------------------------------------------------- quarter tile built-ins

int script_collide_added_quarter(Variable* a) { return collideTile(a, {"collideAddedQuarter", collideTile::Placed, false, false}); }
int script_collide_added_quarter_lod(Variable* a) { return collideTile(a, {"collideAddedQuarterLOD", collideTile::Placed, true, false}); }
int script_collide_added_quarter_position(Variable* a) {
    return collideTile(a, {"collideAddedQuarterPosition", collideTile::Position, false, false});
}
int script_collide_added_quarter_lod_position(Variable* a) {
    return collideTile(a, {"collideAddedQuarterLODPosition", collideTile::Position, true, false});
}
int script_collide_added_quarter_position_sin(Variable* a) {
    return collideTile(a, {"collideAddedQuarterPositionSin", collideTile::Position, false, true});
}
int script_collide_added_quarter_lod_position_sin(Variable* a) {
    return collideTile(a, {"collideAddedQuarterLODPositionSin", collideTile::Position, true, true});
}
int script_collide_added_quarter_position_sin_notest(Variable* a) {
    return collideTile(a, {"collideAddedQuarterPositionSinNoTest", collideTile::NoTest, false, true});
}

// ---------------------------------------------------------------- segment and box, reflection

int script_collide_bounds(Variable* a) {
    // a[1] is a direction here and the segment is built around a[0], with the box last.
    // script_inside_cube takes the box first and then the two segment ends as they are.
    const collideSegment s = collideTestSegment(ScriptReadVector(a[0]), ScriptReadVector(a[1]));
    return insideCube(ScriptReadVector(a[2]), ScriptReadVector(a[3]), s.A, s.B) ? 1 : 0;
}

int script_inside_cube(Variable* a) {
    if (!ScriptArgKinds("insideCube", a, "vvvv")) return -1;
    return insideCube(ScriptReadVector(a[0]), ScriptReadVector(a[1]), ScriptReadVector(a[2]), ScriptReadVector(a[3])) ? 1 : 0;
}

int script_reflexion(Variable* a) {
    const CVector v = ScriptReadVector(a[0]);
    const CVector P = script_vpointI, N = script_vnormalI;
    const CVector PV = vsub(P, v);
    script_vresultI = vadd(vsub(vscale(P, 2), v), vscale(N, 2 * vdot(PV, N)));
    return 0;
}

// ---------------------------------------------------------------- clones and tagged objects

int script_collide_clone(Variable* a) {
    const char* fn = "collideClone";
    ZOR& z = ScriptRunScene();
    const int n = a[0].intValue;
    if (n < 0 || n >= SCENE_CLONES) {
        char grr[256];
        std::snprintf(grr, sizeof grr, "Overbounds (clone in %s) %d of [0..%d]", fn, n, SCENE_CLONES - 1);
        ScriptRuntimeError(fn, grr);
        return 0;
    }
    const InfoClone& c = z.Clones[n];
    CObject3D* o = nullptr;
    // Type 1 looks c.WO up among the world objects, types 2 and 3 among the added ones. Any other
    // type leaves o null and ends as no hit, without an error.
    if (c.Type == 1) {
        if (c.WO < 0 || c.WO >= z.NbWorldObjects) return ScriptRuntimeError(fn, COLLIDE_WORLD_COUNT), 0;
        o = z.WorldObjects[c.WO];
    } else if (c.Type == 2 || c.Type == 3) {
        if (c.WO < 0 || c.WO >= z.NbAddedObjects) return ScriptRuntimeError(fn, COLLIDE_ADDED_COUNT), 0;
        o = z.AddedObjects[c.WO];
    }
    if (!o) return 0;
    // A morph clone between its two keys; key numbers the mesh lacks leave the local positions.
    const bool morph = c.Type != 2 && c.Key1 >= 0 && c.Key1 < o->nKeys && c.Key2 >= 0 && c.Key2 < o->nKeys &&
                       o->Keys[c.Key1] && o->Keys[c.Key2];
    for (int i = 0; i < o->nVertices; i++) {
        CVector p = o->Vertices[i].Stok;
        if (morph) {
            // A key holds 6 floats per vertex, of which the first three are the position, so
            // vertex 2 starts at float 12. With T = 0.25, values of 4 and 8 give 5.
            const float* k1 = o->Keys[c.Key1] + 6 * i;
            const float* k2 = o->Keys[c.Key2] + 6 * i;
            p = vmake(k1[0] + c.T * (k2[0] - k1[0]), k1[1] + c.T * (k2[1] - k1[1]), k1[2] + c.T * (k2[2] - k1[2]));
        }
        o->Vertices[i].Stok2 = vmulPoint(p, c.WorldMatrix);
    }
    const collideSegment s = collideTestSegment(ScriptReadVector(a[1]), ScriptReadVector(a[2]));
    const CVector T = c.WorldMatrix.getTranslation();
    const float R = collideObjectRadius(o);
    if (!(s.O.x >= T.x - R && s.O.x <= T.x + R && s.O.z >= T.z - R && s.O.z <= T.z + R)) return 0;
    int result = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (!collideTextureTested(z, f)) continue;
        const CVector &P0 = f.p0->Stok2, &P1 = f.p1->Stok2, &P2 = f.p2->Stok2;
        if (!collideWithin(collideCentre(P0, P1, P2), s.O, f.coef)) continue;
        CVector N = collideUnitApprox(vcross(vsub(P2, P0), vsub(P1, P0)));
        if (vdot(N, s.d) >= 0) continue;
        CVector A = s.A, B = s.B;
        if (!o->IntersectFaceMatrix(A, B, &f, N)) continue;
        // What is recorded is the number of the mesh, c.WO, not that of the clone; for a clone of
        // a world object both numbers are -1.
        collideRecordHit(o, j, c.Type == 1 ? -1 : c.WO, -1, vmake(0, 0, 0));
        result = 1;
    }
    return result;
}

int script_collide_tagged(Variable* a) {
    ZOR& z = ScriptRunScene();
    // One record serves both loops, so the highest hit among all tagged world and added objects is
    // what remains in the globals.
    collideTagged t;
    t.s = collideTestSegment(ScriptReadVector(a[0]), ScriptReadVector(a[1]));
    const CVector& O = t.s.O;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || !z.WorldTags[i]) continue;
        const bool inverted = o->Status != 0;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            const float sd = vdot(f.NormCalc, t.s.d);
            // A nonzero Status reverses the facing test, so such an object is hit on the side its
            // normals point away from. Faces parallel to the direction are dropped either way.
            if (inverted ? !(sd > 0) : !(sd < 0)) continue;
            if (!collideTextureTested(z, f) || !collideNearTagged(collideWorldCentre(f), O, f)) continue;
            CVector A = t.s.A, B = t.s.B;
            if (o->IntersectFace(A, B, &f)) t.record(o, j, -1, i);
        }
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || !z.AddedTags[i] || o->Rare->NoCollide) continue;
        const int nav = AddedNavigationLink[i];
        CObject3D* base = o->ImpostorIndex >= 0 && o->ImpostorIndex < z.NbAddedObjects ? z.AddedObjects[o->ImpostorIndex] : nullptr;
        const int baseNav = base ? AddedNavigationLink[o->ImpostorIndex] : -1;
        const auto navMesh = [&](int k) { return k >= 0 && k < z.NbAddedObjects ? z.AddedObjects[k] : nullptr; };
        // Four cases in order of preference: the object's own navigation mesh, the navigation mesh
        // of its impostor base, the base itself, then the object's own faces. The first uses the
        // placement stored on the navigation mesh; the second and third place a shared mesh by
        // this object's matrices. Neither navigation mesh case looks at textures.
        if (CObject3D* g = navMesh(nav)) {
            for (int j = 0; j < g->nFaces; j++) {
                CFace& f = g->Faces[j];
                if (!(vdot(f.NormCalc, t.s.d) < 0)) continue;
                CVector A = t.s.A, B = t.s.B;
                if (g->IntersectFace(A, B, &f)) t.record(g, j, i, -1);
            }
        } else if (CObject3D* g2 = base ? navMesh(baseNav) : nullptr) {
            collideTaggedPlaced(t, z, o, g2, i, false);
        } else if (base) {
            CVector A = t.s.A, B = t.s.B, C = O;
            // The bounds are tested with this object's matrix before the base's vertices are
            // placed, which spares that work for an object the segment cannot reach.
            if (!base->InsideBounds(A, B, C, o->MatrixObj)) continue;
            collideTaggedPlaced(t, z, o, base, i, true);
        } else {
            CVector A = t.s.A, B = t.s.B, C = O;
            if (!o->InsideBounds(A, B, C)) continue;
            for (int j = 0; j < o->nFaces; j++) {
                CFace& f = o->Faces[j];
                if (!collideTextureTested(z, f) || !(vdot(f.NormCalc, t.s.d) < 0) || !collideNearTagged(collideWorldCentre(f), O, f)) continue;
                // New copies again, because A and B were already handed to InsideBounds.
                CVector A2 = t.s.A, B2 = t.s.B;
                if (o->IntersectFace(A2, B2, &f)) t.record(o, j, i, -1);
            }
        }
    }
    return t.result;
}

namespace {

// The faces of a navigation mesh with their corners placed (what Calculate gives their Calc), kept
// per mesh and thread for the queries of a script's loop, which placed every vertex and face of a
// 20,000-face mesh at each call. Made again when the mesh's arrays, counts or placement differ from
// those it was made from, or any position or face corner does: those are compared at each call (a
// script may move a mesh's vertices in place), reading a small part of what a placement wrote.
struct NavGround {
    const CObject3D* mesh = nullptr;
    const CVertex* vertices = nullptr;
    const CFace* faces = nullptr;
    int nVertices = 0, nFaces = 0;
    CVector coo{}, rot{};
    std::vector<CVector> positions;  // the vertices' positions it was made from
    std::vector<int> corners;        // the faces' corners it was made from, three a face
    // Entry t belongs to placed[3 * t] to placed[3 * t + 2]. With faces 0, 1 and 2 of which 1 has
    // a corner out of range, this holds 0 and 2, so t must be translated through it to get a face
    // number.
    std::vector<int> face;           // the faces whose corners are vertices of the mesh
    std::vector<CVector> placed;     // their corners placed, three a face
};
constexpr size_t NAV_GROUNDS = 4;  // the meshes kept a thread, the least recently asked one dropped
thread_local std::vector<NavGround> navGrounds;

// Compares bytes, not values: a NaN equals itself, so a mesh containing one is not placed again at
// each call, and 0 against -0 costs no more than a needless rebuild.
bool sameVector(const CVector& a, const CVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool navGroundHolds(const NavGround& n, const CObject3D* g) {
    if (n.mesh != g || n.vertices != g->Vertices || n.faces != g->Faces || n.nVertices != g->nVertices ||
        n.nFaces != g->nFaces || !sameVector(n.coo, g->Coo) || !sameVector(n.rot, g->Rot))
        return false;
    // The counts were found equal above, so the indices stay inside the kept arrays.
    for (int i = 0; i < g->nVertices; i++)
        if (!sameVector(n.positions[(size_t)i], g->Vertices[i].Stok)) return false;
    for (int j = 0; j < g->nFaces; j++) {
        const CFace& f = g->Faces[j];
        const int* c = &n.corners[3 * (size_t)j];
        if (c[0] != f.v0 || c[1] != f.v1 || c[2] != f.v2) return false;
    }
    return true;
}

void makeNavGround(NavGround& n, const CObject3D* g) {
    n.mesh = g;
    n.vertices = g->Vertices;
    n.faces = g->Faces;
    n.nVertices = std::max(g->nVertices, 0);
    n.nFaces = std::max(g->nFaces, 0);
    n.coo = g->Coo;
    n.rot = g->Rot;
    const CMatrix M = PlacementMatrix(g);
    n.positions.resize((size_t)n.nVertices);
    for (int i = 0; i < n.nVertices; i++) n.positions[(size_t)i] = g->Vertices[i].Stok;
    n.corners.resize(3 * (size_t)n.nFaces);
    n.face.clear();
    n.placed.clear();
    for (int j = 0; j < n.nFaces; j++) {
        const CFace& f = g->Faces[j];
        int* c = &n.corners[3 * (size_t)j];
        c[0] = f.v0;
        c[1] = f.v1;
        c[2] = f.v2;
        // The corners are stored before this check, so navGroundHolds notices when a face left out
        // here is given valid ones later.
        if (f.v0 < 0 || f.v1 < 0 || f.v2 < 0 || f.v0 >= n.nVertices || f.v1 >= n.nVertices || f.v2 >= n.nVertices) continue;
        n.face.push_back(j);
        for (int k = 0; k < 3; k++) n.placed.push_back(vmulPoint(g->Vertices[c[k]].Stok, M));
    }
}

// The reference is good only until the next call on the same thread, which may reorder or rebuild
// the entries. With A, B, C, D kept, asking for C gives C, A, B, D; asking then for a new mesh E
// reuses the entry of D and gives E, C, A, B.
const NavGround& navGround(const CObject3D* g) {
    std::vector<NavGround>& kept = navGrounds;
    size_t k = 0;
    while (k < kept.size() && kept[k].mesh != g) k++;
    if (k == kept.size()) {
        if (kept.size() < NAV_GROUNDS) kept.emplace_back();
        k = kept.size() - 1;
    }
    // The one asked comes first; the last one is the one dropped for a new mesh.
    std::rotate(kept.begin(), kept.begin() + (std::ptrdiff_t)k, kept.begin() + (std::ptrdiff_t)k + 1);
    // An entry reused for another mesh still names the old one, so this check fails and it is
    // rebuilt.
    if (!navGroundHolds(kept[0], g)) makeNavGround(kept[0], g);
    return kept[0];
}

int navMeshFace(const char* fn, Variable* a, bool added) {
    if (!ScriptArgKinds(fn, a, "iff")) return -1;
    ZOR& z = ScriptRunScene();
    const int n = ScriptWhole(a[0]);
    if (n < 0 || n >= (added ? z.NbAddedObjects : z.NbWorldObjects) || n >= SCENE_OBJECTS)
        return ScriptRuntimeError(fn, added ? COLLIDE_ADDED_COUNT : COLLIDE_WORLD_COUNT);
    const int nav = (added ? AddedNavigationLink : WorldNavigationLink)[n];
    CObject3D* g = nav >= 0 && nav < z.NbAddedObjects ? z.AddedObjects[nav] : nullptr;
    if (!g) return -1;
    const NavGround& ground = navGround(g);
    // The second coordinate is compared with z, not with the height, despite its name.
    const float x = ScriptNumber(a[1]), y0 = ScriptNumber(a[2]);
    int best = -1;
    float top = 0.0f;
    for (size_t t = 0; t < ground.face.size(); t++) {
        const CVector &A = ground.placed[3 * t], &B = ground.placed[3 * t + 1], &C = ground.placed[3 * t + 2];
        // The point's weights in the face's shadow on the ground (x, z); a wall has none.
        const float e1x = B.x - A.x, e1z = B.z - A.z, e2x = C.x - A.x, e2z = C.z - A.z;
        // Twice the signed area of the triangle seen from above. Near zero the face is vertical
        // and the division below would have no useful result.
        const float det = e1x * e2z - e1z * e2x;
        if (!(std::fabs(det) > 1e-12f)) continue;
        const float px = x - A.x, pz = y0 - A.z;
        // With corners (x, z) of A (0, 0), B (4, 0), C (0, 4) and the point (1, 1), det is 16 and
        // both weights are 0.25, so the point is inside. If B lies at y = -8 and the others at 0,
        // the height there is -2.
        const float u = (px * e2z - pz * e2x) / det, v = (e1x * pz - e1z * px) / det;
        // Lets a point on an edge shared by two faces count for both, so that rounding does not
        // make it miss both.
        const float tol = -1e-6f;
        if (!(u >= tol && v >= tol && u + v <= 1.0f - tol)) continue;
        const float y = A.y + u * (B.y - A.y) + v * (C.y - A.y);
        // Smaller y is higher, so the topmost face under the point wins; at equal height the first
        // one found stays.
        if (best < 0 || y < top) {
            best = ground.face[t];
            top = y;
        }
    }
    return best;
}

}  // namespace

int script_get_world_navmesh_face(Variable* a) { return navMeshFace("getWorldNavMeshFace", a, false); }
int script_get_added_navmesh_face(Variable* a) { return navMeshFace("getAddedNavMeshFace", a, true); }
