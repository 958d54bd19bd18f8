/*
 * Turns the mask in the first bytes of a four-byte image into a triangle mesh whose outline is cut
 * to the pixel. Both builders check the sizes, invert the mask into a work buffer, lay a lattice
 * of vertices and go cell by cell, adding crossing vertices and the faces that cover the inside.
 * The walks that find crossings take their row length from a global set by the inverting step, so
 * that step must come first. The collected lists then become a work object, which is scaled,
 * mapped and handed back as a duplicate.
 */
#include "procedural/marching2d.h"

#include "mesh/object3d.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

// Shared by every build: inverted sets them and at reads the width as its row length. Two builds
// must therefore not overlap in time, and a buffer given to Point or PointD must have rows of this
// width.
int W_MARCHING = 0, H_MARCHING = 0;

static unsigned char at(const char* buffer, int x, int y)
{
    return (unsigned char)buffer[((size_t)y * (size_t)W_MARCHING + (size_t)x) * 4];
}

// The value compared is the starting pixel's own, so the walk works from an inside or an outside
// corner alike. With x = 16 and limit = 8, a first change at pixel 20 gives 20; no change gives
// 24, the far corner. Pixels up to x + limit are read and must exist.
float Point(char* buffer, int x, int y, int horizontal, int limit)
{
    const unsigned char v = at(buffer, x, y);
    for (int k = 1; k <= limit; k++) {
        const int px = horizontal ? x + k : x, py = horizontal ? y : y + k;
        if (at(buffer, px, py) != v) return (float)(horizontal ? px : py);
    }
    return (float)(horizontal ? x + limit : y + limit);
}

void PointD(char* buffer, int x, int y, int dx, int dy, float* outx, float* outy, int limit)
{
    const unsigned char v = at(buffer, x, y);
    int k = 1;
    // The last step is not read: when nothing differs before it, k stops at limit and the end
    // pixel is the answer anyway.
    for (; k < limit; k++)
        if (at(buffer, x + k * dx, y + k * dy) != v) break;
    *outx = (float)(x + k * dx - dx / 2);
    *outy = (float)(y + k * dy - dy / 2);
}

// in and out must be separate images, since each result reads up to three pixels on every side
// that have to be unsmoothed still.
void tex_smooth(char* in, char* out, int w, int h)
{
    // The weights add up to 128, so a full sum is at most 128 * 255 = 32640.
    static const int K[7][7] = {{0, 1, 1, 2, 1, 1, 0}, {1, 2, 3, 5, 3, 2, 1}, {1, 3, 5, 6, 5, 3, 1}, {2, 5, 6, 8, 6, 5, 2},
                                {1, 3, 5, 6, 5, 3, 1}, {1, 2, 3, 5, 3, 2, 1}, {0, 1, 1, 2, 1, 1, 0}};
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int sum = 0, weight = 0;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) {
                    const int x = i + dx, y = j + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h) continue;
                    sum += (unsigned char)in[(size_t)y * w + x] * K[dy + 3][dx + 3];
                    weight += K[dy + 3][dx + 3];
                }
            // Dividing by the weights actually used keeps borders from darkening: a corner pixel
            // gathers only 51 of the 128, yet an even image comes out unchanged. The centre tap
            // always counts, so the weight is at least 8.
            out[(size_t)j * w + i] = (char)(weight ? sum / weight : 0);
        }
}

