/*
 * Doubles selected faces, turns a mesh's radial profile inside out, marks vertices near a
 * selection, ramps a texture coordinate by distance from it, blurs byte images and picks one of
 * two candidate points. The functions are independent except that DepthLinearMappingY seeds the
 * face tags DepthLinearTag spreads, and both bump map calls go through smooth. Face tag2 is the
 * selection they read; tag is working space and loses its earlier value. DoubleSelectedFaces and
 * NegativeMesh hand back an object, the others write into the caller's data.
 */
#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

// The doubles lie exactly on their originals but use their own vertices, so moving them leaves the
// rest in place. With no face selected the result is a plain Duplicate2.
CObject3D* DoubleSelectedFaces(CObject3D* o)
{
    std::vector<int> selected;
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag2 != 0) selected.push_back(j);
    if (o->nFaces <= 0 || selected.empty()) return o->Duplicate2();
    int nV = o->nVertices, nF = o->nFaces;
    for (int i = 0; i < nV; i++) o->Vertices[i].tag = 0;
    for (int j : selected) o->Vertices[o->Faces[j].v0].tag = o->Vertices[o->Faces[j].v1].tag = o->Vertices[o->Faces[j].v2].tag = 1;
    std::vector<int> copyOf(nV, -1), origin;
    for (int i = 0; i < nV; i++)
        if (o->Vertices[i].tag) {
            copyOf[i] = nV + (int)origin.size();
            origin.push_back(i);
        }
    int V = nV + (int)origin.size(), F = nF + (int)selected.size();
    CObject3D* d = new CObject3D;
    d->Init(V, F);
    for (int i = 0; i < nV; i++) d->Vertices[i] = o->Vertices[i];
    for (size_t c = 0; c < origin.size(); c++) d->Vertices[nV + c] = o->Vertices[origin[c]];
    for (int i = 0; i < V; i++) {
        d->Vertices[i].tag2 = i >= nV ? 1 : 0;
        d->Vertices[i].tag = 0;
    }
    d->nKeys = o->nKeys;
    // A key holds six floats per vertex, in vertex order, so each duplicated vertex needs its
    // origin's six appended at the same index as in Vertices. Without them a key would be shorter
    // than the vertex array. Empty slots are skipped.
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        if (!o->Keys[k]) continue;
        d->Keys[k] = new float[(size_t)V * 6];
        std::copy(o->Keys[k], o->Keys[k] + (size_t)nV * 6, d->Keys[k]);
        for (size_t c = 0; c < origin.size(); c++)
            std::copy(o->Keys[k] + (size_t)origin[c] * 6, o->Keys[k] + (size_t)origin[c] * 6 + 6,
                      d->Keys[k] + (nV + c) * 6);
    }
    for (int j = 0; j < nF; j++) {
        d->Faces[j] = o->Faces[j];
        d->Faces[j].tag = 0;
        d->Faces[j].tag2 = 0;
    }
    for (size_t s = 0; s < selected.size(); s++) {
        CFace& f = d->Faces[nF + s];
        f = o->Faces[selected[s]];
        f.tag = 0;
        f.tag2 = 1;
        // All three copies are looked up before the corners are overwritten. Storing them as a, c,
        // b reverses the winding, so the double faces the opposite way from its original.
        int a = copyOf[f.v0], b = copyOf[f.v1], c = copyOf[f.v2];
        f.v0 = a;
        f.v1 = c;
        f.v2 = b;
    }
    d->SetFaces();
    d->CalculateNormals(-1);
    d->Modified = 1;
    d->Coo = o->Coo;
    d->Rot = o->Rot;
    CopyObjectName(d, o);
    d->KeyNames = CopyKeyNames(o);
    CopyCarriedSettings(d, o);
    return d;
}

// Each vertex keeps its direction from the local origin and gets the length frac + dmin, so far
// ones come in and near ones go out. With R 5 and dmin 2, a vertex at 5 ends at 2, one at 3.5 at
// 0.5 + 2 = 2.5, and one at 2 at 3.
CObject3D* NegativeMesh(CObject3D* o)
{
    CObject3D* n = o->Inverse2();
    float R = n->CalculateRadius();
    float dmin = R;
    for (int i = 0; i < n->nVertices; i++) {
        float d = n->Vertices[i].Stok.Norme();
        n->Vertices[i].coef = d;
        // fmin passes over a NaN distance, so one bad vertex does not spoil the minimum; the loop
        // below leaves that vertex alone.
        dmin = std::fmin(dmin, d);
    }
    for (int i = 0; i < n->nVertices; i++) {
        CVertex& v = n->Vertices[i];
        float d = v.coef;
        if (!(d > 0.0f)) continue;  // the origin has no direction
        // Every vertex at one distance: the fraction is taken as 0, so nothing moves. A spread
        // within the rounding of the radius is one distance too (a sphere's vertices differ in
        // their last bits, and dividing by that spread threw them a whole unit in or out).
        float frac = R - dmin > 1e-5f * R ? (R - d) / (R - dmin) : 0.0f;
        v.Stok = vscale(v.Stok, (1.0f / d) * (frac + dmin));
    }
    return n;
}

