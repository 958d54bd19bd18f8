/*
 * Pairs up the face groups of an object and pulls the later group of each pair towards the earlier
 * one. A first pass over the groups stores a centre and a colour-edge mask for each, going through
 * ptrExtract, which also writes the Map2 values that the sampling reads later. A second pass turns
 * the masks of a pair into 3-D points, fits one set on the other and moves the vertices. Face tags
 * select the group throughout, while vertex tags are scratch marks that each step resets before
 * use.
 */
#include "pointcloud/colouredges.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/vertexcolours.h"
#include "pointcloud/cancel.h"
#include "pointcloud/facetagging.h"
#include "pointcloud/objectfits.h"
#include "pointcloud/siftfit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Works in two stages: the group's faces give the bounding rectangle of their Map coordinates,
// then that rectangle is copied row by row out of the picture. The tags and Map2 are already
// written when a missing picture makes it return null, and *w and *h are then 0.
unsigned char* ptrExtract(CObject3D* A, int g, int* w, int* h)
{
    *w = *h = 0;
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = 0;
    float umin = 1000, umax = -1000, vmin = 1000, vmax = -1000;
    int slot = -1;
    bool any = false;
    for (int f = 0; f < A->nFaces; f++) {
        const CFace& F = A->Faces[f];
        if (F.tag != g) continue;
        any = true;
        for (CVertex* v : F.vp) {
            v->tag = 1;
            umin = std::fmin(umin, v->Map.x);
            umax = std::fmax(umax, v->Map.x);
            vmin = std::fmin(vmin, v->Map.y);
            vmax = std::fmax(vmax, v->Map.y);
        }
        // The last face of the group decides which picture is read, so the group is taken to use a
        // single slot.
        slot = F.nT;
    }
    if (!any || slot < 0) return nullptr;
    const float du = umax - umin, dv = vmax - vmin;
    for (int i = 0; i < A->nVertices; i++) {
        CVertex& v = A->Vertices[i];
        // A rectangle with no width or height would divide by zero, so that coordinate becomes 0
        // for the whole group.
        if (v.tag) v.Map2.Init(du > 0 ? (v.Map.x - umin) / du : 0.0f, dv > 0 ? (v.Map.y - vmin) / dv : 0.0f);
    }
    PointCloudTexture t;
    if (!POINTCLOUD_TEXTURE_LOOKUP || !POINTCLOUD_TEXTURE_LOOKUP(slot, &t) || !t.pixels || t.width < 1 || t.height < 1)
        return nullptr;
    const int W = t.width, H = t.height;
    // The rectangle kept inside the picture (mapping outside 0..1 would address other memory).
    auto clampi = [](double x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : (int)x; };
    const int x0 = clampi((double)W * umin, 0, W - 1), y0 = clampi((double)H * vmin, 0, H - 1);
    // The size is cut to what remains right of and below the start. With W = 1024, umin = 0.75 and
    // du = 0.5, x0 is 768 and the 512 columns asked for shrink to 256. A span narrower than one
    // texel gives 0 and ends in the null return below.
    const int ww = std::min(clampi((double)du * W, 0, W), W - x0), hh = std::min(clampi((double)dv * H, 0, H), H - y0);
    if (ww < 1 || hh < 1) return nullptr;
    unsigned char* out = (unsigned char*)std::malloc((size_t)ww * hh * 4);
    if (!out) return nullptr;
    for (int y = 0; y < hh; y++)
        std::memcpy(out + (size_t)y * ww * 4, t.pixels + ((size_t)(y0 + y) * W + x0) * 4, (size_t)ww * 4);
    *w = ww;
    *h = hh;
    return out;
}

// Walks a grid over each face of the group and evaluates the same two parameters in the mapping
// and in space, so a sample landing on an edge texel yields its 3-D point directly. Map2 must
// already hold the values ptrExtract wrote for this group.
CVector* CalculatePointCloudsColors(CObject3D* A, int g, const unsigned char* mask, int w, int h, int* count)
{
    *count = 0;
    // The grid follows the mask size: a 100 x 60 mask gives n = 20, hence 21 x 21 = 441 samples on
    // each face.
    const int n = (w + h) / 8;
    // Without a sampling step there is nothing to sample.
    if (A->nFaces == 0 || !mask || n < 1 || w < 1 || h < 1) return nullptr;
    std::vector<CVector> points;
    for (int f = 0; f < A->nFaces; f++) {
        const CFace& F = A->Faces[f];
        if (F.tag != g) continue;
        const CVector2 m0 = F.p0->Map2, m1 = F.p1->Map2, m2 = F.p2->Map2;
        const CVector P0 = F.p0->Stok, P1 = F.p1->Stok, P2 = F.p2->Stok;
        for (int a = 0; a <= n; a++)
            for (int b = 0; b <= n; b++) {
                const float s = (float)a / n, t = (float)b / n;
                // s runs from corner 0 towards the opposite side and t along that side, so the
                // samples stay inside the triangle. At s = 0 all values of t give corner 0, which
                // can therefore enter the list n + 1 times.
                const float mu = m0.x + s * ((m1.x - m0.x) + t * (m2.x - m1.x));
                const float mv = m0.y + s * ((m1.y - m0.y) + t * (m2.y - m1.y));
                // Scaling by w - 1 and h - 1 sends a coordinate of 1 to the last column or row
                // instead of one past it.
                const long long ix = (long long)(mu * (w - 1)), iy = (long long)(mv * (h - 1));
                if (ix < 0 || iy < 0 || ix >= w || iy >= h || !mask[ix + (long long)w * iy]) continue;
                points.push_back(vadd(P0, vscale(vadd(vsub(P1, P0), vscale(vsub(P2, P1), t)), s)));
            }
    }
    if (points.empty()) return nullptr;
    CVector* out = new CVector[points.size()];
    std::copy(points.begin(), points.end(), out);
    *count = (int)points.size();
    return out;
}