namespace {

// Collects a mesh of unknown size before the object is allocated. Nothing is merged: each add
// makes a new vertex, even at a place already used, and faces holds three indices per triangle.
struct Builder {
    std::vector<CVector> vertices;
    std::vector<int> faces;
    int add(float x, float z)
    {
        vertices.push_back(CVector{x, 0.0f, z});
        return (int)vertices.size() - 1;
    }
    void face(int a, int b, int c) { faces.insert(faces.end(), {a, b, c}); }
};

// The working object of a build: positions and faces with the texture (the caller maps).
CObject3D* finish(Builder& b, int texture)
{
    CObject3D* work = new CObject3D;
    work->Init((int)b.vertices.size(), (int)(b.faces.size() / 3));
    for (int i = 0; i < work->nVertices; i++) {
        work->Vertices[i].Stok = b.vertices[(size_t)i];
    }
    for (int i = 0; i < work->nFaces; i++) {
        CFace& f = work->Faces[i];
        f.Init(b.faces[(size_t)(3 * i)], b.faces[(size_t)(3 * i + 1)], b.faces[(size_t)(3 * i + 2)]);
        f.nT = (short)texture;
        f.nT2 = 0;
        f.ref = 0;
        f.tag = 0;
    }
    return work;
}

// Normals (and the centring), then the result: a copy of kind 2, marked changed.
CObject3D* copyOf(CObject3D* work, bool centre)
{
    work->SetFaces();
    work->CalculateNormals(-1);
    if (centre) work->Centered();
    CObject3D* r = work->Duplicate2();
    r->Status = 2;
    r->Status2 = 2;
    r->Modified = 1;
    work->Free();
    delete work;
    return r;
}

// A grid no larger than either side ensures at least one lattice point each way; a grid equal to a
// side passes here but leaves no cell, so the build ends without faces.
bool refused(const char* pixels, int w, int h, int grid)
{
    return !pixels || w < 1 || h < 1 || grid < 1 || grid > w || grid > h;
}

// The inverted first byte of every pixel, in 4-byte pixels; the count of first bytes above 128.
std::vector<char> inverted(const char* pixels, int w, int h, long long& bright)
{
    std::vector<char> buffer((size_t)w * h * 4, 0);
    bright = 0;
    for (size_t i = 0; i < (size_t)w * h; i++) {
        const unsigned char v = (unsigned char)pixels[4 * i];
        buffer[4 * i] = (char)(255 - v);
        if (v > 128) bright++;
    }
    // From here on at, Point and PointD can read the new buffer.
    W_MARCHING = w;
    H_MARCHING = h;
    return buffer;
}

}  // namespace