void VerticesCloseToFaces(CObject3D* o, float k)
{
    if (o->nFaces <= 0) return;
    // The grid and the index window below both use the face order as it stands after this call, so
    // nothing may reorder the faces in between.
    int w = o->ReorderYFaces();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    double S = 0;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        CVertex* v[3] = {&o->Vertices[f.v0], &o->Vertices[f.v1], &o->Vertices[f.v2]};
        if (f.tag2 != 0)
            for (CVertex* x : v) x->tag = 1;
        f.Center = vscale(vadd(vadd(v[0]->Stok, v[1]->Stok), v[2]->Stok), 0.33333334f);
        for (CVertex* x : v) S += std::sqrt(vdist2(f.Center, x->Stok));
    }
    float m = (float)(S / (3.0 * o->nFaces));
    // A squared distance, compared with vdist2: with a mean centre-to-corner distance m of 2 and k
    // of 4 the limit is 16, so centres less than 4 apart count as close.
    float limit = m * m * k;
    if (!(limit > 0.0f)) return;  // no distance lies below a zero limit
    int F = o->nFaces;
    // Selected face centres hashed on cells of side sqrt(limit): every face within the limit of
    // a centre lies in the 27 cells around it. A face is marked when any selected face of the
    // window [i - 2w, i + 2w) lies within the limit, as the scan of the window finds.
    float cell = std::sqrt(limit);
    auto coord = [&](float v, int d) {
        double q = std::floor((double)v / cell);
        return (long long)(std::fabs(q) < 1e15 ? q : 0.0) + d;  // absurd or NaN centres share a cell
    };
    // Different cells may hash to one key. That only adds candidates, since the distance and the
    // window are tested again for each face found.
    auto key = [&](const CVector& c, int dx, int dy, int dz) {
        return (coord(c.x, dx) * 73856093LL) ^ (coord(c.y, dy) * 19349663LL) ^ (coord(c.z, dz) * 83492791LL);
    };
    std::unordered_map<long long, std::vector<int>> grid;
    for (int j = 0; j < F; j++)
        if (o->Faces[j].tag2 != 0) grid[key(o->Faces[j].Center, 0, 0, 0)].push_back(j);
    for (int i = 0; i < F; i++) {
        CFace& f = o->Faces[i];
        if (f.tag2 != 0) continue;
        // With w 3, face 10 looks at faces 4 to 15: the upper bound 16 is left out.
        long long lo = (long long)i - 2LL * w, hi = (long long)i + 2LL * w;
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; dx++)
            for (int dy = -1; dy <= 1 && !found; dy++)
                for (int dz = -1; dz <= 1 && !found; dz++) {
                    auto it = grid.find(key(f.Center, dx, dy, dz));
                    if (it == grid.end()) continue;
                    for (int j : it->second)
                        if (j >= lo && j < hi && vdist2(o->Faces[j].Center, f.Center) < limit) {
                            found = true;
                            break;
                        }
                }
        if (found) o->Vertices[f.v0].tag2 = o->Vertices[f.v1].tag2 = o->Vertices[f.v2].tag2 = 1;
    }
}

// Spreads ring numbers outward from the faces tagged 1 and returns the last ring reached, 1 if
// nothing spreads. The neighbour indices must be current. Only faces tagged 0 are numbered, so a
// negative tag blocks the way. In a strip of five faces with the first tagged 1, the others get 2
// to 5 and the result is 5.
int DepthLinearTag(CObject3D* o)
{
    // The faces of each ring are listed as they are tagged, with the faces that carried that
    // number from the start, so a pass walks only its ring.
    std::map<int, std::vector<int>> preset;
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag >= 1) preset[o->Faces[j].tag].push_back(j);
    std::vector<int> ring = preset[1];
    int r = 1;
    for (;;) {
        std::vector<int> next;
        for (int j : ring) {
            const CFace& f = o->Faces[j];
            for (int h : {f.f01, f.f12, f.f20})
                if (h >= 0 && h < o->nFaces && o->Faces[h].tag == 0) {
                    o->Faces[h].tag = r + 1;
                    next.push_back(h);
                }
        }
        // Tested before the preset faces join: they widen a ring that was reached but cannot keep
        // the walk going alone.
        if (next.empty()) return r;
        auto more = preset.find(r + 1);
        if (more != preset.end()) next.insert(next.end(), more->second.begin(), more->second.end());
        ring.swap(next);
        r++;
    }
}

