/*
 * Turns a grey-level height image into a textured terrain mesh. Random stamps wear down a working
 * copy, which is written back to the image before a quadtree splits it wherever the levels stray
 * from a smooth surface between block corners. One walk paints the leaves over the image, a second
 * numbers them, and vertices and faces are built from those. The painting destroys the image's
 * heights, so vertex heights and the optional colour map come from the working copy. The steps
 * share member arrays and counters and depend on their order.
 */
#include "procedural/landscape.h"

#include "image/png.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int RAINS = 150;
// Altitude bands of the textures, in grey levels.
constexpr int GRASS_FROM = 30, ROCKS_FROM = 80;

void setRGB(unsigned char* p, int r, int g, int b)
{
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = 255;
}

}  // namespace

// Doubles the image both ways, filling only channel 0. Even positions keep the source level, odd
// ones take the mean with the next pixel right, below or diagonal: 10, 20 above 30, 40 starts as
// 10, 15 above 20, 25. The caller releases the result with delete[].
unsigned char* doublecheese(unsigned char* image, int w, int h)
{
    unsigned char* out = new unsigned char[(size_t)16 * w * h]();
    const auto at = [&](int i, int j) { return (int)image[4 * ((size_t)j * w + i)]; };
    const auto put = [&](int i, int j, int v) { out[4 * ((size_t)j * 2 * w + i)] = (unsigned char)v; };
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const int c = at(i, j);
            const bool lastRow = j == h - 1, lastColumn = i == w - 1;
            const int d = lastRow ? c : at(i, j + 1);
            put(2 * i, 2 * j, c);
            put(2 * i, 2 * j + 1, (c + d) / 2);
            if (lastColumn) {
                put(2 * i + 1, 2 * j, c);
                put(2 * i + 1, 2 * j + 1, c);
            } else {
                const int r = at(i + 1, j), e = lastRow ? c : at(i + 1, j + 1);
                put(2 * i + 1, 2 * j, (c + r) / 2);
                put(2 * i + 1, 2 * j + 1, (c + e) / 2);
            }
        }
    return out;
}

void landscape_generator::do_rain(unsigned char* heights, int x, int y, int strength, IMAGE_DATAS* stamp)
{
    const int sw = stamp->X, sh = stamp->Y, w = image.X, h = image.Y;
    for (int j = 0; j < sh; j++)
        for (int i = 0; i < sw; i++) {
            const int tx = x + i - sw / 2, ty = y + j - sh / 2;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            // At strength 19 a stamp byte of 255 takes off 19 * 255 / 200 = 24 levels, at strength
            // 5 only 6. The result stops at 0, since a negative value would wrap to a high level
            // in the byte.
            const int d = strength * stamp->data[(size_t)j * sw + i] / 200;
            unsigned char* p = heights + 4 * ((size_t)ty * w + tx);
            const int v = d < p[0] ? p[0] - d : 0;
            p[0] = p[1] = p[2] = (unsigned char)v;
        }
}

// Two doublings give levels at four times the image's size; each of those samples covers 2 by 2
// colour pixels, which differ only by their random draws.
void landscape_generator::genmap(unsigned char* heights)
{
    const int w = image.X, h = image.Y;
    unsigned char* twice = doublecheese(heights, w, h);
    unsigned char* four = doublecheese(twice, 2 * w, 2 * h);
    delete[] twice;
    const int fw = 4 * w, fh = 4 * h;
    colourmap = image;
    colourmap.X = 8 * w;
    colourmap.Y = 8 * h;
    // Comes from calloc, unlike the new[] buffers here, so it has to be released with free.
    colourmap.data = (unsigned char*)std::calloc((size_t)64 * w * h, 4);
    const auto at = [&](int i, int j) { return (int)four[4 * ((size_t)j * fw + i)]; };
    for (int j = 0; j < 8 * h; j++)
        for (int i = 0; i < 8 * w; i++) {
            const int fi = i / 2, fj = j / 2, f = at(fi, fj);
            const int left = fi > 0 ? at(fi - 1, fj) : f, right = fi < fw - 1 ? at(fi + 1, fj) : f;
            const int up = fj > 0 ? at(fi, fj - 1) : f, down = fj < fh - 1 ? at(fi, fj + 1) : f;
            const int lo = std::min(std::min(left, right), std::min(up, down));
            const int hi = std::max(std::max(left, right), std::max(up, down));
            // a and b are the distances to the lowest and highest of the four neighbours. a == 0
            // means that none is lower and at least one is level; beyond the border a neighbour
            // counts as level.
            const int a = std::abs(f - lo), b = std::abs(f - hi);
            unsigned char* p = colourmap.data + 4 * ((size_t)j * 8 * w + i);
            if (f < 60 && a == 0 && b < 3) {
                // The discarded draw still advances the generator; without it the colours that
                // follow would change.
                std::rand();
                const int pr = std::rand(), q = std::rand();
                const int k = pr % 8;
                if (q % 100 < 61) setRGB(p, 50, 35, 15);
                else setRGB(p, 50 + 10 * k / 8, 35 + 5 * k, 15 + 15 * k / 8);
            } else if (f < 60 && a == 0) {
                const int g = 130 + std::rand() % 50;
                setRGB(p, g, g, g);
            } else if (a < 3 && b < 3) {
                // Shifting the level by -25 to +24 blends the bands: a pixel at 130 gets 105 to
                // 154 and can turn out green, mixed or grey.
                const int t = f - 25 + std::rand() % 50;
                const int n = std::rand();
                const int k = n % 32;
                if (t > 200) setRGB(p, 255, 255, 255);
                else if (t >= 141) setRGB(p, 100, 100, 100);
                else if (t >= 121) setRGB(p, 60 + 40 * k / 32, 75 + 25 * k / 32, 30 + 70 * k / 32);
                else if (t >= 31) setRGB(p, 60 + k, 75 + k, 30 + k);
                else if (t < 26 || std::rand() % 100 < 71) setRGB(p, 50, 35, 15);
                else setRGB(p, 60, 75, 30);
            } else {
                const int g = 100 + std::rand() % 50;
                setRGB(p, g, g, g);
            }
        }
    delete[] four;
}