CObject3D* Marching2D(char* pixels, int w, int h, int grid, int texture, int type)
{
    if (refused(pixels, w, h, grid)) return nullptr;
    long long bright;
    std::vector<char> buffer = inverted(pixels, w, h, bright);
    char* buf = buffer.data();
    // The reduced, smoothed image of relief 7 (at least one pixel a side).
    const float share = (float)bright / ((float)w * (float)h), f = share * share * 0.5f;
    // The brighter the image, the less it is reduced. For a width of 256, all pixels bright gives
    // f = 0.5 and 128 columns, half of them bright gives 0.125 and 32, and below about a third the
    // floor of w / 16 = 16 takes over.
    const int sw = std::max(std::max((int)(f * (float)w), w / 16), 1), sh = std::max(std::max((int)(f * (float)h), h / 16), 1);
    std::vector<char> reduced((size_t)sw * sh), smooth((size_t)sw * sh);
    for (int j = 0; j < sh; j++)
        for (int i = 0; i < sw; i++)
            reduced[(size_t)j * sw + i] = pixels[((size_t)((long long)j * h / sh) * w + (size_t)((long long)i * w / sw)) * 4];
    tex_smooth(reduced.data(), smooth.data(), sw, sh);

    const int nx = w / grid, ny = h / grid;
    Builder b;
    // Rows outside, columns inside: point (ix, iy) gets index ix + iy * nx, which the cells below
    // rely on. These must be the first vertices added.
    for (int iy = 0; iy < ny; iy++)
        for (int ix = 0; ix < nx; ix++) b.add((float)(ix * grid), (float)(iy * grid));
    // The buffer is inverted, so 255 stands for a source byte of 0: any other source value is
    // inside.
    auto inside = [&](int x, int y) { return at(buf, x, y) != 255; };
    // Stopping one short of nx and ny keeps x1 and y1, and so the walks, within the image. With w
    // = 100 and grid = 8, nx is 12 and the last column used is 88; the pixels beyond it get no
    // mesh.
    for (int cx = 0; cx < nx - 1; cx++)
        for (int cy = 0; cy < ny - 1; cy++) {
            const int x0 = cx * grid, x1 = x0 + grid, y0 = cy * grid, y1 = y0 + grid;
            const int A = cx + cy * nx, B = A + 1, C = A + nx, D = C + 1;
            const bool a = inside(x0, y0), bb = inside(x1, y0), c = inside(x0, y1), d = inside(x1, y1);
            // Each call adds a vertex, so these run only in the cases that use them. An edge is
            // walked in the same direction from both of its cells (this cell's Pb is the Pt of the
            // cell below), so the crossings coincide and no gap opens.
            auto Pt = [&]() { return b.add(Point(buf, x0, y0, 1, grid), (float)y0); };
            auto Pl = [&]() { return b.add((float)x0, Point(buf, x0, y0, 0, grid)); };
            auto Pr = [&]() { return b.add((float)x1, Point(buf, x1, y0, 0, grid)); };
            auto Pb = [&]() { return b.add(Point(buf, x0, y1, 1, grid), (float)y1); };
            // Walks the diagonal from B to C, which both triangles of the cell share, so their
            // cuts meet there.
            auto Pd = [&]() {
                float x, y;
                PointD(buf, x1, y0, -1, 1, &x, &y, grid);
                return b.add(x, y);
            };
            // Triangle (A, B, C).
            const int n1 = (int)a + (int)bb + (int)c;
            if (n1 == 3) {
                b.face(A, B, C);
            } else if (n1 == 1) {
                if (c) {
                    const int pd = Pd(), pl = Pl();
                    b.face(C, pl, pd);
                } else if (bb) {
                    const int pt = Pt(), pd = Pd();
                    b.face(pt, B, pd);
                } else {
                    const int pt = Pt(), pl = Pl();
                    b.face(A, pt, pl);
                }
            } else if (n1 == 2) {
                if (bb && c) {
                    const int pt = Pt(), pl = Pl();
                    b.face(pt, B, C);
                    b.face(pl, pt, C);
                } else if (a && c) {
                    const int pt = Pt(), pd = Pd();
                    b.face(A, pt, pd);
                    b.face(A, pd, C);
                } else {
                    const int pd = Pd(), pl = Pl();
                    b.face(A, B, pd);
                    b.face(A, pd, pl);
                }
            }
            // Triangle (B, D, C).
            const int n2 = (int)bb + (int)d + (int)c;
            if (n2 == 3) {
                b.face(B, D, C);
            } else if (n2 == 1) {
                if (c) {
                    const int pb = Pb(), pd = Pd();
                    b.face(C, pd, pb);
                } else if (d) {
                    const int pb = Pb(), pr = Pr();
                    b.face(D, pb, pr);
                } else {
                    const int pd = Pd(), pr = Pr();
                    b.face(B, pr, pd);
                }
            } else if (n2 == 2) {
                if (d && c) {
                    const int pd = Pd(), pr = Pr();
                    b.face(pd, pr, D);
                    b.face(pd, D, C);
                } else if (bb && c) {
                    const int pb = Pb(), pr = Pr();
                    b.face(C, B, pr);
                    b.face(C, pr, pb);
                } else {
                    const int pb = Pb(), pd = Pd();
                    b.face(pd, B, D);
                    b.face(pd, D, pb);
                }
            }
        }
    if (b.faces.empty()) return nullptr;
    CObject3D* work = finish(b, texture);
    // Positions run from 0 to 8, so these starting values are always replaced. Lattice points
    // without a face count too, which makes the relief span the sampled grid and not the shape
    // drawn in it.
    float mn[2] = {1000, 1000}, mx[2] = {-1000, -1000};
    for (int i = 0; i < work->nVertices; i++) {
        CVertex& v = work->Vertices[i];
        // Each axis is divided by its own size, so an image that is not square is still stretched
        // over 8 by 8 units.
        const float u = v.Stok.x / (float)w, t = v.Stok.z / (float)h;
        v.Map.Init(u, t);
        v.Stok.x = 8.0f * u;
        v.Stok.z = 8.0f * t;
        mn[0] = std::fmin(mn[0], v.Stok.x);
        mx[0] = std::fmax(mx[0], v.Stok.x);
        mn[1] = std::fmin(mn[1], v.Stok.z);
        mx[1] = std::fmax(mx[1], v.Stok.z);
    }
    const float PI = 3.14159265f;
    // Rises from 0 to 1 at the middle and falls back: 0.25 and 0.75 both give 0.5.
    auto tri = [](float t) { return t < 0.5f ? 2.0f * t : (0.5f - t) * 2.0f + 1.0f; };
    const float ex = mx[0] - mn[0], ez = mx[1] - mn[1];
    for (int i = 0; i < work->nVertices; i++) {
        CVertex& v = work->Vertices[i];
        // A mesh without extent along an axis takes the middle there.
        const float tx = ex > 0.0f ? (v.Stok.x - mn[0]) / ex : 0.5f, tz = ez > 0.0f ? (v.Stok.z - mn[1]) / ez : 0.5f;
        // Distance from the middle, 1 at the rim; the corners lie farther out and are held at 1,
        // so they share the rim's height.
        const float xn = (tx - 0.5f) * 2.0f, zn = (tz - 0.5f) * 2.0f, r = std::fmin(std::sqrt(xn * xn + zn * zn), 1.0f);
        float y = 0.0f;
        // Each relief runs between -0.75 and 0.75. The sine of case 4 is a cosine of r * PI / 2, 1
        // at the middle and 0 at the rim; in case 7 a grey of 255 gives 1.5 - 0.75.
        switch (type) {
        case 1: y = (0.5f - r) * 1.5f; break;
        case 2: y = (tri(tx) - 0.5f) * 1.5f; break;
        case 3: y = (tri(tz) - 0.5f) * 1.5f; break;
        case 4: y = (std::sin(r * PI / 2 + PI / 2) - 0.5f) * 1.5f; break;
        case 5: y = (std::sin(tx * PI) - 0.5f) * 1.5f; break;
        case 6: y = (std::sin(tz * PI) - 0.5f) * 1.5f; break;
        case 7: {
            const int i7 = std::min(std::max((int)(v.Map.x * (float)(sw - 1)), 0), sw - 1);
            const int j7 = std::min(std::max((int)(v.Map.y * (float)(sh - 1)), 0), sh - 1);
            y = (float)(unsigned char)smooth[(size_t)j7 * sw + i7] / 170.0f - 0.75f;
            break;
        }
        default: break;
        }
        v.Stok.y = y;
    }
    return copyOf(work, true);
}

