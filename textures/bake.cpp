#include "textures/bake.h"

#include "core/maths.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "image/textureatlas.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/normalgroups.h"
#include "modelling/welding.h"
#include "procedural/formula.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "textures/atlas.h"

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

int gen3dsize = 2048;

namespace {

// A corner as the scan conversion carries it.
struct PrCorner {
    float x, y, z;
    CVector p;
    CVector2 m;
};

// An edge walked row by row: the values and their steps.
struct Edge {
    float x, z, p[3], m[2];
    float dx, dz, dp[3], dm[2];
    void Start(const PrCorner& a, const PrCorner& b) {
        const float dy = b.y - a.y;
        const float k = dy >= 1.0f ? 1.0f / dy : 1.0f;
        x = a.x;
        z = a.z;
        p[0] = a.p.x;
        p[1] = a.p.y;
        p[2] = a.p.z;
        m[0] = a.m.x;
        m[1] = a.m.y;
        dx = (b.x - a.x) * k;
        dz = (b.z - a.z) * k;
        dp[0] = (b.p.x - a.p.x) * k;
        dp[1] = (b.p.y - a.p.y) * k;
        dp[2] = (b.p.z - a.p.z) * k;
        dm[0] = (b.m.x - a.m.x) * k;
        dm[1] = (b.m.y - a.m.y) * k;
    }
    void Advance(float n) {
        x += dx * n;
        z += dz * n;
        for (int i = 0; i < 3; i++) p[i] += dp[i] * n;
        m[0] += dm[0] * n;
        m[1] += dm[1] * n;
    }
};

}  // namespace

void CSoftwareRendererPr::ProceduralFill(int y, int xa, int xb, float za, float zb, CVector& pa, CVector& pb,
                                         CVector2& ma, CVector2& mb, Procedural& formula) {
    if (!target || y < 0 || y >= height || xb <= 0 || xa >= width) return;
    const float in = 1.0f / znear, inf = 1.0f / zfar;
    const float wa = (1.0f / za - in) / (inf - in), wb = (1.0f / zb - in) / (inf - in);
    // Left and right ends of z.w, p.w, m.w and w.
    float L[7] = {za * wa, pa.x * wa, pa.y * wa, pa.z * wa, ma.x * wa, ma.y * wa, wa};
    const float R[7] = {zb * wb, pb.x * wb, pb.y * wb, pb.z * wb, mb.x * wb, mb.y * wb, wb};
    if (xa < 0) xa = 0;
    if (xb > width) xb = width;
    const int n = xb - xa;
    if (n <= 0) return;
    float step[7];
    for (int k = 0; k < 7; k++) step[k] = (R[k] - L[k]) / (float)n;
    SoftPixel* row = target + (size_t)y * width;
    for (int x = xa; x < xb; x++) {
        const float w = L[6];
        const float depth = L[0] / w;
        SoftPixel& px = row[x];
        if (depth > 0.0f && depth < px.z) {
            CVector p = vmake(L[1] / w, L[2] / w, L[3] / w);
            CVector2 m;
            m.Init(L[4] / w, L[5] / w);
            px.value = (unsigned)formula.Eval(p, m);
            if (bump) bump[(size_t)y * width + x] = (unsigned char)formula.Bump();
            px.z = depth;
        }
        for (int k = 0; k < 7; k++) L[k] += step[k];
    }
}

