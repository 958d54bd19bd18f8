/*
 * Covers a base mesh with a relief repeated over its mapping. Lines of constant v and u are laid
 * across each base face, points are set along them, and most are pushed along a face normal by the
 * height pm_decal samples from the relief. Relief::build first sets the shared bounds, scale and
 * grid density, then works in a fixed order: edge crossings, rows, lifting of the crossings,
 * triangles. Points are referred to by index into one growing list, so that order also fixes the
 * numbering. Exceeding a limit makes build return null before any result object exists.
 */
#include "procedural/reliefmesh.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"
#include "procedural/genvegetal.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

// Shared by pm_box, pm_decal and Relief::build and overwritten by each run, so two runs must not
// overlap.
CVector pm_min = {0, 0, 0}, pm_max = {0, 0, 0};
float pm_SCALE = 0.0f, pm_KX = 0.0f, pm_KY = 0.0f, procedural_mesh_scaling_z = 1.0f;

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
float blob(float x) { return x >= 0.0f ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f); }

// Besides measuring the relief, this resets its transformed positions and normals to the stored
// ones, so that the segments pm_decal builds from these bounds meet the relief in its own space,
// wherever it is placed.
void pm_box(CObject3D* relief)
{
    pm_min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    pm_max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < relief->nVertices; i++) {
        CVertex& v = relief->Vertices[i];
        v.Calc = v.Stok;
        v.NormCalc = v.Norm;
        pm_min.Init(std::fmin(pm_min.x, v.Stok.x), std::fmin(pm_min.y, v.Stok.y), std::fmin(pm_min.z, v.Stok.z));
        pm_max.Init(std::fmax(pm_max.x, v.Stok.x), std::fmax(pm_max.y, v.Stok.y), std::fmax(pm_max.z, v.Stok.z));
    }
    for (int i = 0; i < relief->nFaces; i++) relief->Faces[i].NormCalc = relief->Faces[i].Norm;
}

// Height to add at a mapping position. The wrapped u and v pick x and z in the relief's box, a
// segment along y finds the surface there, and its distance from pm_max.y is scaled, so the
// smallest y stands out furthest. For a relief from y 0 to 2 hit at 0.5, the result is (2 - 0.5) /
// 2 = 0.75 of pm_SCALE plus the offset e. pm_box must have run and pm_SCALE be set.
float pm_decal(CObject3D* relief, float u, float v)
{
    const float e = (float)pmesh_var_decal * 0.002f;
    // Removing the floor repeats the relief over each unit of the mapping: 2.25 and -0.75 both
    // become 0.25.
    u -= std::floor(u);
    v -= std::floor(v);
    const float dy = pm_max.y - pm_min.y;
    // A margin of 2.5 percent round each repeat takes the offset alone, so neighbouring repeats
    // meet at one height. The negated form also catches NaN, and the test on dy prevents a
    // division by zero below.
    if (!(u >= 0.025f && u <= 0.975f && v >= 0.025f && v <= 0.975f) || !(dy > 0.0f)) return e;
    const float x = pm_min.x + (pm_max.x - pm_min.x) * u, z = pm_min.z + (pm_max.z - pm_min.z) * v;
    CVector A = vmake(x, pm_min.y - 1.0f, z), B = vmake(x, pm_max.y + 1.0f, z), P = A;
    // The first face the segment crosses, in face order.
    const float d = relief->IntersectObjetApprox(A, B, P) ? relief->Rare->HitPoint.y : pm_max.y;
    // Where the segment missed, d is pm_max.y and the first term vanishes, leaving the offset.
    return (pm_max.y - d) * pm_SCALE / dy + e;
}