CObject3D* Marching2DCCC(char* pixels, int w, int h, int grid)
{
    if (refused(pixels, w, h, grid)) return nullptr;
    long long bright;
    std::vector<char> buffer = inverted(pixels, w, h, bright);
    char* buf = buffer.data();
    const int nx = w / grid, ny = h / grid;
    Builder b;
    for (int iy = 0; iy < ny; iy++)
        for (int ix = 0; ix < nx; ix++) b.add((float)(ix * grid), (float)(iy * grid));
    for (int cx = 0; cx < nx - 1; cx++)
        for (int cy = 0; cy < ny - 1; cy++) {
            const int x0 = cx * grid, x1 = x0 + grid, y0 = cy * grid, y1 = y0 + grid;
            const int A = cx + cy * nx, B = A + 1, C = A + nx, D = C + 1;
            const unsigned char va = at(buf, x0, y0), vb = at(buf, x1, y0), vc = at(buf, x0, y1), vd = at(buf, x1, y1);
            // Inverted values again: 0 is a source byte of 255, so here only full white is inside.
            const bool a = va == 0, bb = vb == 0, c = vc == 0, d = vd == 0;
            // An edge is cut when its two corner values differ, whether or not either is inside.
            const bool top = va != vb, bottom = vc != vd, left = va != vc, right = vb != vd;
            auto Pt = [&]() { return b.add(Point(buf, x0, y0, 1, grid), (float)y0); };
            auto Pl = [&]() { return b.add((float)x0, Point(buf, x0, y0, 0, grid)); };
            auto Pr = [&]() { return b.add((float)x1, Point(buf, x1, y0, 0, grid)); };
            auto Pb = [&]() { return b.add(Point(buf, x0, y1, 1, grid), (float)y1); };
            // Going round the four corners the value must return to its start, so a single cut
            // cannot occur. Two cuts on opposite edges make a band, two on adjacent edges set one
            // corner apart, and three or four go to the last branch.
            const int cuts = (int)top + (int)bottom + (int)left + (int)right;
            if (cuts == 0) {
                if (a) {
                    b.face(A, B, C);
                    b.face(B, D, C);
                }
            } else if (cuts == 2) {
                if (left && right) {
                    const int pl = Pl(), pr = Pr();
                    if (a) {
                        b.face(A, B, pr);
                        b.face(A, pr, pl);
                    } else {
                        b.face(pl, pr, D);
                        b.face(pl, D, C);
                    }
                } else if (top && bottom) {
                    const int pt = Pt(), pb = Pb();
                    if (a) {
                        b.face(A, pt, pb);
                        b.face(A, pb, C);
                    } else {
                        b.face(pb, pt, B);
                        b.face(pb, B, D);
                    }
                } else if (top && left) {
                    const int pt = Pt(), pl = Pl();
                    if (a) {
                        b.face(A, pt, pl);
                    } else {
                        b.face(C, B, D);
                        b.face(pl, pt, C);
                        b.face(pt, B, C);
                    }
                } else if (top && right) {
                    const int pt = Pt(), pr = Pr();
                    if (bb) {
                        b.face(B, pr, pt);
                    } else {
                        b.face(A, D, C);
                        b.face(A, pt, pr);
                        b.face(A, pr, D);
                    }
                } else if (right && bottom) {
                    const int pb = Pb(), pr = Pr();
                    if (d) {
                        b.face(D, pb, pr);
                    } else {
                        b.face(A, B, C);
                        b.face(pr, pb, B);
                        b.face(B, pb, C);
                    }
                } else {  // bottom and left
                    const int pb = Pb(), pl = Pl();
                    if (c) {
                        b.face(C, pl, pb);
                    } else {
                        b.face(A, B, D);
                        b.face(A, pb, pl);
                        b.face(A, D, pb);
                    }
                }
            } else {
                // A saddle or more than two values: each inside corner keeps the triangle it
                // makes with the crossings of its own two edges.
                if (a && top && left) {
                    const int pt = Pt(), pl = Pl();
                    b.face(A, pt, pl);
                }
                if (bb && top && right) {
                    const int pt = Pt(), pr = Pr();
                    b.face(B, pr, pt);
                }
                if (d && right && bottom) {
                    const int pb = Pb(), pr = Pr();
                    b.face(D, pb, pr);
                }
                if (c && bottom && left) {
                    const int pb = Pb(), pl = Pl();
                    b.face(C, pl, pb);
                }
            }
        }
    if (b.faces.empty()) return nullptr;
    CObject3D* work = finish(b, 0);
    for (int i = 0; i < work->nVertices; i++) {
        CVertex& v = work->Vertices[i];
        // Moves the origin to the image's middle before scaling, so mapping and position are
        // centred together and copyOf is told not to centre. With w = 64, x = 0 gives u = -0.5 and
        // position -4; x = 48 gives 0.25 and 2.
        const float x = v.Stok.x - (float)(w / 2), z = v.Stok.z - (float)(h / 2);
        const float u = x / (float)w, t = z / (float)h;
        v.Map.Init(u, t);
        v.Stok.x = 8.0f * u;
        v.Stok.z = 8.0f * t;
    }
    return copyOf(work, false);
}
