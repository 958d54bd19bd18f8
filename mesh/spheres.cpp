// Latitude-longitude shapes (closed sphere, open spheres with seam copies, dome) and the vertex
// normals smoothed across coincident vertices. Step counts below the least that gives a shape are
// raised to it (2 for the spheres of pole fans, where 2 is the fans alone); every latitude formula
// is written so that a zero radius gives positions at the origin, not not-a-number.
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>

using namespace refine;

namespace {

// cos(phi) * x / (x + x) is cos(phi) * 0.5 for every x but 0, where it would be 0 / 0.
inline float half(float x) { return x != 0.0f ? x / (x + x) : 0.5f; }

inline void shade(CVertex& v, float g) { v.Diffuse.Init(g * g * g, g * g * g, g * g * g, 1); }

// Returns the texture coordinate of column j out of n. Without mirroring it is j / n. With
// mirroring it climbs to 1 at the middle column and falls again: for n = 8, columns 2, 4, 6 and 8
// give 0.5, 1, 0.5 and 0, so both sides of the seam read the same texel. Here n must be at least
// 2, or m would be 0.
inline float mirrorU(int j, int n, int mirror)
{
    if (mirror == 0) return (float)j * (1.0f / (float)n);
    int m = n / 2;
    if (j < m) return (float)j / (float)m;
    return 1.0f - (float)(j - m) / (float)m;
}

// asin of a value even slightly outside -1..1 is not-a-number, and the quotient passed in carries
// rounding.
inline float asinClamped(float s) { return std::asin(s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s)); }

// The rings of OpenSphere and OpenSphereTri: pole vertices, n - 1 rings of n + 1 vertices.
void openRings(CObject3D* o, float x, int n, bool staggered)
{
    // 2 + (n - 1)(n + 1) = n * n + 1 vertices: n = 4 gives 17 vertices and 24 faces. The extra
    // vertex of each ring repeats the position of the first one but has 1 instead of 0 as its last
    // coordinate, so the texture does not run backwards over the closing column.
    beginShape(o, n * n + 1, 2 * n * (n - 1));
    setVertex(o->Vertices[0], 0, 0, -x, -1.5f, 0);
    o->Vertices[0].Diffuse.Init(0, 0, 0, 1);
    setVertex(o->Vertices[1], 0, 0, x, 2.5f, 0);
    o->Vertices[1].Diffuse.Init(1, 1, 1, 1);
    for (int k = 1; k <= n - 1; k++) {
        float phi = (float)k * PI / (float)n;
        float cp = std::cos(phi), sp = std::sin(phi);
        float g = 0.5f - cp * half(x);
        // Every second ring is turned by half a step, beginning with ring k = 2. openFaces picks
        // its diagonals by the same parity, so both must be given the same staggered flag.
        float turn = staggered ? 0.5f * (float)((k - 1) % 2) : 0.0f;
        for (int i = 0; i <= n; i++) {
            float th = ((float)i + turn) * TWO_PI * (1.0f / (float)n);
            CVertex& v = o->Vertices[2 + (k - 1) * (n + 1) + i];
            setVertex(v, x * sp * std::cos(th), x * sp * std::sin(th), -x * cp, g, (float)i * (1.0f / (float)n));
            shade(v, g);
        }
    }
}