namespace {

constexpr float SMALL = 1e-5f;     // the rounding slack of a level
constexpr float SHORT = 0.001f;    // shortest edge of an accepted triangle

// Moves half a level towards zero and then truncates: 2.7 gives 2, 2.3 gives 1 and -2.7 gives -2.
int startLevel(float s) { return (int)(s >= 0.0f ? std::trunc(s - 0.5f) : std::trunc(s + 0.5f)); }

// The grid levels met walking from s1 to s2, with the fraction of each; false past the step limit.
bool levels(float s1, float s2, std::vector<float>& fractions)
{
    fractions.clear();
    // The bound of 1e8 keeps the conversion to int and the difference of the two levels within
    // range.
    if (!std::isfinite(s1) || !std::isfinite(s2) || std::fabs(s1) > 1e8f || std::fabs(s2) > 1e8f) return false;
    const int l1 = startLevel(s1), l2 = startLevel(s2);
    if (std::abs(l2 - l1) > PROCEDURAL_MESH_STEPS) return false;
    const int step = l2 >= l1 ? 1 : -1;
    // From 0.3 to 2.7 the walk visits levels 0, 1 and 2. Level 0 has fraction -0.125 and is
    // dropped; levels 1 and 2 are kept at about 0.29 and 0.71.
    for (int L = l1;; L += step) {
        // With equal ends the division gives an infinity or NaN, which fails the test below, so an
        // edge along a grid line has no crossings.
        const float f = ((float)L - s1) / (s2 - s1);
        if (f >= -SMALL && f <= 1.0f + SMALL) fractions.push_back(f);
        if (L == l2) break;
    }
    return true;
}

struct Sample {
    CVector p;
    float u, v;
};

Sample lerp(const Sample& a, const Sample& b, float f)
{
    return {vadd(a.p, vscale(vsub(b.p, a.p), f)), a.u + (b.u - a.u) * f, a.v + (b.v - a.v) * f};
}

// A directed mapping edge of a face, from its lower to its higher v, with its crossings.
struct Walk {
    int a, b, face;
    int first = 0, count = 0;
};

struct Row {
    int first = 0, count = 0;
};

// One run over one base and one relief; the lists only grow, so build is meant for a single call.
// verts starts with the base vertices under their own indices, which lets part use a, b and c
// directly, followed by the crossings of each walk, the row interiors, and the split points with
// their middle rows. tris holds three such indices a triangle.
class Relief {
public:
    Relief(CObject3D* base, CObject3D* relief) : base(base), relief(relief) {}
    CObject3D* build();

private:
    CObject3D* base;
    CObject3D* relief;
    std::vector<Sample> verts;
    std::vector<int> tris;
    std::vector<Walk> walks;
    std::map<std::pair<int, int>, int> firstWalk;  // first record of each directed edge
    std::map<std::pair<int, int>, int> uses;       // faces on each undirected edge
    std::vector<Row> rows[2];      // per part (lower, upper): the rows of every face in turn
    std::vector<int> rowStart[2];  // per part and face: index of its row 0 in rows
    std::vector<float> fr;
    // Raised when a point, triangle or step limit is passed. The methods carry on with usable
    // indices, and build tests the flag between stages.
    bool failed = false;
    CVector faceNormal;

