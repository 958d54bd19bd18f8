/*
 * Evaluates the summed field of balls and tubes and turns its level set into a mesh. Calculate
 * drives everything: Init derives the grid range, marked samples are filled through Potentiel, and
 * the inherited Polygonise calls back into Field to refine the crossings on cell edges. Its
 * vertices and faces are working lists, copied into Object and, if wanted, VB, after which
 * ReleaseWork drops them. Potentiel and Gradiant work in the space of the primitives, so they must
 * be given uncentred positions.
 */
#include "procedural/metaballs.h"

#include <cmath>
#include <cstring>

// A sample at a ball's centre (or on a tube's axis) would be infinite, and an interpolation
// against it not a number: the squared distance is kept above this.
static const float MIN_DISTANCE2 = 1e-12f;

float dist(CVector& a, CVector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// m = (p - a).(b - a) and L2 = |b - a|^2 of the projection of p on ab.
static void project(const CVector& p, const CVector& a, const CVector& b, float& m, float& l2)
{
    const float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    m = (p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez;
    l2 = ex * ex + ey * ey + ez * ez;
}

// Clamps the projection to the ends before dividing. A segment of zero length has m = 0 and
// returns at the first test, so l2 is never a zero divisor. With a = (0,0,0), b = (4,0,0) and p =
// (1,2,0), m = 4, l2 = 16, t = 0.25 and the result is 4, a squared distance.
float DistancePointSegment(CVector& p, CVector& a, CVector& b)
{
    float m, l2;
    project(p, a, b, m, l2);
    if (m <= 0.0f) return dist(p, a);
    if (m >= l2) return dist(p, b);
    const float t = m / l2;
    CVector q;
    q.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    return dist(p, q);
}

// Uses the same tests as DistancePointSegment, so radius and distance belong to the same point of
// the tube. In the example there, radii 1 and 3 give 1 + 2 * 4 / 16 = 1.5.
float PotentielPointSegment(CVector& p, CVector& a, CVector& b, float ra, float rb)
{
    float m, l2;
    project(p, a, b, m, l2);
    if (m <= 0.0f) return ra;
    if (m >= l2) return rb;
    return ra + (rb - ra) * m / l2;
}

CMetaballs::CMetaballs() : Balls(MAX_PRIMITIVES), Tubes(MAX_PRIMITIVES)
{
    for (CMetaball& b : Balls) b = CMetaball{{0, 0, 0}, 0.0f, 0};
    for (CMetaballTube& t : Tubes) t = CMetaballTube{{0, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, 0};
    iterations = 4;
    tolerance = SMALLF2;
    std::strcpy(Object.Name, "Metaballs");
}

CMetaballs::~CMetaballs()
{
    ReleaseWork();
}

static bool finite(const CVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool CMetaballs::add(const CVector& c, float r, int subtract)
{
    // Infinite and NaN values are refused here because Potentiel sums over the whole list, where
    // one NaN would spoil every sample. The vectors keep their full size; nBalls and nTubes alone
    // say how much is in use.
    if (nBalls >= MAX_PRIMITIVES || !finite(c) || !std::isfinite(r)) return false;
    Balls[(size_t)nBalls++] = CMetaball{c, r, subtract};
    return true;
}

bool CMetaballs::addTube(const CVector& a, const CVector& b, float ra, float rb, int subtract)
{
    if (nTubes >= MAX_PRIMITIVES || !finite(a) || !finite(b) || !std::isfinite(ra) || !std::isfinite(rb)) return false;
    Tubes[(size_t)nTubes++] = CMetaballTube{a, b, ra, rb, subtract};
    return true;
}

bool CMetaballs::AddMetaball(CVector centre, float radius) { return add(centre, radius, 0); }
bool CMetaballs::SubMetaball(CVector centre, float radius) { return add(centre, radius, 1); }
bool CMetaballs::AddMetaballTube(CVector a, CVector b, float ra, float rb) { return addTube(a, b, ra, rb, 0); }
bool CMetaballs::SubMetaballTube(CVector a, CVector b, float ra, float rb) { return addTube(a, b, ra, rb, 1); }

void CMetaballs::SetEquipotentielle(float l, float p)
{
    level = l;
    precision = p * 0.01f;
}

// A radius is a strength rather than the visible size: a lone ball meets the level at distance
// sqrt(Radius / level), so radius 4 at level 1 shows a sphere of radius 2.
float CMetaballs::Potentiel(CVector& p)
{
    float sum = 0.0f;
    for (int i = 0; i < nBalls; i++) {
        CMetaball& b = Balls[(size_t)i];
        const float d2 = std::fmax(dist(p, b.Centre), MIN_DISTANCE2);
        sum += b.Subtract ? -b.Radius / d2 : b.Radius / d2;
    }
    for (int i = 0; i < nTubes; i++) {
        CMetaballTube& t = Tubes[(size_t)i];
        const float d2 = std::fmax(DistancePointSegment(p, t.A, t.B), MIN_DISTANCE2);
        const float r = PotentielPointSegment(p, t.A, t.B, t.RadiusA, t.RadiusB);
        sum += t.Subtract ? -r / d2 : r / d2;
    }
    return sum;
}

float CMetaballs::Field(const CVector& p)
{
    CVector q = p;
    return Potentiel(q);
}

CVector CMetaballs::Gradiant(CVector& p)
{
    const float p0 = Potentiel(p);
    CVector g = {0, 0, 0};
    // With tubes the slope is taken by central differences. They are not divided by the step,
    // since only the direction survives the normalisation below.
    if (nTubes > 0) {
        const float h = SMALLF2;
        for (int a = 0; a < 3; a++) {
            CVector plus = p, minus = p;
            (&plus.x)[a] += h;
            (&minus.x)[a] -= h;
            (&g.x)[a] = Potentiel(plus) - Potentiel(minus);
        }
    } else {
        for (int i = 0; i < nBalls; i++) {
            const CMetaball& b = Balls[(size_t)i];
            const float dx = p.x - b.Centre.x, dy = p.y - b.Centre.y, dz = p.z - b.Centre.z;
            const float d2 = std::fmax(dx * dx + dy * dy + dz * dz, MIN_DISTANCE2);
            // This is the derivative of Radius / d2, namely -2 * Radius * offset / d2 squared,
            // with the sign turned for a subtracting ball.
            const float k = (b.Subtract ? 2.0f : -2.0f) * b.Radius / (d2 * d2);
            g.x += k * dx;
            g.y += k * dy;
            g.z += k * dz;
        }
    }
    const float len = g.Norme();
    if (!(len > 0.0f) || !std::isfinite(len)) return CVector{0, 0, 0};
    CVector n = {g.x / len, g.y / len, g.z / len};
    CVector probe = {p.x + 0.1f * n.x, p.y + 0.1f * n.y, p.z + 0.1f * n.z};
    // The gradient points toward the rising field, so a short probe decides whether to turn it
    // round. For a ball of radius 1 at the origin and p = (1,0,0), n starts as (-1,0,0); the probe
    // at 0.9 reads 1.23 against 1, and the result is (1,0,0).
    if (Potentiel(probe) > p0) n = CVector{-n.x, -n.y, -n.z};
    return n;
}

void CMetaballs::Init()
{
    const float s = BoundSeed;
    // The range starts inside out, so that the first primitive replaces both limits.
    float mn[3] = {s, s, s}, mx[3] = {-s, -s, -s};
    auto grow = [&](const CVector& c, float e) {
        for (int a = 0; a < 3; a++) {
            mn[a] = std::fmin(mn[a], (&c.x)[a] - e);
            mx[a] = std::fmax(mx[a], (&c.x)[a] + e);
        }
    };
    if (level > 0.0f) {
        // The reach is Radius / level although a lone ball's surface lies at the square root of
        // that. For small ratios the root is larger, as with 0.25 and 0.5, and the margin of 1
        // added below makes up for it.
        for (int i = 0; i < nBalls; i++) grow(Balls[(size_t)i].Centre, Balls[(size_t)i].Radius / level);
        // The A end counts twice its radius.
        for (int i = 0; i < nTubes; i++) {
            grow(Tubes[(size_t)i].A, 2.0f * Tubes[(size_t)i].RadiusA / level);
            grow(Tubes[(size_t)i].B, Tubes[(size_t)i].RadiusB / level);
        }
    }
    for (int a = 0; a < 3; a++) {
        mn[a] -= 1.0f;
        mx[a] += 1.0f;
        (&BoundMin.x)[a] = mn[a];
        (&BoundMax.x)[a] = mx[a];
        if (cell > 0.0f) {
            // The clamp keeps the conversion to int within range. Truncation goes toward zero and
            // can cut part of a cell off either side, which the three cells added in Calculate
            // cover.
            imin[a] = (int)std::fmax(std::fmin(std::trunc(mn[a] / cell), 1e9f), -1e9f);
            imax[a] = (int)std::fmax(std::fmin(std::trunc(mx[a] / cell), 1e9f), -1e9f);
        }
    }
    vertices.clear();
    faces.clear();
    stamps.clear();
}

void CMetaballs::emptyMesh()
{
    if (Built) Free();
    Object.nVertices = 0;
    Object.nFaces = 0;
}

int CMetaballs::Calculate()
{
    if (nBalls == 0 && nTubes == 0) {
        emptyMesh();
        return -1;
    }
    // Overwrites the caller's iteration count, and the 1 remains for later calls.
    if (VertexBuffer) iterations = 1;
    Init();
    parity = 0;
    if (!(level > 0.0f) || !(cell > 0.0f)) {
        emptyMesh();
        return nCells = 0;
    }
    long long n[3];
    for (int a = 0; a < 3; a++) {
        imin[a] -= 3;
        imax[a] += 3;
        n[a] = (long long)imax[a] - imin[a];
    }
    // Sides reach 2e9 cells (huge radii, tiny cells): their product is taken in floating point,
    // as it passes the 64-bit range.
    if ((double)(n[0] + 1) * (double)(n[1] + 1) * (double)(n[2] + 1) > (double)MAX_SAMPLES) {
        emptyMesh();
        return nCells = 0;
    }
    const long long count = (n[0] + 1) * (n[1] + 1) * (n[2] + 1);
    nCells = (int)(n[0] * n[1] * n[2]);
    // UNMARKED lies below the level, so cells wholly outside the marked blocks are never crossed
    // and yield no faces.
    samples.assign((size_t)count, UNMARKED);
    // x runs fastest and z slowest. Polygonise reads the array with the same layout, so the two
    // must change together.
    auto index = [&](long long a, long long b, long long c) { return (size_t)((c * (n[1] + 1) + b) * (n[0] + 1) + a); };
    // Mark the blocks around ball centres and points along the tubes; only those are evaluated.
    auto mark = [&](const CVector& p) {
        long long c[3];
        // Marks eight samples per axis, from c - 4 to c + 3, clipped to the grid; c = 10 gives 6
        // to 13. Zero means "to be evaluated" in the loop below. Where the surface would pass
        // beyond a block, it is interpolated against UNMARKED instead of searched.
        for (int a = 0; a < 3; a++) c[a] = (long long)std::trunc((&p.x)[a] / cell - (float)imin[a]);
        for (long long z = std::max(c[2] - 4, 0LL); z <= std::min(c[2] + 3, n[2] - 1); z++)
            for (long long y = std::max(c[1] - 4, 0LL); y <= std::min(c[1] + 3, n[1] - 1); y++)
                for (long long x = std::max(c[0] - 4, 0LL); x <= std::min(c[0] + 3, n[0] - 1); x++)
                    samples[index(x, y, z)] = 0.0f;
    };
    for (int i = 0; i < nBalls; i++) mark(Balls[(size_t)i].Centre);
    for (int i = 0; i < nTubes; i++) {
        const CMetaballTube& t = Tubes[(size_t)i];
        // Twenty points from A to 0.95 of the way to B. A tube 100 cells long has them 5 cells
        // apart, so their blocks of eight samples overlap.
        for (int s = 0; s < 20; s++) {
            const float f = 0.05f * (float)s;
            mark(CVector{t.A.x + (t.B.x - t.A.x) * f, t.A.y + (t.B.y - t.A.y) * f, t.A.z + (t.B.z - t.A.z) * f});
        }
    }
    for (long long z = 0; z <= n[2]; z++)
        for (long long y = 0; y <= n[1]; y++)
            for (long long x = 0; x <= n[0]; x++) {
                float& s = samples[index(x, y, z)];
                if (s != 0.0f) continue;
                // The position is formed as the polygoniser forms its cell corners, index times
                // cell, so a stored value is the field at exactly that corner.
                CVector p = {(float)(x + imin[0]) * cell, (float)(y + imin[1]) * cell, (float)(z + imin[2]) * cell};
                s = Potentiel(p);
            }
    // A window of 0 makes the polygoniser share vertices by its search floor and layer stamps.
    window = 0;
    search = FALSE_POSITION;
    tolerance = SMALLF2;
    Polygonise();

    if (Built) Object.Free();
    const int nv = VertexCount(), nf = FaceCount();
    Object.Init(nv, nf);
    Built = 1;
    Centroid = CVector{0, 0, 0};
    if (Centered && nv > 0) {
        // Summed in double, since a float total over many vertices would lose the small terms.
        double s[3] = {0, 0, 0};
        for (const CVector& v : vertices) {
            s[0] += v.x;
            s[1] += v.y;
            s[2] += v.z;
        }
        Centroid = CVector{(float)(s[0] / nv), (float)(s[1] / nv), (float)(s[2] / nv)};
    }
    if (VertexBuffer) {
        VB.Release();
        // The type and the SetNormal calls below both depend on BufferNormals and have to agree.
        // The buffer stays locked across both vertex loops, as positions are written in the first
        // and normals and mapping in the second.
        VB.Type = BufferNormals ? 0x88d : 0x87;
        VB.Init(nv, 3 * nf);
        VB.LockVertices();
        VB.LockIndices();
    }
    for (int f = 0; f < nf; f++) {
        const int* t = &faces[(size_t)(3 * f)];
        Object.Faces[f].Init(t[0], t[1], t[2]);
        if (VertexBuffer) VB.SetIndices(f, t[0], t[1], t[2]);
    }
    for (int v = 0; v < nv; v++) {
        const CVector& p = vertices[(size_t)v];
        Object.Vertices[v].Stok = CVector{p.x - Centroid.x, p.y - Centroid.y, p.z - Centroid.z};
        if (VertexBuffer) VB.SetVertex(v, Object.Vertices[v].Stok);
    }
    Object.SetFaces();
    // Vertex normals from the field; where it has no gradient, from the faces around.
    std::vector<CVector> around;
    for (int v = 0; v < nv; v++) {
        // Takes the original position, not the centred Stok, because the field knows nothing of
        // Centroid.
        CVector p = vertices[(size_t)v];
        CVector g = Gradiant(p);
        if (g.x == 0.0f && g.y == 0.0f && g.z == 0.0f) {
            // Built at most once, and only if some vertex needs it. Each cross product is as long
            // as twice its face's area, so larger faces weigh more in the sum.
            if (around.empty()) {
                around.assign((size_t)nv, CVector{0, 0, 0});
                for (int f = 0; f < nf; f++) {
                    const int* t = &faces[(size_t)(3 * f)];
                    const CVector &a = vertices[(size_t)t[0]], &b = vertices[(size_t)t[1]], &c = vertices[(size_t)t[2]];
                    CVector w;
                    w.cross(CVector{c.x - a.x, c.y - a.y, c.z - a.z}, CVector{b.x - a.x, b.y - a.y, b.z - a.z});
                    for (int k = 0; k < 3; k++) {
                        CVector& s = around[(size_t)t[k]];
                        s = CVector{s.x + w.x, s.y + w.y, s.z + w.z};
                    }
                }
            }
            g = around[(size_t)v];
            g.Normalise();
        }
        CVertex& vx = Object.Vertices[v];
        vx.Norm = g;
        if (BufferNormals) {
            // For a normal of (0,1,0) this gives (0.5, 0.5), and the other formula (0.5, 1).
            vx.Map.Init(g.x * 0.5f + 0.5f, g.y * 0.5f);
        } else {
            vx.Map.Init((g.z + g.x) * 0.25f + 0.5f, g.y * 0.5f + 0.5f);
        }
        if (VertexBuffer) {
            if (BufferNormals) VB.SetNormal(v, g);
            VB.SetTexCoo(v, vx.Map);
        }
    }
    // Undoes the shift of the vertices, so the mesh appears where the primitives are; without
    // Centered both are zero.
    Object.Coo = Centroid;
    std::strcpy(Object.Name, "Metaballs");
    Object.Radius = -1.0f;
    if (VertexBuffer) {
        VB.UnlockVertices();
        VB.UnlockIndices();
        VB.nVerticesActif = nv;
        VB.nIndicesActif = 3 * nf;
    }
    // Empties the lists behind VertexCount and FaceCount, so it comes after the last use of
    // vertices and faces.
    ReleaseWork();
    return nCells;
}

// The buffer is released only while VertexBuffer is set, so the flag should keep the value it had
// in Calculate until this call.
void CMetaballs::Free()
{
    Built = 0;
    if (VertexBuffer) VB.Release();
    Object.Free();
}
