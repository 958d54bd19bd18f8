// Round primitives: shapes made of rings of vertices about an axis (disk, cone, cylinders,
// tapered tube, arrow, horn, torus, arches). Ring counts below three (two for the arrow, one for
// the arch) are raised to that minimum: fewer sides give no solid and some formulas divide by
// the count.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>
#include <cstdlib>

using namespace refine;

namespace {

inline int atLeast(int n, int m) { return n < m ? m : n; }

// The ring is laid on a circle of radius 0.5 about the middle of the unit map square: angle 0 goes
// to (1, 0.5), a quarter turn to (0.5, 1).
void capMap(CVertex& v, float th) { v.Map.Init(0.5f * std::cos(th) + 0.5f, 0.5f * std::sin(th) + 0.5f); }

// The tube of Cylindre3: two rings of d + 1 vertices along z, the last of each a copy of the first.
void tube(CObject3D* o, float h, float r1, float r2, int d)
{
    // Two faces are reserved per side because each Carre call fills the face index it is given and
    // the one after it. The tube has no cap faces.
    beginShape(o, 2 * d + 2, 2 * d);
    for (int j = 0; j < d; j++) {
        float th = (float)j * TWO_PI / (float)d;
        float c = std::cos(th), s = std::sin(th);
        setVertex(o->Vertices[j], r1 * c, r1 * s, h / 2, (float)j / (float)d, 0);
        setVertex(o->Vertices[d + 1 + j], r2 * c, r2 * s, -h / 2, (float)j / (float)d, 1);
    }
    // The seam vertices are copied rather than computed at a full turn: the sine of a rounded 2 pi
    // is not exactly 0, and the two edges would then miss each other slightly.
    o->Vertices[d] = o->Vertices[0];
    o->Vertices[2 * d + 1] = o->Vertices[d + 1];
    // With d = 3 the upper ring is 0 to 3 and the lower 4 to 7. The last side, i = 2, takes
    // corners 2, 3, 7, 6, so it ends on the copies and needs no modulo.
    for (int i = 0; i < d; i++) o->Carre(2 * i, i, i + 1, d + i + 2, d + i + 1);
}

// Builds an open flared tube along z from four rings of d + 1 vertices, joined by three bands of 2
// * d faces. Callers must pass d already raised to its minimum, and finish the shape themselves.
void horn(CObject3D* o, float l, float r1, float r2, int d)
{
    beginShape(o, 4 * d + 4, 6 * d);
    // The end ring is 1.5 times r2 wide, not r2. For r1 = 1 and r2 = 2 the radii are 1, 1.3, 1.5
    // and 3, so most of the widening falls in the last band.
    const float rad[4] = {r1, 0.3f * r2 + 0.7f * r1, (r1 + r2) * 0.5f, 1.5f * r2};
    const float hgt[4] = {l / 2, -0.100000024f * l, -0.3f * l, -l / 2};
    // Each value is the share of the length already covered at that ring, so the map is not
    // stretched between bands. The second ring, at -0.1 l, lies 0.6 l below the top. Change these
    // together with hgt.
    const float vs[4] = {0.0f, 0.6f, 0.8f, 1.0f};
    for (int k = 0; k < 4; k++) {
        for (int j = 0; j < d; j++) {
            float th = (float)j * TWO_PI / (float)d;
            // For d = 3 the last ring replaces this with a radius from 1 to about 1.47 times r2.
            // That draws on the program's shared rand sequence, so two such horns can differ, and
            // building one shifts the numbers later callers get.
            float r = rad[k];
            // The three-sided bell is roughened, one random radius per vertex.
            if (k == 3 && d == 3) r = (1.0f + (float)(std::rand() % 15) * 0.0333333351f) * r2;
            setVertex(o->Vertices[k * (d + 1) + j], r * std::cos(th), r * std::sin(th), hgt[k], (float)j / (float)d,
                      vs[k]);
        }
        // The copy also carries over a random radius; computing the seam vertex afresh would draw
        // another one and tear the bell open.
        o->Vertices[k * (d + 1) + d] = o->Vertices[k * (d + 1)];
    }
    for (int u = 0; u < d; u++) {
        // Ring k starts at vertex k * (d + 1), and band k at face 2 * d * k; the three calls are
        // the same quad moved on by one ring each time.
        o->Carre(2 * u, u, u + 1, d + u + 2, d + u + 1);
        o->Carre(2 * d + 2 * u, d + u + 1, d + u + 2, 2 * d + u + 3, 2 * d + u + 2);
        o->Carre(4 * d + 2 * u, 2 * d + u + 2, 2 * d + u + 3, 3 * d + u + 4, 3 * d + u + 3);
    }
}

// Arches: sections from -pi to 0 (the lower half circle) between radii R1 and R2, depth -w..+w,
// lifted by t. Shared: one vertex per section corner (Arc0); otherwise two per corner and end caps.
void arch(CObject3D* o, float R1, float R2, float w, float t, int n, bool shared)
{
    // Both layouts have the same faces: four sides of two triangles per step, plus two for each
    // end. Only the vertices differ: for n = 8, 36 shared against 80 separate, the latter
    // including eight for the ends.
    if (shared) beginShape(o, 4 * n + 4, 8 * n + 4);
    else beginShape(o, 8 * n + 16, 8 * n + 4);
    const int per = shared ? 4 : 8;
    for (int i = 0; i <= n; i++) {
        float a = (float)i * PI * (1.0f / (float)n) - PI;
        float c = std::cos(a), s = std::sin(a);
        float u = (float)i / (float)n;
        CVertex* v = &o->Vertices[per * i];
        // In the separate layout the four corners are written twice. Copies 0 to 3 serve the two
        // curved surfaces and copies 4 to 7 the flat sides at -w and +w, so no vertex belongs to
        // both kinds.
        for (int rep = 0; rep < per / 4; rep++) {
            setVertex(v[4 * rep], R1 * c, R1 * s, -w, u, 0.5f);
            setVertex(v[4 * rep + 1], R1 * c, R1 * s, w, u, 0.0f);
            setVertex(v[4 * rep + 2], R2 * c, R2 * s, -w, u, 0.5f);
            setVertex(v[4 * rep + 3], R2 * c, R2 * s, w, u, 1.0f);
        }
    }
    if (shared) {
        for (int j = 0; j < n; j++) {
            int s = 4 * j;
            o->Carre(8 * j, s, s + 4, s + 5, s + 1);
            o->Carre(8 * j + 2, s + 3, s + 7, s + 6, s + 2);
            o->Carre(8 * j + 4, s + 1, s + 5, s + 7, s + 3);
            o->Carre(8 * j + 6, s + 2, s + 6, s + 4, s);
        }
        o->Carre(8 * n, 0, 1, 3, 2);
        o->Carre(8 * n + 2, 4 * n + 2, 4 * n + 3, 4 * n + 1, 4 * n);
    } else {
        int m = 8 * n;
        // The sine of pi rounded to float is this small number, not 0. Using it puts the end
        // corners at the same height as those of the first section.
        const float sinPi = 8.74227766e-08f;
        setVertex(o->Vertices[m + 8], -R1, sinPi * R1, -w);
        setVertex(o->Vertices[m + 9], -R1, sinPi * R1, w);
        setVertex(o->Vertices[m + 10], -R2, sinPi * R2, -w);
        setVertex(o->Vertices[m + 11], -R2, sinPi * R2, w);
        setVertex(o->Vertices[m + 12], R1, 0, -w);
        setVertex(o->Vertices[m + 13], R1, 0, w);
        setVertex(o->Vertices[m + 14], R2, 0, -w);
        setVertex(o->Vertices[m + 15], R2, 0, w);
        for (int j = 0; j < n; j++) {
            int s = 8 * j;
            o->Carre(s, s, s + 8, s + 9, s + 1);
            o->Carre(s + 2, s + 3, s + 11, s + 10, s + 2);
            o->Carre(s + 4, s + 5, s + 13, s + 15, s + 7);
            o->Carre(s + 6, s + 6, s + 14, s + 12, s + 4);
        }
        // The sections take vertices 0 to 8 * n + 7, so the end corners start at m + 8, while the
        // end faces start at m, right after the sides.
        o->Carre(m, m + 8, m + 9, m + 11, m + 10);
        o->Carre(m + 2, m + 14, m + 15, m + 13, m + 12);
    }
    // The lift comes after every vertex is placed, so that the end corners move along with the
    // sections.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.y += t;
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    closeShape(o);
}

}  // namespace

