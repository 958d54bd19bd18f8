#include "procedural/polygoniser.h"

#include "core/messages.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

// a + (b - a) * t
static CVector along(const CVector& a, const CVector& b, float t)
{
    CVector r;
    r.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return r;
}

static CVector difference(const CVector& a, const CVector& b)
{
    CVector r;
    r.Init(a.x - b.x, a.y - b.y, a.z - b.z);
    return r;
}

const int CTetraPolygoniser::Template[3][8] = {
    {0, 0, 0, 0, 1, 1, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 1},
    {0, 1, 0, 1, 0, 1, 0, 1},
};

const int CTetraPolygoniser::T[5][4] = {
    {4, 1, 7, 2}, {0, 1, 4, 2}, {5, 7, 4, 1}, {3, 1, 2, 7}, {6, 2, 4, 7},
};

void CTetraPolygoniser::chg(int a, int b)
{
    for (int d = 0; d < 3; d++) {
        int t = tab[d][a];
        tab[d][a] = tab[d][b];
        tab[d][b] = t;
    }
}

// A corner exactly on the level counts as below it, in every test alike: a corner that counted
// as neither side left the faces around it out and opened the surface.
bool CTetraPolygoniser::crossed(int a, int b) const
{
    return (val[a] > level) != (val[b] > level);
}

int64_t CTetraPolygoniser::sampleIndex(int a, int b, int c) const
{
    const int64_t nx = (int64_t)imax[0] - imin[0] + 1, ny = (int64_t)imax[1] - imin[1] + 1;
    return ((int64_t)c * ny + b) * nx + a;
}

void CTetraPolygoniser::Polygonise()
{
    const int ny = imax[1] - imin[1];
    if (imax[0] <= imin[0] || ny <= 0 || imax[2] <= imin[2]) return;
    // The search floor of column (i, j) is the vertex count when column (i - 1, j - 1) began:
    // a crossing on the vertical edge that column shares with (i, j) may have been made there.
    // (From column (i - 1, j) on, as a table per row would give, that vertex is missed and the
    // surface gets an open seam.) Any number of rows is served.
    std::vector<int> previous((size_t)ny, 0), current((size_t)ny, 0);
    // With samples, most cells are not crossed: their corners are counted before any set-up,
    // at these offsets from the first corner (corner c as in Template).
    const int64_t nx = (int64_t)imax[0] - imin[0] + 1, slice = nx * (ny + 1);
    const int64_t corner[8] = {0, slice, nx, nx + slice, 1, 1 + slice, 1 + nx, 1 + nx + slice};
    // Planes of corner values sampled once each, shared by the cells on both sides of them (a
    // field evaluated at each corner of each cell ran eight times per point).
    const int64_t planeSize = (int64_t)(ny + 1) * (imax[2] - imin[2] + 1);
    std::vector<float> sampled;
    if (samples.empty()) {
        sampled.resize((size_t)(2 * planeSize));
        if (!SamplePlane(imin[0], sampled.data())) sampled.clear();
    }
    planes[0] = planes[1] = nullptr;
    parity = 0;
    crossings[0].clear();
    crossings[1].clear();
    // A cancel of the editor's command worker ends the slabs: the caller drops what was made.
    for (int i = imin[0]; i < imax[0] && !COMMAND_CANCEL.load(std::memory_order_relaxed); i++) {
        Slab(i);
        // The edges whose lower point lies in the plane before this slab are done with.
        crossings[(i + 1) & 1].clear();
        if (!sampled.empty()) {
            float* low = sampled.data() + ((i - imin[0]) & 1) * planeSize;
            float* high = sampled.data() + ((i - imin[0] + 1) & 1) * planeSize;
            SamplePlane(i + 1, high);
            planes[0] = low;
            planes[1] = high;
        }
        for (int j = imin[1]; j < imax[1]; j++) {
            const size_t row = (size_t)(j - imin[1]);
            floor = previous[row > 0 ? row - 1 : 0];
            current[row] = VertexCount();
            const float* column = samples.empty() ? nullptr : &samples[(size_t)sampleIndex(i - imin[0], j - imin[1], 0)];
            for (int k = imin[2]; k < imax[2]; k++) {
                stamp = (uint16_t)(k - imin[2]);
                if (column) {
                    const float* s = column + (k - imin[2]) * slice;
                    int above = 0;
                    for (int64_t d : corner) above += s[d] > level;
                    if (above < 1 || above > 7) continue;
                } else if (planes[0]) {
                    const int64_t at = (int64_t)(k - imin[2]) * (ny + 1) + (j - imin[1]);
                    int above = 0;
                    for (const float* q : planes)
                        above += (q[at] > level) + (q[at + 1] > level) + (q[at + ny + 1] > level) + (q[at + ny + 2] > level);
                    if (above < 1 || above > 7) continue;
                }
                processCell(i, j, k);
            }
        }
        previous.swap(current);
    }
    planes[0] = planes[1] = nullptr;
}

