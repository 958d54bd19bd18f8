// The primitive frame and the flat and box shapes: face writers and the builders of boxes,
// pyramids, prisms, planes, triangles, quads, grids and bones.
#include "mesh/object3d.h"
#include "mesh/refine.h"

using namespace refine;

namespace {

// Corners 0 to 3 lie at z = +1 and 4 to 7 repeat the same x and y at z = -1, so k + 4 is the
// corner behind k. CUBE_QUADS and CubeWorld rely on this numbering.
const float CUBE_CORNERS[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                  {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
// Follows x and y only: u grows with x and v falls with y, so corners k and k + 4 share a mapping.
const float CUBE_MAP[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The sides in order: z = +1, y = -1, x = -1, y = +1, x = +1, z = -1. All six list their corners
// the same way round as seen from outside; a reordered row would face the other way.
const int CUBE_QUADS[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 0, 4, 5}, {2, 1, 5, 6}, {4, 7, 6, 5}};
// Four corners of its own for each side, in the order y = -1, y = +1, x = +1, z = +1, x = -1, z =
// -1. In the last four sides the first two corners are the lower ones, so SIDE_MAP puts v = 0 at
// the bottom.
const float CUBE2_CORNERS[24][3] = {
    {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1},  {-1, 1, -1}, {1, 1, -1},  {1, 1, 1},  {-1, 1, 1},
    {1, -1, -1}, {1, -1, 1},   {1, 1, 1},   {1, 1, -1},  {1, -1, 1},  {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1},
    {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
const float SIDE_MAP[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Quad k fills faces 2k and 2k + 1, so the shape must have 12 faces and its 8 vertices numbered as
// in CUBE_CORNERS.
void cubeQuads(CObject3D* o)
{
    for (int k = 0; k < 6; k++) o->Carre(2 * k, CUBE_QUADS[k][0], CUBE_QUADS[k][1], CUBE_QUADS[k][2], CUBE_QUADS[k][3]);
}

void cube2Vertices(CObject3D* o, float a, float b, float c)
{
    for (int i = 0; i < 24; i++)
        setVertex(o->Vertices[i], CUBE2_CORNERS[i][0] * (a / 2), CUBE2_CORNERS[i][1] * (b / 2),
                  CUBE2_CORNERS[i][2] * (c / 2), SIDE_MAP[i % 4][0], SIDE_MAP[i % 4][1]);
}

// For the builders that fill their vertices directly instead of through setVertex.
void white(CVertex& v) { v.Diffuse.Init(1, 1, 1, 1); }

}  // namespace

// Splits the quad along the diagonal a-c into faces n and n + 1. The mapping goes into the faces'
// own corners, so quads that share vertices can still each show the whole square.
void CObject3D::Carre(int n, int a, int b, int c, int d)
{
    CFace& f = Faces[n];
    CFace& g = Faces[n + 1];
    f.Init(a, b, c);
    f.tag = 0;
    f.mp0.Init(0, 0);
    f.mp1.Init(1, 0);
    f.mp2.Init(1, 1);
    g.Init(a, c, d);
    g.tag = 0;
    g.mp0.Init(0, 0);
    g.mp1.Init(1, 1);
    g.mp2.Init(0, 1);
}

// Same split as Carre, but the mapping is written to the vertices: where two quads share a vertex,
// the last one written decides it.
void CObject3D::Carre2(int n, int a, int b, int c, int d)
{
    Faces[n].Init(a, b, c);
    Faces[n].tag = 0;
    Faces[n + 1].Init(a, c, d);
    Faces[n + 1].tag = 0;
    Vertices[a].Map.Init(0, 0);
    Vertices[b].Map.Init(1, 0);
    Vertices[c].Map.Init(1, 1);
    Vertices[d].Map.Init(0, 1);
}

// Writes no mapping at all; the corners keep whatever their vertices hold.
void CObject3D::Triangle(int n, int a, int b, int c)
{
    Faces[n].Init(a, b, c);
    Faces[n].tag = 0;
}

int CObject3D::Cube(float a, float b, float c)
{
    beginShape(this, 8, 12);
    for (int k = 0; k < 8; k++)
        setVertex(Vertices[k], CUBE_CORNERS[k][0] * (a / 2), CUBE_CORNERS[k][1] * (b / 2), CUBE_CORNERS[k][2] * (c / 2),
                  CUBE_MAP[k][0], CUBE_MAP[k][1]);
    cubeQuads(this);
    closeShape(this);
    return 1;
}

int CObject3D::CubeWorld(float x0, float y0, float z0, float x1, float y1, float z1)
{
    beginShape(this, 8, 12);
    for (int k = 0; k < 8; k++) {
        // Repeats the signs of CUBE_CORNERS: k = 6 gives (x1, y0, z0), as (1, -1, -1) does there.
        // Swapping the two ends of one axis mirrors the box and so turns its faces round.
        float x = (k == 1 || k == 2 || k == 5 || k == 6) ? x1 : x0;
        float y = (k == 0 || k == 1 || k == 4 || k == 5) ? y1 : y0;
        float z = k <= 3 ? z1 : z0;
        setVertex(Vertices[k], x, y, z, CUBE_MAP[k][0], CUBE_MAP[k][1]);
    }
    cubeQuads(this);
    closeShape(this);
    return 1;
}

// A cube whose four z = +1 corners are drawn together at (0, 0, c/2). Of the 12 faces written, 6
// have an area: one per sloping side and two for the base. The first quad and the first triangle
// of each sloping side collapse.
int CObject3D::Pyramid(float a, float b, float c)
{
    beginShape(this, 8, 12);
    for (int k = 0; k < 8; k++) {
        if (k < 4) setVertex(Vertices[k], 0, 0, c / 2, CUBE_MAP[k][0], CUBE_MAP[k][1]);
        else
            setVertex(Vertices[k], CUBE_CORNERS[k][0] * (a / 2), CUBE_CORNERS[k][1] * (b / 2),
                      CUBE_CORNERS[k][2] * (c / 2), CUBE_MAP[k][0], CUBE_MAP[k][1]);
    }
    cubeQuads(this);
    closeShape(this);
    return 1;
}

int CObject3D::Cube2(float a, float b, float c)
{
    beginShape(this, 24, 12);
    cube2Vertices(this, a, b, c);
    // No vertex is shared between sides, hence 24 of them: side 2 uses vertices 8 to 11 and faces
    // 4 and 5.
    for (int k = 0; k < 6; k++) Carre(2 * k, 4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3);
    closeShape(this);
    return 1;
}

int CObject3D::Cube2i(float a, float b, float c)
{
    beginShape(this, 24, 12);
    cube2Vertices(this, a, b, c);
    for (int k = 0; k < 2; k++) {
        // Turned inwards by swapping the second and third corners; the corner mappings stay.
        Carre(2 * k, 4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3);
        for (int f = 2 * k; f <= 2 * k + 1; f++) {
            int t = Faces[f].v1;
            Faces[f].v1 = Faces[f].v2;
            Faces[f].v2 = t;
        }
    }
    // The other four sides are turned by listing their corners backwards, so here the face mapping
    // starts at corner 4k + 3.
    for (int k = 2; k < 6; k++) Carre(2 * k, 4 * k + 3, 4 * k + 2, 4 * k + 1, 4 * k);
    closeShape(this);
    InvertXMap();
    return 1;
}

// The radius of the triangle's corners is a, not its side length, and b is the height along y.
// Rings 0 and 3 belong to the caps, 1 and 2 to the sides, so caps and sides share no vertices: 4
// rings of 3 make 12.
int CObject3D::Prism(float a, float b)
{
    beginShape(this, 12, 8);
    const float us[3] = {0.0f, 0.33333334f, 0.6666667f};
    for (int L = 0; L < 4; L++) {
        float y = L < 2 ? -b / 2 : b / 2;
        float v = L < 2 ? 0.0f : 1.0f;
        setVertex(Vertices[3 * L], a, y, 0, us[0], v);
        setVertex(Vertices[3 * L + 1], -0.50000006f * a, y, 0.8660254f * a, us[1], v);
        setVertex(Vertices[3 * L + 2], -0.4999999f * a, y, -0.86602545f * a, us[2], v);
    }
    Triangle(0, 0, 1, 2);
    // The top cap runs the opposite way to the bottom one, so that the two face away from each
    // other.
    Triangle(1, 9, 11, 10);
    Carre(2, 6, 7, 4, 3);
    Carre(4, 7, 8, 5, 4);
    Carre(6, 8, 6, 3, 5);
    closeShape(this);
    return 1;
}

// Here x is half the side: the square runs from -x to x. The vertex mapping spans 20 units
// whatever the size, while Carre gives the faces 0 to 1.
int CObject3D::Plane(float x)
{
    beginShape(this, 4, 2);
    setVertex(Vertices[0], -x, 0, -x, -10, -10);
    setVertex(Vertices[1], x, 0, -x, 10, -10);
    setVertex(Vertices[2], x, 0, x, 10, 10);
    setVertex(Vertices[3], -x, 0, x, -10, 10);
    Carre(0, 3, 2, 1, 0);
    closeShapeShort(this);
    return 1;
}

int CObject3D::EquiTriangle(float x)
{
    beginShape(this, 3, 1);
    // Corners at 90, 210 and 330 degrees, with the single-precision cosines and sines.
    setVertex(Vertices[0], -4.37113883e-08f * x, 0, x, 0.49999997f, 1.0f);
    setVertex(Vertices[1], -0.866025269f * x, 0, -0.500000179f * x, 0.0669873655f, 0.249999911f);
    setVertex(Vertices[2], 0.866025388f * x, 0, -0.5f * x, 0.933012724f, 0.25f);
    Triangle(0, 0, 1, 2);
    closeShapeShort(this);
    return 1;
}

// The corners are stored relative to their mean M, which becomes the object's position. With A =
// (0,0,0), B = (2,0,0), C = (2,0,2) and D = (0,0,2), M is (1,0,1) and A is kept as (-1,0,-1).
int CObject3D::Quad(CVector A, CVector B, CVector C, CVector D)
{
    beginShape(this, 4, 2);
    CVector M = vscale(vadd(vadd(vadd(A, B), C), D), 0.25f);
    const CVector* P[4] = {&A, &B, &C, &D};
    for (int k = 0; k < 4; k++) {
        CVertex& v = Vertices[k];
        v.Stok = vsub(*P[k], M);
        v.Calc = *P[k];
        v.Map.Init(SIDE_MAP[k][0], SIDE_MAP[k][1]);
        white(v);
    }
    Carre(0, 0, 1, 2, 3);
    std::strcpy(Name, "QUAD");
    closeShape(this);
    Coo = M;
    Rot.Init(0, 0, 0);
    return 1;
}

// Unlike Quad, keeps the corners as given and the position at zero. Vertices 4 to 7 repeat the
// corners in reverse for the side facing the other way, and `corner` gives each repeat the vertex
// mapping of its twin.
int CObject3D::DoubleQuad(CVector A, CVector B, CVector C, CVector D)
{
    beginShape(this, 8, 4);
    const CVector* P[8] = {&A, &B, &C, &D, &D, &C, &B, &A};
    const int corner[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (int k = 0; k < 8; k++) {
        CVertex& v = Vertices[k];
        v.Stok = *P[k];
        v.Map.Init(SIDE_MAP[corner[k]][0], SIDE_MAP[corner[k]][1]);
        white(v);
    }
    Carre(0, 0, 1, 2, 3);
    Carre(2, 4, 5, 6, 7);
    std::strcpy(Name, "QUAD");
    closeShape(this);
    Coo.Init(0, 0, 0);
    Rot.Init(0, 0, 0);
    return 1;
}

int CObject3D::FlatGrid(float a, float b, int n)
{
    // At least one cell: the cell size divides by n.
    if (n < 1) n = 1;
    beginShape(this, (n + 1) * (n + 1), 2 * n * n);
    float s = 1.0f / (float)n;
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++)
            setVertex(Vertices[i * (n + 1) + j], (float)j * a * s - a / 2, 0, (float)i * b * s - b / 2, (float)j * s,
                      (float)i * s);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // With n = 2, cell i = 1, j = 0 starts at e = 3, has corners 3, 4, 7, 6 and fills
            // faces 4 and 5.
            int e = i * (n + 1) + j;
            Carre(2 * (i * n + j), e, e + 1, e + n + 2, e + n + 1);
        }
    closeShape(this);
    return 1;
}

// Two tips at z = -x and z = x joined by a square of side x at z = 0. The second four faces go
// round the square in the opposite direction, which keeps all eight facing consistently.
int CObject3D::Bone(float x)
{
    beginShape(this, 6, 8);
    setVertex(Vertices[0], 0, 0, -x);
    setVertex(Vertices[1], 0, 0, x);
    setVertex(Vertices[2], -x / 2, -x / 2, 0);
    setVertex(Vertices[3], x / 2, -x / 2, 0);
    setVertex(Vertices[4], x / 2, x / 2, 0);
    setVertex(Vertices[5], -x / 2, x / 2, 0);
    const int F[8][3] = {{0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {1, 2, 5}, {1, 3, 2}, {1, 4, 3}, {1, 5, 4}};
    for (int i = 0; i < 8; i++) Triangle(i, F[i][0], F[i][1], F[i][2]);
    closeShape(this);
    return 1;
}