// Expects vertices 0 and 1 to be the poles and n - 1 rings of n + 1 vertices to start at vertex 2.
// OpenSphere2 builds its own rings in this layout to reuse the function. The n - 2 bands fill
// faces 0 to 2n(n - 2) - 1 and the two fans take the rest; n = 2 has no band at all.
void openFaces(CObject3D* o, int n, bool staggered)
{
    int f = 0;
    for (int r = 0; r <= n - 3; r++)
        for (int j = 0; j < n; j++) {
            int e = 2 + r * (n + 1) + j;
            f = 2 * n * r + 2 * j;
            // For odd r the lower ring is the turned one, so the vertex of the upper ring lying
            // midway between e and e + 1 is e + n + 2 rather than e + n + 1. The diagonal changes
            // with it to keep the triangles even.
            if (staggered && (r % 2) == 1) {
                o->Triangle(f, e, e + 1, e + n + 2);
                o->Triangle(f + 1, e, e + n + 2, e + n + 1);
            } else {
                o->Triangle(f, e + 1, e + n + 1, e);
                o->Triangle(f + 1, e + 1, e + n + 2, e + n + 1);
            }
        }
    // The last ring starts at vertex c + 2. The fan of pole 0 takes n faces from 2n(n - 2), the
    // fan of pole 1 the next n from n(2n - 3): for n = 4 these are 16 to 19 and 20 to 23. The
    // second fan lists its ring corners in the opposite order because it is seen from the other
    // end.
    int c = (n + 1) * (n - 2);
    for (int i = 0; i < n; i++) {
        o->Triangle(2 * n * (n - 2) + i, 0, i + 3, i + 2);
        o->Triangle(n * (2 * n - 3) + i, 1, c + i + 2, c + i + 3);
    }
}

}  // namespace

// Rings here have n vertices and no seam copy, so n = 4 gives 14 vertices and 24 faces. The last
// column joins back to the first through the modulo, and its texture coordinate therefore runs
// from (n - 1) / n back to 0.
int CObject3D::Sphere(float x, int n)
{
    if (n < 2) n = 2;  // n = 2: a single ring, pole fans only
    beginShape(this, n * (n - 1) + 2, 2 * n * (n - 1));
    setVertex(Vertices[0], 0, 0, -x, -1.5f, 0);
    Vertices[0].Diffuse.Init(0, 0, 0, 1);
    setVertex(Vertices[1], 0, 0, x, 2.5f, 0);
    Vertices[1].Diffuse.Init(1, 1, 1, 1);
    for (int k = 1; k <= n - 1; k++) {
        float phi = (float)k * PI / (float)n;
        float cp = std::cos(phi), sp = std::sin(phi);
        float g = 0.5f - cp * half(x);
        for (int i = 0; i < n; i++) {
            float th = (float)i * TWO_PI * (1.0f / (float)n);
            CVertex& v = Vertices[2 + (k - 1) * n + i];
            setVertex(v, x * sp * std::cos(th), x * sp * std::sin(th), -x * cp, g, (float)i * (1.0f / (float)n));
            shade(v, g);
        }
    }
    for (int r = 0; r <= n - 3; r++)
        for (int i = 0; i < n; i++) {
            int i1 = (i + 1) % n;
            int A = 2 + r * n + i, A1 = 2 + r * n + i1;
            Triangle(2 * n * r + 2 * i, A1, A, A + n);
            Triangle(2 * n * r + 2 * i + 1, A1, A + n, A1 + n);
        }
    // a is the offset of the last ring from vertex 2, and 2 * a is also the number of band faces,
    // where the fans begin.
    int a = n * (n - 2);
    for (int i = 0; i < n; i++) {
        int i1 = (i + 1) % n;
        Triangle(2 * a + i, 0, 2 + i, 2 + i1);
        Triangle(n * (2 * n - 3) + i, 1, a + 2 + i1, a + 2 + i);
    }
    closeShape(this);
    return 1;
}

int CObject3D::OpenSphere(float x, int n)
{
    if (n < 2) n = 2;  // n = 2: a single ring, pole fans only
    openRings(this, x, n, false);
    openFaces(this, n, false);
    closeShape(this);
    return 1;
}

int CObject3D::OpenSphereTri(float x, int n)
{
    if (n < 2) n = 2;  // n = 2: a single ring, pole fans only
    openRings(this, x, n, true);
    openFaces(this, n, true);
    closeShape(this);
    return 1;
}