void CTetraPolygoniser::processCell(int i, int j, int k)
{
    cellAt[0] = i;
    cellAt[1] = j;
    cellAt[2] = k;
    std::memcpy(tab, Template, sizeof tab);
    parity = 0;
    // Odd cells are mirrored, so that both cells of a shared face split it along one diagonal.
    const int odd[3] = {i & 1, j & 1, k & 1};
    for (int d = 0; d < 3; d++) {
        if (!odd[d]) continue;
        const int bit = 4 >> d;
        for (int c = 0; c < 8; c++)
            if (!(c & bit)) chg(c, c ^ bit);
        parity ^= 1;
    }
    int above = 0;
    for (int c = 0; c < 8; c++) {
        const int x = i + tab[0][c], y = j + tab[1][c], z = k + tab[2][c];
        pos[c].Init((float)x * cell, (float)y * cell, (float)z * cell);
        if (!samples.empty()) {
            const int64_t s = sampleIndex(x - imin[0], y - imin[1], z - imin[2]);
            val[c] = samples[(size_t)s];
            if (filter) vec[c] = sampleVectors[(size_t)s];
        } else if (planes[0]) {
            val[c] = planes[x - i][(int64_t)(z - imin[2]) * (imax[1] - imin[1] + 1) + (y - imin[1])];
        } else {
            val[c] = Field(pos[c]);
        }
        if (val[c] > level) above++;
    }
    if (above < 1 || above > 7) return;
    for (int a = 0; a < 8; a++)
        for (int b = 0; b < 8; b++) edges[a][b] = -1;
    for (const int* t : T) {
        if (firstCallQuads) {
            firstCall = true;
            CalcTetrahedron(t[0], t[1], t[2], t[3]);
            firstCall = false;
            CalcTetrahedron(t[1], t[2], t[0], t[3]);
            CalcTetrahedron(t[2], t[3], t[0], t[1]);
            CalcTetrahedron(t[3], t[0], t[2], t[1]);
        } else {
            CalcTetrahedron(t[0], t[1], t[2], t[3]);
            CalcTetrahedronTri(t[1], t[2], t[0], t[3]);
            CalcTetrahedronTri(t[2], t[3], t[0], t[1]);
            CalcTetrahedronTri(t[3], t[0], t[2], t[1]);
        }
    }
}

void CTetraPolygoniser::CalcTetrahedron(int t, int u, int v, int w)
{
    const bool a = crossed(t, u), b = crossed(t, v), c = crossed(t, w);
    const int count = (int)a + (int)b + (int)c;
    if (count == 3) {
        UploadTriangle(t, CalculateIntersectionSegment(t, u), CalculateIntersectionSegment(t, v),
                       CalculateIntersectionSegment(t, w));
        return;
    }
    if (count != 2 || (firstCallQuads && !firstCall)) return;
    int p0, p1;
    if (a && b) {
        p0 = CalculateIntersectionSegment(t, u);
        p1 = CalculateIntersectionSegment(t, v);
    } else if (b && c) {
        p0 = CalculateIntersectionSegment(t, v);
        p1 = CalculateIntersectionSegment(t, w);
    } else {
        p0 = CalculateIntersectionSegment(t, w);
        p1 = CalculateIntersectionSegment(t, u);
    }
    const bool uv = crossed(u, v), vw = crossed(v, w), wu = crossed(w, u);
    // The reference corner is the one on t's side of the split.
    if (uv && vw)
        UploadQuad(v, p0, p1, CalculateIntersectionSegment(u, v), CalculateIntersectionSegment(v, w));
    else if (vw && wu)
        UploadQuad(w, p0, p1, CalculateIntersectionSegment(v, w), CalculateIntersectionSegment(w, u));
    else
        UploadQuad(u, p0, p1, CalculateIntersectionSegment(w, u), CalculateIntersectionSegment(u, v));
}