void DepthLinearMappingY(CObject3D* o)
{
    o->SetF012Near();
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2;
    int L = DepthLinearTag(o);
    // L is at least 1, so N is at least 2 and the coordinate stays below 1. With L 3, a vertex
    // only on ring 1 gets 0.25, one shared by rings 1 and 2 gets 0.5, and vertices of unreached
    // faces get 0.
    float N = (float)(L + 1);
    // Rings in increasing order: a vertex of several rings ends with the highest.
    std::vector<int> ringOf(o->nVertices, 0);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.tag < 0 || f.tag > L) continue;
        for (int v : {f.v0, f.v1, f.v2}) ringOf[v] = ringOf[v] > f.tag ? ringOf[v] : f.tag;
    }
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = ringOf[i];
        o->Vertices[i].Map.y = (float)ringOf[i] / N;
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    o->Modified = 1;
}

namespace {

void smooth(char* data, int w, int h, const int* kernel, int size)
{
    if (!data || w <= 0 || h <= 0) return;
    int r = size / 2;
    const unsigned char* src = reinterpret_cast<const unsigned char*>(data);
    // Results go to a separate buffer, so that pixels already smoothed do not feed their
    // neighbours.
    std::vector<unsigned char> out((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sum = 0, weight = 0;
            for (int ky = -r; ky <= r; ky++)
                for (int kx = -r; kx <= r; kx++) {
                    int sx = x + kx, sy = y + ky;
                    // Samples off the image drop out of both sum and weight, so borders do not
                    // darken: the 3 x 3 kernel, 20 in full, weighs 8 + 2 + 2 + 1 = 13 at a corner.
                    if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
                    int k = kernel[(ky + r) * size + kx + r];
                    sum += k * src[(size_t)sy * w + sx];
                    weight += k;
                }
            out[(size_t)y * w + x] = (unsigned char)(sum / weight);
        }
    std::copy(out.begin(), out.end(), reinterpret_cast<unsigned char*>(data));
}

}  // namespace

void BumpMapSmooth(char* data, int w, int h)
{
    static const int K[9] = {1, 2, 1, 2, 8, 2, 1, 2, 1};
    smooth(data, w, h, K, 3);
}

void BumpMapBigSmooth(char* data, int w, int h)
{
    // These weights add up to 145 with 9 at the centre, against 8 of 20 in the small kernel: a
    // lone pixel of 200 on black falls to 12 here and to 80 there.
    static const int K[49] = {1, 1, 2, 2, 2, 1, 1, 1, 2, 3, 4, 3, 2, 1, 2, 3, 5, 8, 5, 3, 2, 2, 4, 8, 9,
                              8, 4, 2, 2, 3, 5, 8, 5, 3, 2, 1, 2, 3, 4, 3, 2, 1, 1, 1, 2, 2, 2, 1, 1};
    smooth(data, w, h, K, 7);
}

void CercleCercle(float x1, float y1, float x2, float y2, float p, float q, float* ox, float* oy, float a, float b,
                  float c, float d)
{
    float dx = x2 - x1, dy = y2 - y1;
    float A = 2 * dy, B = 2 * dx, C = dx * dx + dy * dy - p * p - q * q, S = A * A + B * B;
    if (!(S > 0.0f)) {  // one centre twice: no pair of candidates
        *ox = x1;
        *oy = y1;
        return;
    }
    float D = 4 * S * (A * A * p * p - C * C) + 8 * dx * B * C * C;
    float r = D > 0.0f ? std::sqrt(D) : 0.0f;
    float X1 = (4 * C * dx + r) / (2 * S), X2 = (4 * C * dx - r) / (2 * S);
    float Y1, Y2;
    // Y is found by dividing by A, which vanishes when the centres are level; the other branch
    // takes Y on either side of y2 instead.
    if (std::fabs(A) >= SMALLF) {
        Y1 = y1 + (C - B * X1) / A;
        Y2 = y1 + (C - B * X2) / A;
    } else {
        float X = (2 * C - B * B) / (4 * dx);
        float t2 = q * q - X * X;
        float t = t2 > 0.0f ? std::sqrt(t2) : 0.0f;
        Y1 = y2 - t;
        Y2 = y2 + t;
    }
    // The line a x + b y + c = 0 and the sign of d choose the candidate: the second wins when it
    // lies strictly on d's side, otherwise the first is returned without being tested.
    if ((a * (X2 + x1) + c + b * Y2) * d > 0) {
        *ox = X2 + x1;
        *oy = Y2;
    } else {
        *ox = X1 + x1;
        *oy = Y1;
    }
}