void CSoftwareRendererPr::PrimitiveProceduralMapping(CVector& s0, CVector& s1, CVector& s2, CVector& p0, CVector& p1,
                                                     CVector& p2, CVector2& m0, CVector2& m1, CVector2& m2,
                                                     Procedural& formula) {
    if (!target) return;
    const PrCorner c[3] = {{s0.x, s0.y, s0.z, p0, m0}, {s1.x, s1.y, s1.z, p1, m1}, {s2.x, s2.y, s2.z, p2, m2}};
    const int top = std::min(s0.y, s1.y) > s2.y ? 2 : (s0.y > s1.y ? 1 : 0);
    PrCorner A = c[top], B = c[(top + 1) % 3], C = c[(top + 2) % 3];
    for (PrCorner* k : {&A, &B, &C}) {
        // Screen positions snap to whole pixels; depths do not. Positions far outside any
        // surface are clamped first so the conversion stays defined.
        k->x = (float)(int)std::max(-1e8f, std::min(1e8f, k->x));
        k->y = (float)(int)std::max(-1e8f, std::min(1e8f, k->y));
    }
    if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < 0.0f) return;
    auto rows = [&](Edge& left, Edge& right, int y0, int count) {
        if (count <= 0 || y0 >= height) return;
        if (y0 < 0) {
            const int skip = std::min(-y0, count);
            left.Advance((float)skip);
            right.Advance((float)skip);
            y0 += skip;
            count -= skip;
        }
        for (int r = 0; r < count && y0 + r < height; r++) {
            if (left.z > 0.0f && right.z > 0.0f) {
                CVector pl = vmake(left.p[0], left.p[1], left.p[2]), pr = vmake(right.p[0], right.p[1], right.p[2]);
                CVector2 ml, mr;
                ml.Init(left.m[0], left.m[1]);
                mr.Init(right.m[0], right.m[1]);
                ProceduralFill(y0 + r, (int)left.x, (int)(right.x + 0.5f), left.z, right.z, pl, pr, ml, mr, formula);
            }
            left.Advance(1.0f);
            right.Advance(1.0f);
        }
    };
    Edge ac, ab, other;
    ac.Start(A, C);
    ab.Start(A, B);
    const int ay = (int)A.y, by = (int)B.y, cy = (int)C.y;
    if (B.y <= C.y) {
        rows(ac, ab, ay, by - ay);
        // The long edge goes on from where the upper part left it; the short one starts at B.
        other.Start(B, C);
        rows(ac, other, by, cy - by);
    } else {
        rows(ac, ab, ay, cy - ay);
        other.Start(C, B);
        rows(other, ab, cy, by - cy);
    }
}

namespace {

// One group's image.
struct GroupImage {
    int w, h;
    unsigned char* colour;  // w x h RGBA
    unsigned char* bump;    // w x h heights
};

// Hands the formula the images of a face's texture slot (none for a negative number).
void FaceSources(Procedural& formula, int t) {
    if (t >= 0 && t < SCENE_TEXTURES) {
        formula.SetTexture((char*)Scene.Textures[t].pixels, Scene.Textures[t].width, Scene.Textures[t].height);
        formula.SetBump((char*)Scene.Bumps[t].pixels, Scene.Bumps[t].width, Scene.Bumps[t].height);
    } else {
        formula.SetTexture(nullptr, 0, 0);
        formula.SetBump(nullptr, 0, 0);
    }
}

// The texels that the group's faces reach but that the scan conversion left empty take the
// formula at the nearest surface point of the nearest face within one texel of their centre. The
// scan conversion snaps corners to whole texels and leaves a triangle's last row out, while the
// faces' mapping covers the exact triangles: along each group's outline, and over whole groups
// of faces smaller than a texel, the mapping read transparent black (a tenth of a smooth scan's
// surface once its groups were small).
void FillMissedTexels(CObject3D* object, const std::vector<int>& faces, const std::vector<CVector>& view, float left,
                      float top, float width, float height, GroupImage& img, Procedural& formula) {
    const int W = img.w, H = img.h;
    struct Near {
        float d2 = 2.0f;  // squared texels; within one texel (and its diagonal) only
        int face = -1;
        float w[3] = {0, 0, 0};
    };
    std::vector<Near> best;
    for (int f : faces) {
        const CFace& F = object->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        float sx[3], sy[3];
        for (int k = 0; k < 3; k++) {
            sx[k] = (view[v[k]].x - left) * (float)W / width;
            sy[k] = (view[v[k]].y - top) * (float)H / height;
        }
        const int x0 = std::max(0, (int)std::floor(std::min({sx[0], sx[1], sx[2]}) - 1.5f));
        const int x1 = std::min(W - 1, (int)std::floor(std::max({sx[0], sx[1], sx[2]}) + 1.5f));
        const int y0 = std::max(0, (int)std::floor(std::min({sy[0], sy[1], sy[2]}) - 1.5f));
        const int y1 = std::min(H - 1, (int)std::floor(std::max({sy[0], sy[1], sy[2]}) + 1.5f));
        const CVector a = vmake(sx[0], sy[0], 0), b = vmake(sx[1], sy[1], 0), c = vmake(sx[2], sy[2], 0);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const size_t i = (size_t)y * W + x;
                if (img.colour[4 * i + 3] != 0) continue;
                const CVector centre = vmake((float)x + 0.5f, (float)y + 0.5f, 0);
                const CVector q = vclosest(centre, a, b, c);
                const float d2 = vdist2(q, centre);
                if (best.empty()) best.resize((size_t)W * H);
                Near& n = best[i];
                if (!(d2 < n.d2)) continue;
                // Barycentric weights of q in the screen triangle.
                const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
                if (!(std::fabs(area) > 0)) {
                    n.d2 = d2;
                    n.face = f;
                    n.w[0] = 1;
                    n.w[1] = n.w[2] = 0;
                    continue;
                }
                const float w1 = ((q.x - a.x) * (c.y - a.y) - (q.y - a.y) * (c.x - a.x)) / area;
                const float w2 = ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / area;
                n.d2 = d2;
                n.face = f;
                n.w[0] = 1 - w1 - w2;
                n.w[1] = w1;
                n.w[2] = w2;
            }
    }
    for (size_t i = 0; i < best.size(); i++) {
        const Near& n = best[i];
        if (n.face < 0) continue;
        const CFace& F = object->Faces[n.face];
        const CVertex* c[3] = {&object->Vertices[F.v0], &object->Vertices[F.v1], &object->Vertices[F.v2]};
        CVector p = vadd(vadd(vscale(c[0]->Stok2, n.w[0]), vscale(c[1]->Stok2, n.w[1])), vscale(c[2]->Stok2, n.w[2]));
        CVector2 m;
        m.Init(n.w[0] * c[0]->Map.x + n.w[1] * c[1]->Map.x + n.w[2] * c[2]->Map.x,
               n.w[0] * c[0]->Map.y + n.w[1] * c[1]->Map.y + n.w[2] * c[2]->Map.y);
        FaceSources(formula, F.nT);
        const unsigned value = (unsigned)formula.Eval(p, m);
        unsigned char* px = img.colour + 4 * i;
        px[0] = (unsigned char)(value >> 16);
        px[1] = (unsigned char)(value >> 8);
        px[2] = (unsigned char)value;
        px[3] = (unsigned char)(value >> 24);
        img.bump[i] = (unsigned char)formula.Bump();
    }
}