void CTetraPolygoniser::CalcTetrahedronTri(int a, int b, int c, int d)
{
    if (crossed(a, b) && crossed(a, c) && crossed(a, d))
        UploadTriangle(a, CalculateIntersectionSegment(a, b), CalculateIntersectionSegment(a, c),
                       CalculateIntersectionSegment(a, d));
}

int CTetraPolygoniser::CalculateIntersectionSegment(int a, int b)
{
    if (edges[a][b] == -1) {
        // The grid points of the edge, the lower one first: its crossing is the same whichever of
        // the cells around the edge searches it, so it is searched once (the field runs a dozen
        // times in a search) and kept until the slabs that hold the edge are done.
        int p[3], q[3];
        for (int d = 0; d < 3; d++) {
            p[d] = cellAt[d] + tab[d][a];
            q[d] = cellAt[d] + tab[d][b];
        }
        if (std::lexicographical_compare(q, q + 3, p, p + 3)) std::swap(p, q);
        const int64_t ny = (int64_t)imax[1] - imin[1] + 1, nz = (int64_t)imax[2] - imin[2] + 1;
        const int64_t point = ((int64_t)(p[0] - imin[0]) * ny + (p[1] - imin[1])) * nz + (p[2] - imin[2]);
        const uint64_t key = (uint64_t)point * 27 + (uint64_t)((q[0] - p[0] + 1) * 9 + (q[1] - p[1] + 1) * 3 + (q[2] - p[2] + 1));
        auto& known = crossings[p[0] & 1];
        auto found = known.find(key);
        CVector P;
        if (found != known.end()) {
            P = found->second;
        } else {
            P = CrossingPoint(pos[a], pos[b], val[a], val[b]);
            known.emplace(key, P);
        }
        edges[a][b] = UploadVertices(P);
        edges[b][a] = edges[a][b];
    }
    return edges[a][b];
}

int CTetraPolygoniser::EquiPotentielle(const CVector& p1, const CVector& p2, float value1, float value2)
{
    return UploadVertices(CrossingPoint(p1, p2, value1, value2));
}

CVector CTetraPolygoniser::CrossingPoint(const CVector& p1, const CVector& p2, float value1, float value2)
{
    // L is the end below the level whenever the edge is crossed.
    CVector L = p1, H = p2;
    float vL = value1, vH = value2;
    if (value1 > level) {
        L = p2;
        H = p1;
        vL = value2;
        vH = value1;
    }
    if (!(vL <= level && vH > level)) return H;
    // A corner on the level counts as just below it: the crossing of each of its edges lies a
    // 1024th of the edge away from it, on that edge alone. (At the corner itself, the crossings of
    // its edges were one point, whose faces had no area or pinched two sheets together.)
    if (vL == level) return along(L, H, 1.0f / 1024.0f);
    CVector P;
    if (!Refinable(vL, vH)) return along(H, L, (level - vH) / (vL - vH));
    if (search == BISECTION) {
        P = along(L, H, 0.5f);
        float w = Field(P);
        for (int n = 0; n < 32; n++) {
            if (std::fabs(w - level) <= tolerance) break;
            if (w >= level)
                H = P;
            else
                L = P;
            P = along(L, H, 0.5f);
            w = Field(P);
        }
        // A last halving without evaluation.
        P = w >= level ? along(P, L, 0.5f) : along(H, P, 0.5f);
        return P;
    }
    auto interpolate = [&]() { return along(H, L, (level - vH) / (vL - vH)); };
    P = interpolate();
    float w = Field(P);
    for (int n = 0; n < iterations; n++) {
        if (std::fabs(w - level) <= tolerance) break;
        if (w >= level) {
            H = P;
            vH = w;
        } else {
            L = P;
            vL = w;
        }
        P = interpolate();
        w = Field(P);
    }
    if (w >= level) {
        H = P;
        vH = w;
    } else {
        L = P;
        vL = w;
    }
    return interpolate();
}