unsigned char* ColourEdgeMask(const unsigned char* image, int w, int h)
{
    // Zeroed memory matters here: the loop below stops one pixel short of the row end, and the
    // last column keeps this 0.
    unsigned char* mask = (unsigned char*)std::calloc((size_t)w * h, 1);
    if (!mask) return nullptr;
    // Nearly transparent pixels share class 0 whatever their colour, so noise in their hidden RGB
    // makes no edge.
    auto cls = [&](const unsigned char* p) { return p[3] < 190 ? 0 : Colori(p[0], p[1], p[2]); };
    for (int y = 0; y < h; y++)
        for (int k = 0; k + 1 < w; k++) {
            const unsigned char* p = image + ((size_t)y * w + k) * 4;
            mask[(size_t)y * w + k] = cls(p) != cls(p + 4) ? 0xFF : 0;
        }
    return mask;
}

// In each pair group k stays still and the nearest later group v moves, so group 1 is never moved
// and a group can be moved several times. Points are sampled from current positions, so earlier
// moves count in later fits, whereas the centres stay as first measured.
bool RepositionneDAZ(CObject3D* A)
{
    constexpr int GROUPS = 1024;
    // What the run writes (face tags, vertex tags, second mappings and positions, and the
    // neighbour flag the grouping sets), put back whole when a cancel stops it.
    const std::vector<CVertex> vertices(A->Vertices, A->Vertices + std::max(A->nVertices, 0));
    const std::vector<CFace> faces(A->Faces, A->Faces + std::max(A->nFaces, 0));
    const unsigned char neighboursValid = A->NeighboursValid;
    InitProgressBar("Colour edges...");
    CloudProgress progress(0.0f, 1.0f);
    // Groups past 1023 do not fit the tables and take no part.
    const int G = std::min(TagGroupCloseToCloseObject(A), GROUPS);
    struct Group {
        CVector centre = {0, 0, 0};
        unsigned char* mask = nullptr;
        int w = 0, h = 0;
    };
    // Index 0 is unused by both passes, which start at group 1.
    std::vector<Group> groups((size_t)G);
    for (int g = 1; g < G; g++) {
        Group& gr = groups[(size_t)g];
        int corners = 0;
        for (int f = 0; f < A->nFaces; f++) {
            if (A->Faces[f].tag != g) continue;
            // Corners are summed face by face, so a vertex shared by several faces weighs more in
            // the centre.
            for (CVertex* v : A->Faces[f].vp) gr.centre = vadd(gr.centre, v->Stok);
            corners += 3;
        }
        if (corners) gr.centre = vscale(gr.centre, 1.0f / (float)corners);
        unsigned char* image = ptrExtract(A, g, &gr.w, &gr.h);
        if (image) {
            gr.mask = ColourEdgeMask(image, gr.w, gr.h);
            std::free(image);
        }
    }
    for (int k = 1; k < G; k++) {
        progress((double)k / G);
        // Tested before any point array is allocated for this group, so the masks are the only
        // buffers left to free.
        if (CloudCancelled()) {
            std::copy(vertices.begin(), vertices.end(), A->Vertices);
            std::copy(faces.begin(), faces.end(), A->Faces);
            A->NeighboursValid = neighboursValid;
            for (Group& g : groups) std::free(g.mask);
            EndProgressBar();
            return false;
        }
        Group& gk = groups[(size_t)k];
        if (!gk.mask) continue;
        int nk = 0;
        CVector* Pk = CalculatePointCloudsColors(A, k, gk.mask, gk.w, gk.h, &nk);
        if (!Pk) continue;
        // Also acts as a distance limit: a group whose centre lies 10000 or more away is not
        // paired.
        float best = 10000.0f;
        int v = -1;
        for (int j = k + 1; j < G; j++) {
            if (!groups[(size_t)j].mask) continue;
            const float d = vsub(groups[(size_t)j].centre, gk.centre).Norme();
            if (d < best) {
                best = d;
                v = j;
            }
        }
        if (v >= 0) {
            Group& gv = groups[(size_t)v];
            int nv = 0;
            CVector* Pv = CalculatePointCloudsColors(A, v, gv.mask, gv.w, gv.h, &nv);
            if (Pv) {
                const CVector mid = vscale(vadd(gv.centre, gk.centre), 0.5f);
                CMatrix V;
                V.Id();
                V.View(vmake(0, 0, 0), mid, 0);
                // The order of the arguments sets the direction: the points of v come first, and
                // the resulting matrix is applied to v below.
                const CMatrix D = ICP_FIT_VECTORS_VIEW(Pv, nv, Pk, nk, 0.1f, V);
                // Marking the vertices first makes the move happen once per vertex. Applying D
                // while walking the faces would repeat it for each face sharing the vertex.
                for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = 0;
                for (int f = 0; f < A->nFaces; f++)
                    if (A->Faces[f].tag == v)
                        for (CVertex* p : A->Faces[f].vp) p->tag = 1;
                for (int i = 0; i < A->nVertices; i++)
                    if (A->Vertices[i].tag) A->Vertices[i].Stok = vmulPoint(A->Vertices[i].Stok, D);
                delete[] Pv;
            }
        }
        delete[] Pk;
    }
    EndProgressBar();
    A->Modified = 1;
    // The moves changed only positions, so normals are recomputed once here, after the last pair.
    A->CalculateNormals(-1);
    for (Group& g : groups) std::free(g.mask);
    return true;
}