int CObject3D::OpenSphere2(float x, int n, int mirror)
{
    // The ring step divides by n - 2.
    if (n < 3) n = 3;
    // The counts are those of openRings, but the rings span the full half turn: the first and last
    // collapse onto the poles. For n = 4 they lie at 0, 90 and 180 degrees, and the pole fans have
    // no area.
    beginShape(this, n * n + 1, 2 * n * (n - 1));
    setVertex(Vertices[0], 0, 0, -x, 0, 0);
    setVertex(Vertices[1], 0, 0, x, 0, 0);
    Vertices[0].Diffuse.Init(1, 1, 1, 1);
    Vertices[1].Diffuse.Init(1, 1, 1, 1);
    for (int r = 0; r <= n - 2; r++) {
        float phi = (float)r * PI / (float)(n - 2);
        float cp = std::cos(phi), sp = std::sin(phi);
        float v = std::asin(-cp) * INV_PI + 0.5f;
        for (int j = 0; j <= n; j++) {
            float th = (float)j * TWO_PI / (float)n;
            // Odd columns are turned by a further quarter of a step: for n = 8 the step is 45
            // degrees and the shift 11.25.
            if (j % 2 == 1) th += PI / (float)(2 * n);
            CVertex& vx = Vertices[2 + r * (n + 1) + j];
            setVertex(vx, x * sp * std::cos(th), x * sp * std::sin(th), -x * cp, mirrorU(j, n, mirror), v);
            vx.Diffuse.Init(1, 1, 1, 1);
        }
    }
    openFaces(this, n, false);
    SetFaces();
    CalculateNormals2(-1);
    SetRefTexture();
    return 1;
}

int CObject3D::OpenSphere2(float x, int n) { return OpenSphere2(x, n, 0); }

int CObject3D::OpenSphere3(float x, int n, int mirror)
{
    if (n < 2) n = 2;
    // There are no separate pole vertices: n rings of n + 1 vertices run from pole to pole along
    // y, the end rings collapsed to a point. For n = 4 that is 20 vertices and 24 faces.
    beginShape(this, n * (n + 1), 2 * n * (n - 1));
    for (int i = 0; i <= n - 1; i++) {
        float phi = (float)i * PI / (float)(n - 1);
        float cp = std::cos(phi);
        float rho = x * std::sin(phi), h = -x * cp;
        float v = asinClamped(x != 0.0f ? h / x : -cp) * INV_PI + 0.5f;
        for (int j = 0; j <= n; j++) {
            float th = (float)j * TWO_PI / (float)n;
            CVertex& vx = Vertices[i * (n + 1) + j];
            setVertex(vx, rho * std::cos(th), h, rho * std::sin(th), mirrorU(j, n, mirror), v);
            vx.Diffuse.Init(1, 1, 1, 1);
        }
    }
    for (int j = 0; j <= n - 2; j++)
        for (int k = 0; k < n; k++) {
            int e = j * (n + 1) + k;
            int f = 2 * (j * n + k);
            Triangle(f, e + 1, e + n + 1, e);
            Triangle(f + 1, e + 1, e + n + 2, e + n + 1);
        }
    SetFaces();
    // The corner order is that of openFaces, but the axis is y instead of z. Exchanging two axes
    // mirrors the mesh, so the same order faces the other way; the orientation is settled before
    // the normals are computed.
    InverseOrientation(1);
    CalculateNormals2(-1);
    SetRefTexture();
    return 1;
}

int CObject3D::OpenSphere3(float x, int n) { return OpenSphere3(x, n, 0); }