// Builds a flat disk in the plane y = 0 from n + 1 concentric rings cut into len sectors.
int CObject3D::Disk(float r, int len, int n)
{
    len = atLeast(len, 3);
    n = atLeast(n, 1);
    beginShape(this, (n + 1) * (len + 1), 2 * len * n);
    for (int i = 0; i <= n; i++) {
        // Ring 0 has radius 0, so its len + 1 vertices all lie at the centre, and one triangle of
        // each innermost quad has no area.
        float rho = (float)i * r * (1.0f / (float)n);
        for (int j = 0; j <= len; j++) {
            float th = (float)j * TWO_PI / (float)len;
            setVertex(Vertices[i * (len + 1) + j], rho * std::cos(th), 0, rho * std::sin(th), (float)j / (float)n,
                      (float)i * (1.0f / (float)n));
        }
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < len; j++) {
            int b = i * (len + 1) + j;
            Carre(2 * (i * len + j), b, b + 1, b + len + 2, b + len + 1);
        }
    closeShape(this);
    return 1;
}

// The apex is at y = -h/2 and the base at y = +h/2, so the cone points down the y axis. The base
// ring is stored twice, from 2 for the sides and from n + 2 for the base, so the two share no
// vertices.
int CObject3D::Cone(float h, float r, int n)
{
    n = atLeast(n, 3);
    beginShape(this, 2 * n + 2, 2 * n);
    setVertex(Vertices[0], 0, -h / 2, 0);
    setVertex(Vertices[1], 0, h / 2, 0);
    for (int k = 0; k < n; k++) {
        float th = (float)k * TWO_PI / (float)n;
        float x = r * std::cos(th), z = r * std::sin(th);
        setVertex(Vertices[2 + k], x, h / 2, z);
        setVertex(Vertices[n + 2 + k], x, h / 2, z);
    }
    for (int k = 0; k < n; k++) {
        Triangle(k, 0, 2 + (k + 1) % n, 2 + k);
        Triangle(n + k, 1, n + 2 + k, n + 2 + (k + 1) % n);
    }
    closeShape(this);
    return 1;
}