    Sample corner(int i) const { return {base->Vertices[i].Stok, base->Vertices[i].Map.x, base->Vertices[i].Map.y}; }
    float K() const { return pm_KX; }
    int add(const Sample& s)
    {
        // The point is stored even past the limit, so the index returned stays valid until build
        // stops.
        if ((int)verts.size() >= PROCEDURAL_MESH_VERTICES) failed = true;
        verts.push_back(s);
        return (int)verts.size() - 1;
    }
    Sample lifted(Sample s, const CVector& n) const
    {
        s.p = vadd(s.p, vscale(n, pm_decal(relief, s.u, s.v)));
        return s;
    }
    // The lifted interior of a row from P to Q along u: its first index and count.
    Row walkRow(Sample P, Sample Q, const CVector& n)
    {
        Row r{(int)verts.size(), 0};
        if (!levels(P.u * K(), Q.u * K(), fr)) {
            failed = true;
            return r;
        }
        for (float t : fr) add(lifted(lerp(P, Q, t), n));
        r.count = (int)fr.size();
        return r;
    }
    int walkOf(int a, int b) const
    {
        auto it = firstWalk.find({a, b});
        return it == firstWalk.end() ? -1 : it->second;
    }
    bool addFace(int a, int b, int c);
    void part(int face, const Walk& A, const Walk& B, int offset, int nRows, int which, int mode, const Sample& S,
              int a, int b, int c);
};

bool Relief::addFace(int a, int b, int c)
{
    // Triangles with a repeated corner or an edge of at most 0.001 are left out, so callers can
    // pass collapsed corners, such as a split point that coincides with a base vertex.
    if (a == b || b == c || c == a) return false;
    const CVector &pa = verts[a].p, &pb = verts[b].p, &pc = verts[c].p;
    if (vdist2(pa, pb) <= SHORT * SHORT || vdist2(pb, pc) <= SHORT * SHORT || vdist2(pc, pa) <= SHORT * SHORT) return false;
    if ((int)tris.size() / 3 >= PROCEDURAL_MESH_RESULT_FACES) {
        failed = true;
        return false;
    }
    tris.insert(tris.end(), {a, b, c});
    return true;
}

// One part (which: 0 lower, 1 upper) of face `face`: rows between side A and side B, the middle
// row through the split point S, the apex a (lower) or the top (upper). Side indices outside
// their lists leave the rows that need them out.
void Relief::part(int face, const Walk& A, const Walk& B, int offset, int nRows, int which, int mode, const Sample& S,
                  int a, int b, int c)
{
    const int apex = a, top = mode == 1 ? c : b;
    const int before = (int)tris.size();
    // The offset belongs to the side with more crossings than there are rows. When both sides have
    // nRows crossings the offset is 0, so choosing B then changes nothing.
    const bool offsetOnB = nRows == A.count;
    const int offA = offsetOnB ? 0 : offset, offB = offsetOnB ? offset : 0;
    const auto sideA = [&](int j) { return j + offA >= 0 && j + offA < A.count ? A.first + j + offA : -1; };
    const auto sideB = [&](int j) { return j + offB >= 0 && j + offB < B.count ? B.first + j + offB : -1; };
    const auto used = [&](int j) { return j >= 0 && j < nRows && sideA(j) >= 0 && sideB(j) >= 0; };
    const std::vector<Row>& R = rows[which];
    const int base0 = rowStart[which][face];
    const auto I = [&](int j) { return R[base0 + j].first; };
    const auto n = [&](int j) { return R[base0 + j].count; };
    const CVector N = faceNormal;
    // Covers the whole part with one plain triangle, its split point left unlifted on the base
    // surface.
    const auto fallback = [&](int X0, int Y0) {
        const int s = add(S);
        const int X = X0 < 0 ? s : X0, Y = Y0 < 0 ? s : Y0;
        if (which == 0) addFace(apex, X, Y);
        else addFace(X, top, Y);
    };
    // The middle row's ends: from S to b when c is the top (mode 1), from c to S when b is; -1
    // stands for the split point.
    const int X0 = mode == 1 ? -1 : c, Y0 = mode == 1 ? b : -1;
    if (A.count == 0 || B.count == 0 || nRows == 0) {
        fallback(X0, Y0);
        return;
    }
    // The split point must be added directly before its row: the row's interior then has the
    // indices s + 1 to s + m, on which all the triangles below rely.
    const int s = add(lifted(S, N));
    const int X = X0 < 0 ? s : X0, Y = Y0 < 0 ? s : Y0;
    const Sample from = verts[X], to = verts[Y];
    const int m = walkRow(from, to, N).count;
    // Fills the strip between two rows of points, one triangle for each step along either row.
    // Steps alternate until one row is used up, then the other finishes alone. For rows of 3 and 2
    // points with pOnOdd false, the 3 steps go p, q, p. lowerFirst selects the winding.
    const auto zipper = [&](int steps, int p, int pLast, int q, int qLast, bool pOnOdd, bool lowerFirst) {
        for (int k = 0; k < steps; k++) {
            const bool takeP = q >= qLast || (p < pLast && (k % 2 == 1) == pOnOdd);
            if (takeP) {
                if (lowerFirst) addFace(p, q, p + 1);
                else addFace(q, p, p + 1);
                p++;
            } else {
                if (lowerFirst) addFace(p, q, q + 1);
                else addFace(q, p, q + 1);
                q++;
            }
        }
    };
    // Joins row j to row j + 1, four cases by which rows have interior points. With points in
    // both, two triangles close each end against the sides and the zipper fills the middle; with
    // points in one, they fan to a side crossing of the other row; with none, two triangles make
    // the quad.
    const auto band = [&](int j) {
        if (!used(j) || !used(j + 1)) return;
        const int Aj = sideA(j), Bj = sideB(j), Aj1 = sideA(j + 1), Bj1 = sideB(j + 1);
        const int nj = n(j), nk = n(j + 1), Ij = I(j), Ik = I(j + 1);
        if (nj >= 1 && nk >= 1) {
            addFace(Bj, Ij + nj - 1, Ik + nk - 1);
            addFace(Bj, Ik + nk - 1, Bj1);
            addFace(Aj1, Ij, Aj);
            addFace(Ij, Aj1, Ik);
            zipper(nj + nk - 2, Ij, Ij + nj - 1, Ik, Ik + nk - 1, false, true);
        } else if (nk >= 1) {
            addFace(Aj, Aj1, Ik);
            addFace(Aj, Ik, Bj);
            addFace(Bj, Ik + nk - 1, Bj1);
            for (int k = 0; k + 1 < nk; k++) addFace(Bj, Ik + k, Ik + k + 1);
        } else if (nj >= 1) {
            addFace(Aj, Aj1, Ij);
            addFace(Ij, Aj1, Bj1);
            addFace(Ij + nj - 1, Bj1, Bj);
            for (int k = 0; k + 1 < nj; k++) addFace(Ij + k, Bj1, Ij + k + 1);
        } else {
            addFace(Aj, Aj1, Bj1);
            addFace(Aj, Bj1, Bj);
        }
    };
    // Rows are numbered away from vertex a, so in the lower part row 0 lies next to the apex and
    // the last row next to the middle row. In the upper part row 0 lies next to the middle row and
    // the last row next to the top.
    if (which == 0) {
        if (nRows == 1) {
            if (m == 0) addFace(apex, X, Y);
            else {
                addFace(apex, X, s + 1);
                addFace(apex, s + m, Y);
                for (int k = 0; k + 1 < m; k++) addFace(apex, s + 1 + k, s + 2 + k);
            }
        } else {
            if (used(0)) addFace(sideA(0), sideB(0), apex);
            for (int j = 0; j + 1 < nRows; j++) band(j);
            const int j = nRows - 1;
            if (used(j)) {
                const int Aj = sideA(j), Bj = sideB(j), Ij = I(j), nj = n(j);
                if (nj >= 1 && m >= 2) {
                    addFace(Aj, X, s + 1);
                    addFace(Aj, s + 1, Ij);
                    addFace(Bj, s + m, Y);
                    addFace(Bj, Ij + nj - 1, s + m);
                    addFace(Ij + nj - 1, s + m - 1, s + m);
                    // The triangle above already took the last middle segment, from s + m - 1 to s
                    // + m, so the zipper stops one point earlier: nj - 1 steps on the row and m -
                    // 2 on the middle, nj + m - 3 together.
                    zipper(nj + m - 3, Ij, Ij + nj - 1, s + 1, s + m - 1, true, true);
                } else if (nj >= 1) {
                    addFace(X, Ij, Aj);
                    addFace(X, Y, Ij);
                    addFace(Y, Bj, Ij + nj - 1);
                    for (int k = 0; k + 1 < nj; k++) addFace(Y, Ij + 1 + k, Ij + k);
                } else if (m < 2) {
                    addFace(Aj, X, Bj);
                    addFace(Bj, X, Y);
                } else {
                    addFace(Aj, X, s + 1);
                    addFace(Aj, s + 1, Bj);
                    addFace(Bj, s + m, Y);
                    for (int k = 0; k + 1 < m; k++) addFace(Bj, s + 1 + k, s + 2 + k);
                }
            }
        }
    } else {
        const int T = top;
        if (nRows == 1) {
            if (m == 0) addFace(X, T, Y);
            else {
                addFace(X, T, s + 1);
                addFace(s + m, T, Y);
                for (int k = 0; k + 1 < m; k++) addFace(s + 1 + k, T, s + 2 + k);
            }
        } else {
            if (used(0)) {
                const int A0 = sideA(0), B0 = sideB(0), I0 = I(0), n0 = n(0);
                if (n0 >= 1 && m >= 1) {
                    addFace(X, A0, s + 1);
                    addFace(s + 1, A0, I0);
                    addFace(Y, I0 + n0 - 1, B0);
                    addFace(Y, s + m, I0 + n0 - 1);
                    // The middle pointer leads: (middle, row, next).
                    zipper(n0 + m - 2, I0, I0 + n0 - 1, s + 1, s + m, false, false);
                } else if (m >= 1) {
                    addFace(A0, s + 1, X);
                    addFace(A0, B0, s + 1);
                    addFace(B0, Y, s + m);
                    for (int k = 0; k + 1 < m; k++) addFace(B0, s + 2 + k, s + 1 + k);
                } else if (n0 >= 1) {
                    addFace(X, A0, I0);
                    addFace(X, I0, Y);
                    addFace(Y, I0 + n0 - 1, B0);
                    for (int k = 0; k + 1 < n0; k++) addFace(Y, I0 + k, I0 + k + 1);
                } else {
                    addFace(A0, B0, X);
                    addFace(B0, Y, X);
                }
            }
            for (int j = 0; j + 1 < nRows; j++) band(j);
            const int j = nRows - 1;
            if (used(j)) {
                const int Aj = sideA(j), Bj = sideB(j), Ij = I(j), nj = n(j);
                if (nj == 0) addFace(T, Bj, Aj);
                else {
                    addFace(T, Ij, Aj);
                    addFace(T, Bj, Ij + nj - 1);
                    for (int k = 0; k + 1 < nj; k++) addFace(T, Ij + k + 1, Ij + k);
                }
            }
        }
    }
    // If every triangle was left out as too small, the plain triangle is tried so that the part is
    // not simply missing.
    if ((int)tris.size() == before) fallback(X0, Y0);
}

CObject3D* Relief::build()
{
    const int nf = base->nFaces;
    // A setting of 550 gives 1 and 500 gives 0; below 500 the factor is negative and the relief is
    // pressed into the surface.
    procedural_mesh_scaling_z = (float)(pmesh_var_scale - 500) * 0.02f;
    // Steps 2 to 5: the base prepared, the relief measured, the grid sized.
    if (!pmesh_var_keepmapping) base->PlanarMapping();
    // Turns each face so that v0 has the lowest v, which the walks and both parts take as their
    // start. The turn is cyclic, so the winding is kept. It changes the caller's base, as
    // PlanarMapping does above.
    for (int i = 0; i < nf; i++) {
        CFace& f = base->Faces[i];
        const float v0 = base->Vertices[f.v0].Map.y, v1 = base->Vertices[f.v1].Map.y, v2 = base->Vertices[f.v2].Map.y;
        if (v1 < v0 && v1 < v2) f.Init(f.v1, f.v2, f.v0);
        else if (v2 < v0 && v2 < v1) f.Init(f.v2, f.v0, f.v1);
    }
    base->SetFaces();
    base->CalculateNormals(-1);
    const float g = (float)pmesh_var_grid * 0.01f;
    pm_box(relief);
    CVector mn, mx;
    StokBox(base, mn, mx);
    // A quarter of the cube root of the box's volume, times the setting: a base of 8 x 8 x 8 at
    // 550 gives 0.25 * 8 = 2.
    pm_SCALE = (float)(procedural_mesh_scaling_z * 0.25 *
                       std::exp(std::log((double)(mx.x - mn.x) * (mx.y - mn.y) * (mx.z - mn.z)) / 3.0));
    if (!std::isfinite(pm_SCALE)) pm_SCALE = 0.0f;  // a flat box: offset only
    // Grid lines per unit of the mapping: a relief of 10 x 10 in x and z with a grid setting of 50
    // gives 10 / 0.5 = 20. One value for both directions keeps the cells square in the mapping.
    pm_KX = pm_KY = std::sqrt((pm_max.x - pm_min.x) * (pm_max.z - pm_min.z)) / g;
    // Tested after the division because a float division by zero only yields an infinity or NaN,
    // which is turned down here.
    if (!(g > 0.0f) || !std::isfinite(pm_KX) || relief->nFaces < 1) return nullptr;

    // Step 6: the walk records (lower to higher v) and the face count of every edge.
    const auto vOf = [&](int i) { return base->Vertices[i].Map.y; };
    for (int i = 0; i < nf; i++) {
        const CFace& f = base->Faces[i];
        const int a = f.v0, b = f.v1, c = f.v2;
        const std::pair<int, int> e[3] = {{a, b}, vOf(b) <= vOf(c) ? std::pair<int, int>{b, c} : std::pair<int, int>{c, b}, {a, c}};
        for (const auto& d : e) {
            // emplace keeps the first record of an edge. Neighbouring faces that walk it in the
            // same direction therefore find the same crossings, which leaves no seam between them.
            firstWalk.emplace(d, (int)walks.size());
            walks.push_back(Walk{d.first, d.second, i});
        }
        for (const auto& d : {std::pair<int, int>{a, b}, {b, c}, {c, a}}) uses[{std::min(d.first, d.second), std::max(d.first, d.second)}]++;
    }
    // Steps 7 and 8: the base vertices, then the crossings of every record on the base surface.
    for (int i = 0; i < base->nVertices; i++) add(corner(i));
    for (Walk& w : walks) {
        // A mapping coordinate that is not finite ends the run here, before the lookups below,
        // where comparisons with NaN could ask for an edge that was never recorded.
        if (!levels(vOf(w.a) * K(), vOf(w.b) * K(), fr)) return nullptr;
        w.first = (int)verts.size();
        w.count = (int)fr.size();
        const Sample P = corner(w.a), Q = corner(w.b);
        for (float t : fr) add(lerp(P, Q, t));
    }
    // Step 9: the rows of both parts of every face, lifted along the face normal.
    for (int which = 0; which < 2; which++) rowStart[which].assign((size_t)nf, 0);
    // This has to come before the crossings are lifted: rows are interpolated between crossings
    // still on the base surface, and each point then gets its own height. Lifted ends would add
    // height twice.
    for (int i = 0; i < nf && !failed; i++) {
        const CFace& f = base->Faces[i];
        const int a = f.v0, b = f.v1, c = f.v2;
        const bool bTop = vOf(b) > vOf(c);
        const CVector N = f.Norm;
        const int ab = walkOf(a, b), ac = walkOf(a, c), bc = bTop ? walkOf(c, b) : walkOf(b, c);
        for (int which = 0; which < 2; which++) {
            rowStart[which][i] = (int)rows[which].size();
            const Walk& shortEdge = walks[which == 0 ? (bTop ? ac : ab) : bc];
            const Walk& longEdge = walks[bTop ? ab : ac];
            // Lower rows are matched from vertex a, upper ones from the top. If the long edge has
            // 7 crossings and the upper short edge 3, row 0 joins short crossing 0 to long
            // crossing 4.
            const int d = which == 0 ? 0 : longEdge.count - shortEdge.count;
            for (int j = 0; j < shortEdge.count && !failed; j++) {
                // A row without a partner on the long edge is still stored, empty, so that row j
                // stays at rowStart + j.
                Row r{(int)verts.size(), 0};
                const int k = j + d;
                if (k >= 0 && k < longEdge.count) {
                    const Sample s = verts[shortEdge.first + j], l = verts[longEdge.first + k];
                    // Either way the row runs from what part calls side A to side B, an order its
                    // strips depend on.
                    r = bTop ? walkRow(s, l, N) : walkRow(l, s, N);
                }
                rows[which].push_back(r);
            }
        }
    }
    if (failed) return nullptr;
    // Step 11: crossings of inner edges lifted along their face's normal; border ones stay.
    for (const Walk& w : walks) {
        // Same inputs as when the crossings were made, so fr again holds w.count fractions in the
        // same order.
        levels(vOf(w.a) * K(), vOf(w.b) * K(), fr);
        const Sample P = corner(w.a), Q = corner(w.b);
        // An odd number of faces on an edge marks a border. Its crossings keep their place, so the
        // outline of the result follows that of the base.
        const bool open = uses[{std::min(w.a, w.b), std::max(w.a, w.b)}] % 2 == 1;
        for (int k = 0; k < w.count; k++) {
            const Sample s = lerp(P, Q, fr[(size_t)k]);
            verts[(size_t)w.first + k] = open ? Sample{verts[(size_t)w.first + k].p, s.u, s.v} : lifted(s, base->Faces[w.face].Norm);
        }
    }
    // Step 12: the faces, lower then upper part of each.
    for (int i = 0; i < nf && !failed; i++) {
        const CFace& f = base->Faces[i];
        const int a = f.v0, b = f.v1, c = f.v2;
        const bool bTop = vOf(b) > vOf(c);
        const int top = bTop ? b : c, middle = bTop ? c : b;
        const float span = vOf(top) - vOf(a);
        // The span is negative when v1 and v2 tie below v0, which the turning above leaves alone,
        // hence the absolute value. A face with no extent in v cannot be split and gives no
        // triangles.
        if (std::fabs(span) <= SMALL) continue;
        const float t = (vOf(middle) - vOf(a)) / span;
        if (t < -SMALL || t > 1.0f + SMALL) continue;
        // S lies on the long edge at the middle vertex's v and divides the face into its lower and
        // upper part. With v of 0, 0.3 and 1 at a, b and c, it is 0.3 of the way from a to c.
        const Sample S = lerp(corner(a), corner(top), t);
        faceNormal = f.Norm;
        const Walk &ab = walks[walkOf(a, b)], &ac = walks[walkOf(a, c)];
        const Walk& bc = walks[bTop ? walkOf(c, b) : walkOf(b, c)];
        const int mode = bTop ? 2 : 1;
        if (bTop) {
            part(i, ac, ab, 0, ac.count, 0, mode, S, a, b, c);
            part(i, bc, ab, ab.count - bc.count, bc.count, 1, mode, S, a, b, c);
        } else {
            part(i, ac, ab, 0, ab.count, 0, mode, S, a, b, c);
            part(i, ac, bc, ac.count - bc.count, bc.count, 1, mode, S, a, b, c);
        }
    }
    if (failed) return nullptr;
    // Step 13: the result, reversed, placed as the base.
    CObject3D* o = new CObject3D;
    o->Init((int)verts.size(), (int)tris.size() / 3);
    for (size_t i = 0; i < verts.size(); i++) {
        CVertex& v = o->Vertices[i];
        // Fields not filled in below start at zero.
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok = verts[i].p;
        v.Map.Init(verts[i].u, verts[i].v);
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.Init(tris[3 * (size_t)i], tris[3 * (size_t)i + 1], tris[3 * (size_t)i + 2]);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->SetRefTexture();
    o->InverseOrientation();
    // The points were computed in the base's own space, so copying its placement lays the result
    // over it.
    o->Coo = base->Coo;
    o->Rot = base->Rot;
    o->Status = base->Status;
    o->Status2 = base->Status2;
    o->Group = base->Group;
    return o;
}

}  // namespace

// Returns a new object the caller owns, or null when the input is refused or a limit is passed.
// Even a null result can leave traces: the base may have turned faces and a new mapping, the
// relief has its transformed positions overwritten, and the pm_ values have changed.
CObject3D* ProceduralReliefMesh(CObject3D* base, CObject3D* relief)
{
    if (!base || !relief || base->nFaces > PROCEDURAL_MESH_FACES || base->nFaces < 1 || relief->nVertices < 1) return nullptr;
    return Relief(base, relief).build();
}

void ProceduralHooks() {
    ProceduralMeshHook = ProceduralReliefMesh;
    VegetalHooks();
}