int CObject3D::Dome(float x, int n)
{
    if (n < 2) n = 2;
    const int m = n / 2;
    // One pole and m rings: n = 6 gives m = 3, 22 vertices and 30 faces. The rings lie at 0, 30
    // and 60 degrees from the open rim towards the pole at y = -x, which is vertex 0 and not a
    // ring.
    beginShape(this, m * (n + 1) + 1, n + 2 * n * (m - 1));
    setVertex(Vertices[0], 0, -x, 0, -1.5f, 0);
    Vertices[0].Diffuse.Init(0, 0, 0, 1);
    for (int i = 0; i < m; i++) {
        float phi = (float)i * HALF_PI / (float)m;
        float cp = std::cos(phi), sp = std::sin(phi);
        float d = 0.5f - sp * half(x);
        for (int j = 0; j <= n; j++) {
            float th = ((float)j + 0.5f * (float)(i % 2)) * TWO_PI * (1.0f / (float)n);
            CVertex& v = Vertices[1 + i * (n + 1) + j];
            setVertex(v, x * cp * std::cos(th), -x * sp, x * cp * std::sin(th), d, (float)j * (1.0f / (float)n));
            shade(v, d);
        }
    }
    for (int i = 0; i <= m - 2; i++)
        for (int j = 0; j < n; j++) {
            int p = 1 + i * (n + 1) + j;
            int f = 2 * n * i + 2 * j;
            // Odd rings are turned by half a step, so the diagonal alternates as in openFaces.
            if (i % 2 == 0) {
                Triangle(f, p + 1, p + n + 1, p);
                Triangle(f + 1, p + 1, p + n + 2, p + n + 1);
            } else {
                Triangle(f, p, p + 1, p + n + 2);
                Triangle(f + 1, p, p + n + 2, p + n + 1);
            }
        }
    int c = 1 + (m - 1) * (n + 1);
    for (int i = 0; i < n; i++) Triangle(2 * n * (m - 1) + i, 0, c + i, c + i + 1);
    closeShape(this);
    return 1;
}

// With morph keys, Calc serves as scratch space for the base positions. With a tag other than -1,
// the tag of every vertex is overwritten.
int CObject3D::CalculateNormals2(int tag)
{
    if (Status == 88) return 0;
    if (nKeys > 0) {
        // Each key's normals from its own positions; the base positions are put back after.
        for (int i = 0; i < nVertices; i++) Vertices[i].Calc = Vertices[i].Stok;
        for (int k = 0; k < nKeys && k < 1024; k++) {
            if (!Keys[k]) continue;
            for (int i = 0; i < nVertices; i++) Vertices[i].Stok = keyPos(this, k, i);
            CalculateNormalsBasic(-1);
            for (int i = 0; i < nVertices; i++) setKeyRecord(this, k, i, Vertices[i].Stok, Vertices[i].Norm);
        }
        // This must come before the final pass below, which otherwise would compute the base
        // normals from the last key's positions.
        for (int i = 0; i < nVertices; i++) Vertices[i].Stok = Vertices[i].Calc;
    }
    if (tag == -1) {
        // Zeroed normals, position keys in coef, tag2 1, every face normal added to all vertices
        // at its corners' positions, then unit length: the basic all-smoothing routine.
        CalculateNormalsBasic(-1);
        return 1;
    }
    // Another tag: the faces bearing it, accumulated on their own corners.
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = -1;
    // Clearing is a pass of its own: a vertex shared by several faces would lose what earlier
    // faces added if it were zeroed during the accumulation.
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        if (f.tag != tag) continue;
        for (int c = 0; c < 3; c++) {
            CVertex& v = Vertices[c == 0 ? f.v0 : (c == 1 ? f.v1 : f.v2)];
            v.tag = 0;
            v.Norm.Init(0, 0, 0);
        }
    }
    for (int i = 0; i < nFaces; i++)
        if (Faces[i].tag == tag) FaceNormalePrecalcTag(&Faces[i], this);
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].tag == 0) {
            CVector& n = Vertices[i].Norm;
            float l = n.Norme();
            // A normal whose contributions cancel out stays zero instead of being divided by 0.
            if (l > 0.0f) n = vscale(n, 1.0f / l);
        }
    return 1;
}