// A crossing point is the same bit for bit whichever cell searches its edge (same corner
// positions, values and steps), so vertices are shared by identity. Sharing every point within
// a small distance merged distinct crossings near a corner of extreme value and pinched the
// surface there (edges used by four faces, collapsed triangles).
static bool same(const CVector& a, const CVector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The key of a position: its coordinates' bits, with -0 as +0 since the two compare equal.
static uint64_t positionHash(const CVector& p)
{
    uint32_t b[3];
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    std::memcpy(b, c, sizeof b);
    uint64_t h = (uint64_t)b[0] * 0x9E3779B97F4A7C15ULL;
    h = (h ^ b[1]) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ b[2]) * 0x165667B19E3779F9ULL;
    return h ^ (h >> 29);
}

static bool sameKey(const CVector& a, const CVector& b)
{
    const float x[6] = {a.x + 0.0f, a.y + 0.0f, a.z + 0.0f, b.x + 0.0f, b.y + 0.0f, b.z + 0.0f};
    return std::memcmp(x, x + 3, 3 * sizeof(float)) == 0;
}

// The slot holding p's newest vertex, or the empty slot where it would go.
size_t CTetraPolygoniser::slotOf(const CVector& p) const
{
    const size_t mask = slots.size() - 1;
    size_t s = (size_t)positionHash(p) & mask;
    while (slots[s] >= 0 && !sameKey(vertices[(size_t)slots[s]], p)) s = (s + 1) & mask;
    return s;
}

void CTetraPolygoniser::reindex()
{
    size_t size = 1024;
    while (size < 2 * vertices.size() + 2) size *= 2;
    slots.assign(size, -1);
    sameBefore.resize(vertices.size());
    for (size_t v = 0; v < vertices.size(); v++) {
        const size_t s = slotOf(vertices[v]);
        sameBefore[v] = slots[s];
        slots[s] = (int)v;
    }
}

int CTetraPolygoniser::UploadVertices(const CVector& p)
{
    const int count = VertexCount();
    if (sameBefore.size() != vertices.size() || slots.size() < 2 * vertices.size() + 2) reindex();
    const size_t s = slotOf(p);
    if (window > 0) {
        const int lowest = std::max(std::min(count - window, windowStart), 0);
        for (int i = slots[s]; i >= lowest; i = sameBefore[(size_t)i])
            if (same(vertices[(size_t)i], p)) return i;
    } else {
        for (int i = slots[s]; i >= floor; i = sameBefore[(size_t)i])
            if ((uint16_t)(stamp - stamps[(size_t)i]) < 2 && same(vertices[(size_t)i], p)) return i;
        stamps.push_back(stamp);
    }
    sameBefore.push_back(slots[s]);
    slots[s] = count;
    vertices.push_back(p);
    return count;
}

bool CTetraPolygoniser::flip(int r) const
{
    return (parity == 1) != !(val[r] > level);
}

int CTetraPolygoniser::ValidateTriangle(int, int i0, int i1, int i2)
{
    if (!filter) return 1;
    const CVector& v0 = vertices[(size_t)i0];
    CVector n;
    n.cross(difference(vertices[(size_t)i1], v0), difference(vertices[(size_t)i2], v0));
    for (const CVector& c : vec)
        if (n.dot(c) < 0.0f) return 1;
    return 0;
}

int CTetraPolygoniser::ValidateQuad(int r, int i0, int i1, int i2, int)
{
    return ValidateTriangle(r, i0, i1, i2);
}

void CTetraPolygoniser::UploadTriangle(int r, int i0, int i1, int i2)
{
    if (!flip(r)) std::swap(i1, i2);
    if (!ValidateTriangle(r, i0, i1, i2)) return;
    faces.insert(faces.end(), {i0, i1, i2});
}

void CTetraPolygoniser::UploadQuad(int r, int i0, int i1, int i2, int i3)
{
    if (flip(r)) {
        if (!ValidateQuad(r, i0, i1, i2, i3)) return;
        faces.insert(faces.end(), {i0, i1, i2, i0, i2, i3});
    } else {
        if (!ValidateQuad(r, i0, i2, i1, i3)) return;
        faces.insert(faces.end(), {i0, i2, i1, i0, i3, i2});
    }
}

void CTetraPolygoniser::ReleaseWork()
{
    std::vector<CVector>().swap(vertices);
    std::vector<int>().swap(faces);
    std::vector<uint16_t>().swap(stamps);
    std::vector<int>().swap(slots);
    std::vector<int>().swap(sameBefore);
    std::vector<float>().swap(samples);
    std::vector<CVector>().swap(sampleVectors);
    for (auto& c : crossings) std::unordered_map<uint64_t, CVector>().swap(c);
}