// Answers 666 when a block must be split, else 0. Levels interpolated between the corners are
// subtracted from the real ones, and the spread of the differences decides: with threshold 10,
// differences from -4 to 6 split, -4 to 5 do not.
float landscape_generator::evalue(int x0, int y0, int x1, int y1)
{
    const int cw = x1 - x0, ch = y1 - y0;
    // Halving a strip one pixel high or wide yields empty quadrants; they end as leaves here,
    // before the divisions by cw and ch.
    if (cw <= 0 || ch <= 0) return 0.0f;
    const int a = height(x0, y0), b = height(x1 - 1, y0), c = height(x0, y1 - 1), d = height(x1 - 1, y1 - 1);
    int lo = 0, hi = 0;
    bool first = true;
    for (int y = y0; y < y1; y++) {
        const int left = a + (y - y0) * (c - a) / ch, right = b + (y - y0) * (d - b) / ch;
        for (int k = 0; k < cw; k++) {
            const int dev = height(x0 + k, y) - (left + k * (right - left) / cw);
            if (first || dev < lo) lo = dev;
            if (first || dev > hi) hi = dev;
            first = false;
        }
    }
    // Blocks of at most 3 pixels on the longer side stay whole however rough they are, which ends
    // the recursion.
    return std::max(cw, ch) > 3 && hi - lo >= threshold ? 666.0f : 0.0f;
}

// evalue looks only inside its own block, so painting a leaf does not change the decision on
// blocks still to be visited.
void landscape_generator::paste(int x0, int y0, int x1, int y1)
{
    const int r = 95 + std::rand() % 160, g = 95 + std::rand() % 160, b = 95 + std::rand() % 160;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            unsigned char* p = image.data + 4 * ((size_t)y * image.X + x);
            p[0] = (unsigned char)r;
            p[1] = (unsigned char)g;
            p[2] = (unsigned char)b;
        }
}

// The quadtree walk both passes share: split while evalue asks, the first three quarters by
// recursion, the fourth in place; leaf(x0, y0, x1, y1) at every leaf.
template <class Leaf>
void landscape_generator::subdivide(int x0, int y0, int x1, int y1, const Leaf& leaf)
{
    while (evalue(x0, y0, x1, y1) != 0.0f) {
        // Midpoints round down, so a width of 5 splits into 2 and 3. Ends are exclusive, so the
        // quadrants share no pixel.
        const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        subdivide(x0, y0, mx, my, leaf);
        subdivide(x0, my, mx, y1, leaf);
        subdivide(mx, y0, x1, my, leaf);
        x0 = mx;
        y0 = my;
    }
    leaf(x0, y0, x1, y1);
}

void landscape_generator::recurstree(int x0, int y0, int x1, int y1)
{
    // Each leaf painted one colour: the second pass, reading the same image, splits no leaf.
    subdivide(x0, y0, x1, y1, [this](int a, int b, int c, int d) {
        paste(a, b, c, d);
        leaves++;
    });
}

