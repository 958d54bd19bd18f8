#include "procedural/volum.h"

#include "core/messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int VOLUM_K_ITERATIONS = 3;

CVolum::CVolum()
{
    tolerance = 0.00001f;
    std::strcpy(Object.Name, "Volum");
}

CVolum::~CVolum()
{
    ReleaseWork();
    if (Built) Object.Free();
}

int CVolum::SetVolum(unsigned char* d, int size)
{
    return SetVolum(d, nullptr, size);
}

int CVolum::SetVolum(unsigned char* d, CVector* v, int size)
{
    data = d;
    vectors = v;
    n = size;
    n2 = size * size;
    return n2;
}

void CVolum::SetEquipotentielle(float l, float p)
{
    level = l;
    precision = p;
}

void CVolum::Init()
{
    // A grid finer than MAX_SAMPLES samples is not made: a tiny step over a small volume asked for
    // billions of them (gigabytes, or a count past what an int holds).
    const float q = step > 0.0f && n >= 3 ? std::trunc((float)(n - 2) / step) : 0.0f;
    const bool fits = q < 1e6f && ((double)q + 1) * ((double)q + 1) * ((double)q + 1) <= (double)MAX_SAMPLES;
    const int o = fits ? (int)q : 0;
    for (int a = 0; a < 3; a++) {
        imin[a] = 0;
        imax[a] = o;
    }
    vertices.clear();
    faces.clear();
    stamps.clear();
    nCells = (int)std::min((long long)o * o * o, 2147483647LL);
}

// The trilinear value in the voxel cell at (ix, iy, iz), at fractions (fx, fy, fz) within it.
static float trilinear(const unsigned char* data, size_t n, int ix, int iy, int iz, float fx, float fy, float fz)
{
    auto d = [&](int a, int b, int c) {
        return (float)data[(size_t)(ix + a) + n * ((size_t)(iy + b) + n * (size_t)(iz + c))];
    };
    const float e00 = d(0, 0, 0) + (d(1, 0, 0) - d(0, 0, 0)) * fx;
    const float e10 = d(0, 1, 0) + (d(1, 1, 0) - d(0, 1, 0)) * fx;
    const float e01 = d(0, 0, 1) + (d(1, 0, 1) - d(0, 0, 1)) * fx;
    const float e11 = d(0, 1, 1) + (d(1, 1, 1) - d(0, 1, 1)) * fx;
    const float f0 = e00 + (e10 - e00) * fy, f1 = e01 + (e11 - e01) * fy;
    return f0 + (f1 - f0) * fz;
}

float CVolum::Potentiel(CVector& p)
{
    if (!data || n < 2) return 0.0f;
    // Clamped so that a point on the last sample (n - 2) reads voxel n - 1 and no further.
    const float top = (float)(n - 2);
    const float x = std::fmin(std::fmax(p.x, 0.0f), top), y = std::fmin(std::fmax(p.y, 0.0f), top),
                z = std::fmin(std::fmax(p.z, 0.0f), top);
    const int ix = std::min((int)x, n - 2), iy = std::min((int)y, n - 2), iz = std::min((int)z, n - 2);
    return trilinear(data, (size_t)n, ix, iy, iz, x - (float)ix, y - (float)iy, z - (float)iz);
}

CVector CVolum::Normale(CVector& p)
{
    if (!vectors || n < 1) return CVector{0, 0, 0};
    auto clampi = [&](float v) { return std::min(std::max((int)v, 0), n - 1); };
    return vectors[(size_t)clampi(p.x) + (size_t)n * ((size_t)clampi(p.y) + (size_t)n * (size_t)clampi(p.z))];
}

float CVolum::Field(const CVector& p)
{
    CVector q = p;
    return Potentiel(q);
}

int CVolum::Calculate()
{
    Init();
    if (Built) {
        Object.Free();
        Built = 0;
    }
    const int o = imax[0];
    if (o < 1 || !data) {
        Object.nVertices = Object.nFaces = 0;
        return nCells = 0;
    }
    const size_t side = (size_t)o + 1;
    samples.resize(side * side * side);
    filter = vectors != nullptr;
    if (filter) sampleVectors.resize(side * side * side);
    // The grid is the same along the three axes: the voxel and fraction of each grid line are
    // found once, as Potentiel finds them.
    const float top = (float)(n - 2);
    std::vector<int> voxel(side);
    std::vector<float> fraction(side);
    for (size_t a = 0; a < side; a++) {
        const float x = std::fmin(std::fmax((float)a * step, 0.0f), top);
        voxel[a] = std::min((int)x, n - 2);
        fraction[a] = x - (float)voxel[a];
    }
    // A cancel of the editor's command worker (core/messages.h) stops the sampling and the
    // polygonising between planes: the surface made so far is the result, which that command drops.
    for (size_t c = 0; c < side && !COMMAND_CANCEL.load(std::memory_order_relaxed); c++)
        for (size_t b = 0; b < side; b++)
            for (size_t a = 0; a < side; a++) {
                const size_t s = (c * side + b) * side + a;
                samples[s] = trilinear(data, (size_t)n, voxel[a], voxel[b], voxel[c], fraction[a], fraction[b], fraction[c]);
                if (filter) {
                    CVector p = {(float)a * step, (float)b * step, (float)c * step};
                    sampleVectors[s] = Normale(p);
                }
            }
    cell = step;
    window = 0;
    search = FALSE_POSITION;
    iterations = VOLUM_K_ITERATIONS;
    tolerance = 0.00001f;
    parity = 0;
    Polygonise();

    const int nv = VertexCount(), nf = FaceCount();
    Object.Init(nv, nf);
    Built = 1;
    for (int f = 0; f < nf; f++) Object.Faces[f].Init(faces[(size_t)(3 * f)], faces[(size_t)(3 * f + 1)], faces[(size_t)(3 * f + 2)]);
    for (int v = 0; v < nv; v++) Object.Vertices[v].Stok = vertices[(size_t)v];
    Object.SetFaces();
    if (nv > 0) Object.CalculateNormalsQuick();
    Object.Coo = CVector{0, 0, 0};
    std::strcpy(Object.Name, "Volum");
    Object.Radius = -1.0f;
    ReleaseWork();
    filter = false;
    return nCells;
}

void CVolum::Free()
{
    Built = 0;
    Object.Free();
    samples.clear();
    data = nullptr;
    n = 0;
}
