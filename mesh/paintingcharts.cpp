// Painting charts: the lightmap charts packed into one square grid of cells covering a single
// texture, each chart's Map rewritten into its own block of cells.
#include "mesh/paintingcharts.h"

#include "mesh/lightmapcharts.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace refine;

int seekTEX(unsigned char* grid, int columnStep, int rowStep, int n)
{
    if (n <= 0 || columnStep <= 0 || rowStep <= 0) return -1;
    for (int r = 0; r < n; r += rowStep)
        for (int c = 0; c < n; c += columnStep)
            if (grid[r * n + c] == 0) return (r << 16) | c;
    return -1;
}

void setTEX(unsigned char* grid, int x, int y, int size, int, int stride)
{
    if (size != 4 && size != 2 && size != 1) return;
    for (int r = y; r < y + size && r < stride; r++)
        for (int c = x; c < x + size && c < stride; c++)
            if (r >= 0 && c >= 0) grid[r * stride + c] = 1;
}

namespace {

// The first free lattice cell whose whole block lies inside the grid; a block that cannot be
// placed falls back to the next smaller size. False when not even a single cell is free. Cells
// are only ever filled, so the search for each size goes on from where its last one stopped
// (from the grid's start each time, the searches cost the square of the charts on a curved
// mesh, where each face is a chart of its own).
struct Lattice {
    unsigned char* grid;
    int n;
    long long next[5] = {0, 0, 0, 0, 0};  // by block size 1, 2, 4: the first lattice cell not yet known filled
    bool place(int& z, int& r, int& c)
    {
        for (; z >= 1; z /= 2) {
            const long long side = n >= z ? (n - z) / z + 1 : 0;
            for (long long& k = next[z]; k < side * side; k++) {
                r = (int)(k / side) * z;
                c = (int)(k % side) * z;
                if (grid[(size_t)r * n + c] == 0) return true;
            }
        }
        return false;
    }
};

unsigned char* paint(CObject3D* o, int width, int height, bool smooth)
{
    o->painting = 1;
    o->SetFaces();
    CVector* frames = smooth ? o->CalculateLightmapCoordinatesAvg(1) : o->CalculateLightmapCoordinates(1);
    int G = 0;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag > G) G = o->Faces[i].tag;
    unsigned char* image = nullptr;
    if (smooth) {
        image = new unsigned char[(size_t)2048 * 2048 * 4];
        std::memset(image, 255, (size_t)2048 * 2048 * 4);
    }
    if (G > 0) {
        std::vector<int> size((size_t)G + 1, 1);
        int n;
        if (smooth) {
            n = (int)std::sqrt((float)G) + 1;
        } else {
            std::vector<float> s((size_t)G + 1, 0.0f);
            float avg = 0.0f;
            for (int k = 1; k <= G; k++) {
                const CVector* F = frames + (size_t)6 * k;
                s[(size_t)k] = (vsub(F[1], F[0]).Norme() + vsub(F[2], F[0]).Norme()) / 2;
                avg += s[(size_t)k];
            }
            avg /= (float)G;
            int T = 0;
            for (int k = 1; k <= G; k++) {
                int z = s[(size_t)k] > 2 * avg ? 4 : (s[(size_t)k] > avg ? 2 : 1);
                size[(size_t)k] = z;
                T += z * z;
            }
            int q = (int)std::sqrt((float)T);
            n = q % 2 == 1 ? q + 1 : q + 2;
        }
        std::vector<unsigned char> grid((size_t)n * n, 0);
        Lattice lattice{grid.data(), n};
        // Each chart's vertices once: the faces by chart, then their corners marked with the
        // chart's number (a pass over every vertex and face for each chart cost
        // the square of the faces).
        std::vector<int> start, faces;
        FacesByTag(o, G, start, faces);
        std::vector<int> mark((size_t)o->nVertices, 0), chart;
        for (int k = 1; k <= G; k++) {
            int z = size[(size_t)k], r = 0, c = 0;
            bool placed = lattice.place(z, r, c);
            if (placed) setTEX(grid.data(), c, r, z, 0, n);
            chart.clear();
            for (int j = start[(size_t)k]; j < start[(size_t)k + 1]; j++)
                for (CVertex* p : o->Faces[faces[(size_t)j]].vp) {
                    int& seen = mark[(size_t)(p - o->Vertices)];
                    if (seen == k) continue;
                    seen = k;
                    chart.push_back((int)(p - o->Vertices));
                }
            if (placed) {
                const float e = (float)z / (float)n;
                for (int i : chart) {
                    CVertex& v = o->Vertices[i];
                    float u = width > 0 ? (float)c / n + 1.0f / width + v.Map2.x * (e - 2.0f / width)
                                        : (float)c / n + v.Map2.x * e;
                    float w = height > 0 ? (float)r / n + 1.0f / height + v.Map2.y * (e - 2.0f / height)
                                         : (float)r / n + v.Map2.y * e;
                    v.Map.Init(u, w);
                }
            }
            if (!smooth) continue;
            float umin = 10000000.0f, vmin = 10000000.0f, umax = -10000000.0f, vmax = -10000000.0f;
            for (int i : chart) {
                const CVertex& v = o->Vertices[i];
                if (v.Map.x < umin) umin = v.Map.x;
                if (v.Map.y < vmin) vmin = v.Map.y;
                if (v.Map.x > umax) umax = v.Map.x;
                if (v.Map.y > vmax) vmax = v.Map.y;
            }
            auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
            int x0 = (int)(clamp01(umin) * 2048), x1 = (int)(clamp01(umax) * 2048);
            int y0 = (int)(clamp01(vmin) * 2048), y1 = (int)(clamp01(vmax) * 2048);
            unsigned char red = (unsigned char)((std::rand() % 8) * 32);
            unsigned char green = (unsigned char)((std::rand() % 8) * 32);
            unsigned char blue = (unsigned char)((std::rand() % 8) * 32);
            if (x0 < x1 && y0 < y1)
                for (int y = y0; y < y1 && y < 2048; y++)
                    for (int x = x0; x < x1 && x < 2048; x++) {
                        unsigned char* p = image + 4 * ((size_t)2048 * y + x);
                        p[0] = red;
                        p[1] = green;
                        p[2] = blue;
                        p[3] = 255;
                    }
        }
    }
    delete[] frames;
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].tag2 = 0;
    }
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = 0;
    }
    o->touched = 1;
    return image;
}

}  // namespace

void CObject3D::PlanarMappingBoundPainting(int width, int height) { paint(this, width, height, false); }

unsigned char* CObject3D::PlanarMappingBoundPaintingAvg(int width, int height) { return paint(this, width, height, true); }