void landscape_generator::recursquadies(int x0, int y0, int x1, int y1)
{
    subdivide(x0, y0, x1, y1, [this](int a, int b, int c, int d) {
        // nQuads is also the index this leaf is about to get in quads, so the number stored in its
        // pixels leads back to it. That holds only if both start from empty.
        for (int y = b; y < d; y++)
            for (int x = a; x < c; x++) quadmap[(size_t)y * image.X + x] = nQuads;
        quads.push_back(Quad{a, b, c, d, c - a, d - b, 0});
        nQuads++;
    });
}

// Corners shared by several leaves get one vertex. The grid is one wider and higher than the image
// because exclusive leaf ends can equal w or h.
void landscape_generator::createvertexindices()
{
    const int w = image.X;
    indices.assign((size_t)(w + 1) * (image.Y + 1), -1);
    for (const Quad& q : quads) {
        const int pts[5][2] = {{q.x0, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}, {q.x1, q.y0}, {(q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2}};
        for (const auto& p : pts) {
            int& k = indices[(size_t)p[1] * (w + 1) + p[0]];
            if (k != -1) continue;
            k = nVertices++;
            vertices.insert(vertices.end(), {(float)p[0], 0.0f, (float)p[1]});
        }
    }
}

void landscape_generator::face(int c, int s, int e)
{
    // A missing vertex is reported and its face left out, as is a face without area.
    const int v[3] = {c, s, e};
    bool missing = false;
    for (int i = 0; i < 3; i++)
        if (v[i] < 0) {
            std::printf("error i%d\n", i);
            missing = true;
        }
    if (missing) return;
    const float *C = &vertices[3 * (size_t)c], *S = &vertices[3 * (size_t)s], *E = &vertices[3 * (size_t)e];
    // The sign gives the winding, so corner order does not matter: (0,0), (2,0), (2,2) gives 4 and
    // is stored with the last two swapped; (0,0), (2,2), (2,0) gives -4 and is stored as it is,
    // the same triangle.
    const float turn = (E[0] - C[0]) * (E[2] - S[2]) - (E[2] - C[2]) * (E[0] - S[0]);
    // A leaf one pixel across has its centre on a side: the faces along that side are flat.
    if (turn == 0.0f) return;
    if (turn >= 0.0f) faces.insert(faces.end(), {c, e, s});
    else faces.insert(faces.end(), {c, s, e});
    nFaces++;
}

// The vertices on one side of leaf q, from its start to its end: the line x = at (vertical) or
// y = at. Every vertex made on the line (the corners of the smaller neighbours, the centres of
// neighbours one pixel across) is a stop, so each is a vertex of the faces on both sides.
std::vector<int> landscape_generator::stops(const Quad& q, bool vertical, int at) const
{
    std::vector<int> v;
    const int from = vertical ? q.y0 : q.x0, to = vertical ? q.y1 : q.x1;
    for (int t = from; t <= to; t++) {
        const int k = vertical ? vertexAt(at, t) : vertexAt(t, at);
        // The two ends are kept even as -1, so that face reports the gap instead of the side
        // quietly getting shorter.
        if (k >= 0 || t == from || t == to) v.push_back(k);
    }
    return v;
}

void landscape_generator::linkwithadjacents(int x, int y, int size)
{
    Quad& q = quads[quadmap[(size_t)y * image.X + x]];
    // A leaf is met once for each of its pixels; done lets only the first visit build faces.
    if (q.w != size || q.done) return;
    q.done = 1;
    if (q.w > 1 && q.h > 1) {
        // A fan around the centre: right, left, top and bottom sides.
        const int c = vertexAt((q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2);
        // A side with stops at 0, 4 and 8 gives two triangles, so a smaller neighbour's corner at
        // 4 leaves no crack.
        for (const std::vector<int>& side : {stops(q, true, q.x1), stops(q, true, q.x0), stops(q, false, q.y0), stops(q, false, q.y1)})
            for (size_t k = 0; k + 1 < side.size(); k++) face(c, side[k], side[k + 1]);
        return;
    }
    // One pixel across, the centre lies on a side: a strip zipped between the two long sides.
    const bool tall = q.w == 1;
    const std::vector<int> a = stops(q, tall, tall ? q.x0 : q.y0), b = stops(q, tall, tall ? q.x1 : q.y1);
    const auto along = [&](int k) { return k < 0 ? 0.0f : vertices[3 * (size_t)k + (tall ? 2 : 0)]; };
    size_t i = 0, j = 0;
    while (i + 1 < a.size() || j + 1 < b.size()) {
        // The side whose next stop comes first advances, a on a tie. Stops 0, 1, 2 on a and 0, 2
        // on b give two triangles along a, then one along b.
        if (j + 1 >= b.size() || (i + 1 < a.size() && along(a[i + 1]) <= along(b[j + 1]))) {
            face(a[i], b[j], a[i + 1]);
            i++;
        } else {
            face(a[i], b[j], b[j + 1]);
            j++;
        }
    }
}

// eroded must be a buffer apart from the image, which recurstree paints over. The caller owns the
// returned object.
CObject3D* landscape_generator::mesh(const unsigned char* eroded, int ground, int grass, int rocks, int colourmapOn)
{
    const int w = image.X, h = image.Y;
    quadmap.assign((size_t)w * h, 0);
    vertices.clear();
    faces.clear();
    quads.clear();
    leaves = 0;
    recurstree(0, 0, w, h);
    nVertices = nFaces = 0;
    quads.reserve((size_t)leaves);
    nQuads = 0;
    recursquadies(0, 0, w, h);
    createvertexindices();
    // Narrowest leaves first. Leaves of 128 pixels or more are meshed too, after the others (left
    // open, a flat or eroded-flat stretch of that size was a hole in the terrain); only the widths
    // that occur are scanned for.
    for (int size = 1; size < 128; size++)
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) linkwithadjacents(x, y, size);
    std::vector<int> wide;
    for (const Quad& q : quads)
        if (q.w >= 128) wide.push_back(q.w);
    std::sort(wide.begin(), wide.end());
    wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
    for (int size : wide)
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) linkwithadjacents(x, y, size);

    CObject3D* o = new CObject3D;
    o->Init(nVertices, nFaces);
    const auto heightAt = [&](int x, int z) {
        // Vertices on the far edges lie at x = w or z = h, one past the last pixel, and take that
        // pixel's level.
        return (int)eroded[4 * ((size_t)std::min(z, h - 1) * w + std::min(x, w - 1))];
    };
    const float uv = colourmapOn ? 1.0f : 12.0f;
    for (int i = 0; i < nVertices; i++) {
        const int x = (int)vertices[3 * (size_t)i], z = (int)vertices[3 * (size_t)i + 2];
        const int s = heightAt(x, z);
        CVertex& v = o->Vertices[i];
        // Centred on the origin at half a unit per pixel; higher ground has a more negative y,
        // level 200 giving -50.
        v.Stok.Init((float)(x - w / 2) * 0.5f, (float)s * -0.25f, (float)(z - h / 2) * 0.5f);
        v.Map.Init((float)x / (float)w * uv, (float)z / (float)h * uv);
        v.coef = (float)s;
        v.tag = v.tag2 = 0;
    }
    for (int i = 0; i < nFaces; i++) {
        CFace& f = o->Faces[i];
        f.Init(faces[3 * (size_t)i], faces[3 * (size_t)i + 1], faces[3 * (size_t)i + 2]);
        int m = 0;
        // The highest corner picks the texture: levels 10, 20 and 35 give grass.
        for (int k = 0; k < 3; k++) m = std::max(m, (int)o->Vertices[faces[3 * (size_t)i + k]].coef);
        f.nT = (short)(m < GRASS_FROM ? ground : m < ROCKS_FROM ? grass : rocks);
        f.ref = 0;
        f.tag = 0;
        f.tag2 = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Status = 2;
    indices.clear();
    vertices.clear();
    faces.clear();
    quads.clear();
    quadmap.clear();
    return o;
}

// Returns null for an empty image. On success the image holds leaf colours afterwards, no longer
// heights.
CObject3D* landscape_generator::generate(int ground, int grass, int rocks, int colourmapOn)
{
    const int w = image.X, h = image.Y;
    if (!image.data || w < 1 || h < 1) return nullptr;
    READ_PNG_FROM_MEM((const char*)DATA_ERODE1_PNG, DATA_ERODE1_PNG_size, &stamps[0], 0);
    READ_PNG_FROM_MEM((const char*)DATA_ERODE2_PNG, DATA_ERODE2_PNG_size, &stamps[1], 0);
    threshold = 10;
    const size_t bytes = (size_t)4 * w * h;
    unsigned char* work = new unsigned char[bytes];
    std::memcpy(work, image.data, bytes);
    for (int r = 0; r < RAINS; r++) {
        const int x = std::rand() % w;
        const int y = std::rand() % h;
        // The level is read from the copy already worn by earlier drops, so a spot that has sunk
        // below 100 gets the weaker stamp from then on.
        if (work[4 * ((size_t)y * w + x)] >= 100) do_rain(work, x, y, 19, &stamps[0]);
        else do_rain(work, x, y, 5, &stamps[1]);
    }
    // The splitting reads the image, so it must receive the eroded levels before mesh runs.
    std::memcpy(image.data, work, bytes);
    if (colourmapOn) genmap(work);
    CObject3D* o = mesh(work, ground, grass, rocks, colourmapOn);
    delete[] work;
    for (IMAGE_DATAS& s : stamps) {
        std::free(s.data);
        s.data = nullptr;
    }
    return o;
}