// Closed cylinder along z: two cap centres, then four rings of c + 1 vertices in the order top
// cap, top of side, bottom of side, bottom cap.
int CObject3D::Cylindre(float h, float r, int c)
{
    c = atLeast(c, 3);
    beginShape(this, 4 * c + 6, 4 * c);
    setVertex(Vertices[0], 0, 0, h / 2, 0.5f, 0.5f);
    setVertex(Vertices[1], 0, 0, -h / 2, 0.5f, 0.5f);
    for (int i = 0; i <= c; i++) {
        float th = (float)i * TWO_PI * (1.0f / (float)c);
        float x = r * std::cos(th), y = r * std::sin(th);
        float u = (float)i / (float)c;
        setVertex(Vertices[2 + i], x, y, h / 2);
        capMap(Vertices[2 + i], th);
        setVertex(Vertices[c + 3 + i], x, y, h / 2, u, 0);
        setVertex(Vertices[2 * c + 4 + i], x, y, -h / 2, u, 1);
        setVertex(Vertices[3 * c + 5 + i], x, y, -h / 2);
        capMap(Vertices[3 * c + 5 + i], th);
    }
    for (int j = 0; j < c; j++) {
        // The caps wrap back to the first corner, while the sides run on to the extra vertex where
        // u is 1; wrapping there would run the map backwards across the last side.
        int g = (j + 1) % c;
        Carre(2 * c + 2 * j, c + 3 + j, c + 4 + j, 2 * c + 5 + j, 2 * c + 4 + j);
        Triangle(j, 0, 2 + g, 2 + j);
        Triangle(c + j, 1, 3 * c + 5 + j, 3 * c + 5 + g);
    }
    closeShape(this);
    return 1;
}

namespace {

// The faceted sides and cap rings of Cylindre2 and Cylindre2pair, from vertex base o0 on.
void facetedSides(CObject3D* o, float h, float r, int n, int o0, int capTop, int capBottom)
{
    const float SM[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < n; i++) {
        float t0 = (float)i * TWO_PI * (1.0f / (float)n);
        // The last side ends on the first corner itself (2 pi rounds away from 0): the seam closes.
        float t1 = (float)((i + 1) % n) * TWO_PI * (1.0f / (float)n);
        float c0 = r * std::cos(t0), s0 = r * std::sin(t0), c1 = r * std::cos(t1), s1 = r * std::sin(t1);
        CVertex* v = &o->Vertices[o0 + 4 * i];
        setVertex(v[0], c0, h / 2, s0, SM[0][0], SM[0][1]);
        setVertex(v[1], c1, h / 2, s1, SM[1][0], SM[1][1]);
        setVertex(v[2], c1, -h / 2, s1, SM[2][0], SM[2][1]);
        setVertex(v[3], c0, -h / 2, s0, SM[3][0], SM[3][1]);
        setVertex(o->Vertices[capTop + i], c0, h / 2, s0);
        capMap(o->Vertices[capTop + i], t0);
        setVertex(o->Vertices[capBottom + i], c0, -h / 2, s0);
        capMap(o->Vertices[capBottom + i], t0);
    }
}

}  // namespace