// The faces tagged g by the flood from start, in index order: the flood reached each of them
// through the neighbour links of faces it had tagged, so a walk over those links from start
// finds them all in the time of the group's size, where a pass over the mesh for each group
// made a scan of thousands of small groups quadratic (most of a bake's time on a 70,000-face scan).
void GroupFaces(const CObject3D* object, int start, int g, std::vector<char>& seen, std::vector<int>& faces) {
    faces.assign(1, start);
    seen[(size_t)start] = 1;
    for (size_t i = 0; i < faces.size(); i++) {
        const CFace& F = object->Faces[faces[i]];
        for (int n : {F.f01, F.f12, F.f20})
            if (n >= 0 && n < object->nFaces && !seen[(size_t)n] && object->Faces[n].tag == g) {
                seen[(size_t)n] = 1;
                faces.push_back(n);
            }
    }
    std::sort(faces.begin(), faces.end());
}

void FreeImages(std::vector<GroupImage>& images) {
    for (GroupImage& g : images) {
        std::free(g.colour);
        std::free(g.bump);
    }
    images.clear();
}

}  // namespace

int GenerateTextureFromVerticesProceduralColor(CObject3D* object, Procedural& formula, int size) {
    if (!object || object->nFaces < 1) return -1;
    if (Scene.GetIndexTextureNotUsed() < 0) {
        POK_INFO("Every texture slot is in use.");
        return -1;
    }
    if (size < 1) size = 1;
    const float margin = 0.02f * object->CalculateRadius();
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].Stok2 = object->Vertices[i].Stok;
    CVector mn, mx;
    Box(object, mn, mx);
    const float diag = std::sqrt(vdist2(mn, mx));
    const float scale = 1.0f / diag;
    object->SetF012Near();
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = 0;
    std::vector<GroupImage> images;
    std::vector<CVector> view(object->nVertices);
    // Each group's faces in index order, and its vertices (tagged 1 while it is made).
    std::vector<char> seen((size_t)object->nFaces, 0);
    std::vector<int> faces, corners;
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].tag = 0;
    int g = 1;
    for (int start = 0;; start++) {
        // Every face before the previous group's start is in a group.
        while (start < object->nFaces && object->Faces[start].tag != 0) start++;
        if (start >= object->nFaces) break;
        // The direction test against the group's first face as well as from neighbour to
        // neighbour: on a smooth mesh the chain alone wraps a group round the surface, and its
        // projection then puts faces behind others.
        TagCloseToCloseFacesNCone(object, start, g, 0.9f, 0.9f);
        GroupFaces(object, start, g, seen, faces);
        for (int v : corners) object->Vertices[v].tag = 0;
        corners.clear();
        CVector sum = vmake(0, 0, 0);
        CVector n = vmake(0, 0, 0);
        for (int f : faces) {
            CFace& F = object->Faces[f];
            for (int v : {F.v0, F.v1, F.v2}) {
                sum = vadd(sum, object->Vertices[v].Stok);
                if (!object->Vertices[v].tag) corners.push_back(v);
                object->Vertices[v].tag = 1;
            }
            vaccum(n, F.Norm);
        }
        std::sort(corners.begin(), corners.end());
        const int count = (int)faces.size();
        const CVector centre = vscale(sum, 1.0f / (3.0f * (float)count));
        // The plane of the group's normals: NormalPlane's sum, in its order, normalised by it and
        // again here.
        n.Normalise();
        n.Normalise();
        CMatrix M;
        M.Id();
        M.View(vadd(centre, n), vscale(n, -1.0f), 0.0f);
        float lo[3] = {10000, 10000, 10000}, hi[3] = {-10000, -10000, -10000};
        for (int i : corners) {
            view[i] = vmulPoint(object->Vertices[i].Stok, M);
            const float c[3] = {view[i].x, view[i].y, view[i].z};
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
        const float pad = SMALLF * margin;
        const float left = lo[0] - pad, width = (hi[0] + pad) - left;
        const float top = lo[1] - pad, height = (hi[1] + pad) - top;
        const float near = lo[2] - margin, depth = (hi[2] + margin) - near;
        if (!(width * scale > 0.0f) || !(height * scale >= 0.0f)) {
            // No extent: the group is left out, its faces keep their texture and mapping.
            for (int f : faces) object->Faces[f].tag = -1;
            continue;
        }
        const int W = (int)std::min(std::exp(1.17f * std::log(width * scale)) * (float)size + 1.0f, 2048.0f);
        const int H = (int)std::min(std::exp(1.17f * std::log(height * scale)) * (float)size + 1.0f, 2048.0f);
        CSoftwareRendererPr r;
        r.SetScreen(W, H);
        const int surface = r.AddSurface();
        r.SetRenderTarget(surface);
        r.Clear(0, 100.0f);
        GroupImage img = {W, H, (unsigned char*)std::malloc((size_t)W * H * 4), (unsigned char*)std::calloc((size_t)W * H, 1)};
        if (surface < 0 || !img.colour || !img.bump) {
            r.Free();
            std::free(img.colour);
            std::free(img.bump);
            FreeImages(images);
            POK_INFO("Not enough memory for the procedural texture.");
            return -1;
        }
        r.bump = img.bump;
        for (int f : faces) {
            CFace& F = object->Faces[f];
            FaceSources(formula, F.nT);
            CVector s[3];
            const int v[3] = {F.v0, F.v1, F.v2};
            for (int k = 0; k < 3; k++) {
                const CVector& q = view[v[k]];
                s[k] = vmake((q.x - left) * (float)W / width, (q.y - top) * (float)H / height, 1.0f + (q.z - near) / depth);
            }
            r.PrimitiveProceduralMapping(s[0], s[1], s[2], object->Vertices[F.v0].Stok2, object->Vertices[F.v1].Stok2,
                                         object->Vertices[F.v2].Stok2, object->Vertices[F.v0].Map,
                                         object->Vertices[F.v1].Map, object->Vertices[F.v2].Map, formula);
        }
        for (size_t i = 0; i < (size_t)W * H; i++) {
            const unsigned v = r.target[i].value;
            unsigned char* q = img.colour + 4 * i;
            q[0] = (unsigned char)(v >> 16);
            q[1] = (unsigned char)(v >> 8);
            q[2] = (unsigned char)v;
            q[3] = (unsigned char)(v >> 24);
        }
        r.Free();
        FillMissedTexels(object, faces, view, left, top, width, height, img, formula);
        images.push_back(img);
        for (int f : faces) {
            CFace& F = object->Faces[f];
            F.nT = (short)(g - 1);
            CVector2* mp[3] = {&F.mp0, &F.mp1, &F.mp2};
            const int v[3] = {F.v0, F.v1, F.v2};
            for (int k = 0; k < 3; k++) mp[k]->Init((view[v[k]].x - left) / width, (view[v[k]].y - top) / height);
        }
        g++;
    }
    const int groups = (int)images.size();
    object->SetMappingVerticesFromFaces();
    int aw = 0, ah = 0;
    TexturePacker* packer = createTexturePacker();
    packer->setTextureCount(groups);
    for (const GroupImage& im : images) packer->addTexture(im.w, im.h);
    if (groups > 0) packer->packTextures(aw, ah, true, false, 0);
    unsigned char* colour = aw > 0 && ah > 0 ? (unsigned char*)std::calloc((size_t)aw * ah, 4) : nullptr;
    unsigned char* heights = colour ? (unsigned char*)std::calloc((size_t)aw * ah, 1) : nullptr;
    if (!heights) {
        releaseTexturePacker(packer);
        std::free(colour);
        FreeImages(images);
        POK_INFO(groups ? "Not enough memory for the procedural texture." : "There is nothing to do with your selection.");
        return -1;
    }
    for (int i = 0; i < groups; i++) {
        const GroupImage& im = images[i];
        int x = 0, y = 0, w = 0, h = 0;
        const bool turned = packer->getTextureLocation(i, x, y, w, h);
        if (w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= aw && y + h <= ah)
            for (int rr = 0; rr < h; rr++)
                for (int cc = 0; cc < w; cc++) {
                    // A turned rectangle holds the image transposed.
                    const int sx = turned ? rr : cc, sy = turned ? cc : rr;
                    if (sx >= im.w || sy >= im.h) continue;
                    const size_t d = (size_t)(y + rr) * aw + (x + cc), s2 = (size_t)sy * im.w + sx;
                    std::memcpy(colour + 4 * d, im.colour + 4 * s2, 4);
                    heights[d] = im.bump[s2];
                }
        texcoo[i] = {(float)x / (float)aw, (float)y / (float)ah, (float)w / (float)aw, (float)h / (float)ah,
                     (unsigned char)(turned ? 1 : 0)};
    }
    releaseTexturePacker(packer);
    FreeImages(images);
    const int slot = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[slot];
    std::free(t.pixels);
    t.used = 1;
    t.pixels = colour;
    t.width = aw;
    t.height = ah;
    InfoTexture& b = Scene.Bumps[slot];
    std::free(b.pixels);
    std::free(b.png);
    b.png = nullptr;
    b.pngSize = 0;
    b.used = 1;
    b.pixels = heights;
    b.width = aw;
    b.height = ah;
    UploadTextureDeferred = slot;
    UploadTextureBumpDeferred = slot;
    for (int f = 0; f < object->nFaces; f++)
        if (object->Faces[f].nT < 0) object->Faces[f].nT = 0;
    PTTS_remap(object, slot);
    object->Modified = 1;
    return slot;
}

void ProcessTextureProcedural(CObject3D* object, char* formula, int size) {
    if (!object || !formula) return;
    Procedural proc;
    if (!proc.Init(formula)) {
        POK_INFO("Script is incorrect.");
        return;
    }
    if (Scene.GetIndexTextureNotUsed() < 0) {
        POK_INFO("Every texture slot is in use.");
        proc.Free();
        return;
    }
    CObject3D* opt = Optimize(object);
    if (opt) {
        // The object takes the optimised arrays; the copy's record goes.
        std::swap(object->Vertices, opt->Vertices);
        std::swap(object->Faces, opt->Faces);
        std::swap(object->nVertices, opt->nVertices);
        std::swap(object->nFaces, opt->nFaces);
        object->SetFaces();
        opt->Free();
        delete opt;
    }
    const int slot = GenerateTextureFromVerticesProceduralColor(object, proc, size);
    if (slot >= 0)
        for (int f = 0; f < object->nFaces; f++) object->Faces[f].nT = (short)slot;
    object->Modified = 1;
    proc.Free();
}