int CObject3D::Cylindre2(float h, float r, int n)
{
    n = atLeast(n, 3);
    beginShape(this, 6 * n, 4 * n - 4);
    facetedSides(this, h, r, n, 0, 4 * n, 5 * n);
    for (int i = 0; i < n; i++) {
        Triangle(2 * i, 4 * i, 4 * i + 1, 4 * i + 2);
        Triangle(2 * i + 1, 4 * i, 4 * i + 2, 4 * i + 3);
    }
    // Each cap is a fan from its first corner, with n - 2 triangles and no centre vertex. For n =
    // 6 the top takes faces 12 to 15 and the bottom 16 to 19, which fills the 20 reserved.
    for (int k = 0; k <= n - 3; k++) {
        Triangle(2 * n + k, 4 * n, 4 * n + 2 + k, 4 * n + 1 + k);
        Triangle(3 * n - 2 + k, 5 * n, 5 * n + 1 + k, 5 * n + 2 + k);
    }
    closeShape(this);
    return 1;
}

int CObject3D::Cylindre2pair(float h, float r, int n)
{
    n = atLeast(n, 3);
    beginShape(this, 6 * n + 2, 4 * n);
    // The two cap centres come first, which shifts the sides to vertex 2 and the cap rings to 4 *
    // n + 2.
    const int c = 4 * n + 2;
    setVertex(Vertices[0], 0, h / 2, 0);
    setVertex(Vertices[1], 0, -h / 2, 0);
    facetedSides(this, h, r, n, 2, c, c + n);
    for (int i = 0; i < n; i++) {
        Triangle(2 * i, 4 * i + 2, 4 * i + 3, 4 * i + 4);
        Triangle(2 * i + 1, 4 * i + 2, 4 * i + 4, 4 * i + 5);
    }
    for (int k = 0; k < n; k++) {
        int o = (k + 1) % n;
        // Top and bottom triangles alternate, even offsets for the top and odd for the bottom.
        // They run round the ring in opposite orders because the caps face opposite ways.
        Triangle(2 * n + 2 * k, 0, c + o, c + k);
        Triangle(2 * n + 2 * k + 1, 1, c + n + k, c + n + o);
    }
    closeShape(this);
    InvertYMap();
    InvertXMap();
    return 1;
}

// Open tube with radius r1 at z = +h/2 and r2 at z = -h/2.
int CObject3D::Cylindre3(float h, float r1, float r2, int d)
{
    tube(this, h, r1, r2, atLeast(d, 3));
    closeShape(this);
    return 1;
}

// Gives the same tube as Cylindre3 but clears the face tags and leaves out the closeShape step.
void CObject3D::Cylindre3void(float h, float r1, float r2, int d)
{
    tube(this, h, r1, r2, atLeast(d, 3));
    for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
}

int CObject3D::Arrow(float l, float r, int n)
{
    n = atLeast(n, 2);
    beginShape(this, 4 * n + 1, 8 * n - 2);
    // Rings from tail to head: for l = 10 and r = 1 they lie at z = 0, 0, 8, 8 with radii 1, 1, 1,
    // 2, and the tip is at 10. The tail ring is doubled so that its cap and the shaft use separate
    // vertices; the band between the pair has no area.
    const float hf[4] = {0.0f, 0.0f, 0.8f, 0.8f}, rf[4] = {1, 1, 1, 2}, grey[4] = {1, 1, 1, 0.75f};
    setVertex(Vertices[0], 0, 0, l);
    Vertices[0].Diffuse.Init(1, 1, 1, 1);
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < n; j++) {
            float th = (float)j * TWO_PI / (float)n;
            float rho = rf[k] * r;
            CVertex& v = Vertices[1 + k * n + j];
            setVertex(v, rho * std::cos(th), rho * std::sin(th), hf[k] * l);
            v.Diffuse.Init(grey[k], grey[k], grey[k], 1);
            capMap(v, th);
        }
    for (int j = 0; j < n; j++) Triangle(j, 3 * n + 1 + j, 0, 3 * n + 1 + (j + 1) % n);
    for (int k = 0; k < 3; k++)
        for (int j = 0; j < n; j++) {
            int p = 1 + k * n + j, q = 1 + (k + 1) * n + j;
            int p1 = 1 + k * n + (j + 1) % n, q1 = 1 + (k + 1) * n + (j + 1) % n;
            Triangle(n + 2 * n * k + 2 * j, p, q, q1);
            Triangle(n + 2 * n * k + 2 * j + 1, p, q1, p1);
            Vertices[p].Map.Init(0, 0);
            Vertices[q].Map.Init(1, 0);
            Vertices[q1].Map.Init(1, 1);
            Vertices[p1].Map.Init(0, 1);
        }
    // The tail cap is a fan over the first ring, vertices 1 to n. With n = 2 the loop adds
    // nothing, which agrees with the 8 * n - 2 faces reserved.
    for (int i = 2; i <= n - 1; i++) Triangle(7 * n + i - 2, 1, i, i + 1);
    for (int i = 0; i < nFaces; i++) {
        Faces[i].nL = 0;
        Faces[i].nT = 0;
        Faces[i].flag = 0;
        Faces[i].tag = 0;
    }
    closeShapeShort(this);
    return 1;
}

int CObject3D::CorDeChasse(float l, float r1, float r2, int d)
{
    horn(this, l, r1, r2, atLeast(d, 3));
    closeShape(this);
    return 1;
}

// Same horn as CorDeChasse, with the tags cleared and no closeShape.
void CObject3D::CorDeChassevoid(float l, float r1, float r2, int d)
{
    horn(this, l, r1, r2, atLeast(d, 3));
    for (int i = 0; i < nFaces; i++) Faces[i].tag = 0;
}

int CObject3D::Tore(float a, float b, int c)
{
    c = atLeast(c, 3);
    // Integer division: c = 5 gives 7 sections round the axis, c = 3 gives 4.
    const int m = (3 * c) / 2;
    beginShape(this, c * m, 2 * c * m);
    for (int i = 0; i < m; i++) {
        float phi = (float)i * TWO_PI / (float)m;
        for (int j = 0; j < c; j++) {
            float psi = (float)j * TWO_PI / (float)c;
            // a is the distance from the y axis to the middle of the tube and b the radius of the
            // tube itself.
            float A = b * std::cos(psi) + a;
            CVertex& v = Vertices[i * c + j];
            setVertex(v, A * std::cos(phi), b * std::sin(psi), A * std::sin(phi), (float)i / (float)m, (float)j / (float)c);
            v.Diffuse.Init(1, 1, 1, 1);
        }
    }
    for (int i = 0; i < m; i++)
        for (int j = 1; j <= c; j++) {
            // Both directions close by modulo, with no seam copies. For c = 3 the last quad, i = 3
            // and j = 3, joins corners 11, 9, 0 and 2 and fills faces 22 and 23 of 24.
            int w = j % c, v = c * ((i + 1) % m);
            Carre(2 * (i * c + j - 1), i * c + j - 1, i * c + w, v + w, v + j - 1);
        }
    closeShape(this);
    return 1;
}

int CObject3D::Arc(float a, float b, int n)
{
    // The lift is the mean radius, which brings the middle of the arch's lowest section to y = 0.
    // For a = 2 and b = 1 that section spans -0.5 to 0.5 and the ends stand at 2.5.
    arch(this, a, a + b, b, (a + a + b) * 0.5f, atLeast(n, 1), false);
    return 1;
}

int CObject3D::Arc1(float a, float b, float c, int n)
{
    // Takes both radii and the half depth separately; with b = a + c it gives the same shape as
    // Arc(a, c, n).
    arch(this, a, b, c, (a + a + c) * 0.5f, atLeast(n, 1), false);
    return 1;
}

int CObject3D::Arc0(float a, float b, int n)
{
    // Same dimensions as Arc, but the sides and ends share their corner vertices.
    arch(this, a, a + b, b, (a + a + b) * 0.5f, atLeast(n, 1), true);
    return 1;
}
