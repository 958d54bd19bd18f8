/*
 * Thins a dense textured mesh in place, working in passes over one object. Vertices are first
 * assigned to cells, then faces are sorted into kept and rebuilt ones by the vertices' tag2 marks,
 * both sorts are written to separate output arrays, and these replace the object's own arrays at
 * the end. The vertex fields tag, tag2, group and Diffuse carry results from pass to pass.
 * Delaunay, ColorTex and SetTex share one texel addressing, so they agree on which pixel a mapping
 * means.
 */
#include "modelling/gridcluster.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Texel index of (u, v) in a w x h texture; mapping values of any size wrap, NaN reads 0.
size_t texel(int w, int h, float u, float v)
{
    // The work is done in double so that a huge mapping value never overflows an integer cast.
    // fmod keeps the sign of its first operand, hence the added n: with n = 4 and t = -0.3, -1.2
    // truncates to -1 and wraps to 3.
    auto wrap = [](float t, int n) -> size_t {
        if (!std::isfinite(t)) return 0;
        double k = std::fmod(std::trunc((double)n * t), (double)n);
        if (k < 0) k += n;
        return (size_t)k;
    };
    return wrap(u, w) + (size_t)w * wrap(v, h);
}

// A view of pixels owned elsewhere; it must not outlive them. An out-of-range slot yields the same
// empty view as a slot without pixels, so read answers white for both.
struct Texture {
    const unsigned char* pixels;
    int w, h;
    void read(float u, float v, int* c) const
    {
        if (!pixels || w < 1 || h < 1) {
            c[0] = c[1] = c[2] = 255;
            return;
        }
        const unsigned char* p = pixels + 4 * texel(w, h, u, v);
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
};

Texture slotTexture(int slot)
{
    if (slot < 0 || slot >= SCENE_TEXTURES) return {nullptr, 0, 0};
    const InfoTexture& t = Scene.Textures[slot];
    return {t.pixels, t.width, t.height};
}

}  // namespace

void ColorTex(int slot, float u, float v, int* r, int* g, int* b)
{
    int c[3];
    slotTexture(slot).read(u, v, c);
    *r = c[0];
    *g = c[1];
    *b = c[2];
}

void SetTex(int slot, int r, int g, int b, CVertex* vertex)
{
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    InfoTexture& t = Scene.Textures[slot];
    if (!t.pixels || t.width < 1 || t.height < 1) return;
    unsigned char* p = t.pixels + 4 * texel(t.width, t.height, vertex->Map.x, vertex->Map.y);
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = 255;
}

void Delaunay(CObject3D* obj)
{
    const int nv = obj->nVertices, nf = obj->nFaces;
    if (nv == 0 || nf == 0) return;
    CVector lo, hi;
    StokBox(obj, lo, hi);
    // The first face's texture serves the whole object: all vertex and patch colours are read from
    // it, whatever nT the other faces carry.
    const Texture source = slotTexture(obj->Faces[0].nT);
    auto axisCell = [](float p, float a, float b) {
        const float e = b - a;
        if (!(e > 0) || !std::isfinite(p)) return 0;
        // Only the upper bound itself reaches cell 255: over a range of 0 to 10, p = 5 gives 127
        // and p = 10 gives 255. The clamp catches rounding at the ends.
        int c = (int)(255.0f * (p - a) / e);
        return c < 0 ? 0 : c > 255 ? 255 : c;
    };
    auto cellOf = [&](const CVector& p) {
        // Packs the three cells as z, y, x bytes, so the key is unique per cell and at most
        // 16777215.
        return (axisCell(p.z, lo.z, hi.z) * 256 + axisCell(p.y, lo.y, hi.y)) * 256 + axisCell(p.x, lo.x, hi.x);
    };
    // The vertices as they are: the kept ones and the copies of the rebuilt faces come from them.
    std::vector<CVertex> vertices(obj->Vertices, obj->Vertices + nv);
    std::unordered_map<int, int> representative;
    representative.reserve((size_t)nv);
    for (int i = 0; i < nv; i++) {
        CVertex& v = obj->Vertices[i];
        // tag2 stays 0 on a representative and becomes -1 on a vertex absorbed by an earlier one;
        // the face passes below test nothing else to tell kept faces from rebuilt ones.
        v.tag2 = 0;
        v.tag = cellOf(v.Stok);
        int c[3];
        source.read(v.Map.x, v.Map.y, c);
        auto it = representative.find(v.tag);
        if (it == representative.end()) {
            representative[v.tag] = i;
            // On a representative, Diffuse holds the sum of the colours of its cell and group the
            // number of vertices summed: reds of 10, 20 and 30 leave 60 and 3.
            v.Diffuse.Init((float)c[0], (float)c[1], (float)c[2], 1.0f);
            v.group = 1;
        } else {
            CVertex& e = obj->Vertices[it->second];
            e.Diffuse.r += (float)c[0];
            e.Diffuse.g += (float)c[1];
            e.Diffuse.b += (float)c[2];
            e.group++;
            v.tag2 = -1;
        }
    }
    int rebuilt = 0;
    for (int j = 0; j < nf; j++) {
        CFace& f = obj->Faces[j];
        f.Center = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
        f.tag = cellOf(f.Center);
        f.mp0 = obj->Vertices[f.v0].Map;
        f.mp1 = obj->Vertices[f.v1].Map;
        f.mp2 = obj->Vertices[f.v2].Map;
        if (obj->Vertices[f.v0].tag2 || obj->Vertices[f.v1].tag2 || obj->Vertices[f.v2].tag2) rebuilt++;
    }
    int slot = -1;
    if (rebuilt) {
        // Looked for before the object's arrays are replaced, because the way back needs them
        // still in place.
        slot = Scene.GetIndexTextureNotUsed();
        if (slot < 0) {
            // No slot to hold the patches: the vertices and faces keep what they were.
            std::memcpy(static_cast<void*>(obj->Vertices), vertices.data(), sizeof(CVertex) * (size_t)nv);
            obj->SetFaces();
            return;
        }
    }
    // A patch is 2 texels wide, so a row of 32 q texels holds 16 q patches. 100 rebuilt faces give
    // (10 + 15) / 16, cut to q = 1, and a 32 x 32 texture.
    const int q = rebuilt ? (int)((std::sqrt((double)rebuilt) + 15) * 0.0625) : 0, size = 32 * q;
    std::vector<unsigned char> image((size_t)size * size * 4, 255);
    // The old vertices stay at the front in their old order, so the indices of the kept faces
    // remain valid; the corners of rebuilt faces are appended behind them.
    std::vector<CVertex> outV(obj->Vertices, obj->Vertices + nv);
    std::vector<CFace> outF;
    outF.reserve((size_t)nf);
    auto blankFace = [] {
        CFace f;
        std::memset(static_cast<void*>(&f), 0, sizeof f);
        f.f01 = f.f12 = f.f20 = -1;
        return f;
    };
    for (int j = 0; j < nf; j++) {
        const CFace& f = obj->Faces[j];
        if (obj->Vertices[f.v0].tag2 || obj->Vertices[f.v1].tag2 || obj->Vertices[f.v2].tag2) continue;
        CFace g = blankFace();
        g.Init(f.v0, f.v1, f.v2);
        g.nT = f.nT;
        outF.push_back(g);
    }
    // Signatures of the rebuilt faces kept so far, for the repeats.
    std::unordered_map<int, std::vector<size_t>> signatures;
    const float t = size > 0 ? 1.0f / (float)size : 0;
    const int perRow = 16 * q;
    int patch = 0;
    for (int j = 0; j < nf && rebuilt; j++) {
        const CFace& f = obj->Faces[j];
        if (!(obj->Vertices[f.v0].tag2 || obj->Vertices[f.v1].tag2 || obj->Vertices[f.v2].tag2)) continue;
        // Each tag was entered in the map by the vertex pass, so these lookups find an entry and
        // insert none.
        const int A = representative[obj->Vertices[f.v0].tag], B = representative[obj->Vertices[f.v1].tag],
                  C = representative[obj->Vertices[f.v2].tag];
        const int V = (int)outV.size();
        for (int r : {A, B, C}) outV.push_back(obj->Vertices[r]);
        const int col = patch % perRow, row = patch / perRow;
        // The half texel offsets aim at texel centres: column 1 of a 32 texel row gives 2.5 / 32
        // and 3.5 / 32, which address texels 2 and 3.
        const float u0 = (2 * col + 0.5f) * t, u1 = (2 * col + 1.5f) * t, v0 = (2 * row + 0.5f) * t, v1 = (2 * row + 1.5f) * t;
        outV[(size_t)V].Map.Init(u0, v0);
        outV[(size_t)V + 1].Map.Init(u1, v0);
        outV[(size_t)V + 2].Map.Init(u0, v1);
        int c[3][3];
        source.read(f.mp0.x, f.mp0.y, c[0]);
        source.read(f.mp1.x, f.mp1.y, c[1]);
        source.read(f.mp2.x, f.mp2.y, c[2]);
        const float at[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
        for (int k = 0; k < 4; k++) {
            unsigned char* p = image.data() + 4 * texel(size, size, at[k][0], at[k][1]);
            // The fourth texel lies beyond the edge between corners 1 and 2, so it takes the mean
            // of their two colours.
            for (int ch = 0; ch < 3; ch++) p[ch] = (unsigned char)(k < 3 ? c[k][ch] : (c[1][ch] + c[2][ch]) / 2);
            p[3] = 255;
        }
        patch++;
        const int signature = A + B + C;
        bool repeat = false;
        for (size_t e : signatures[signature]) {
            const int a = outF[e].nL, b = outF[e].nLV;
            // The sum alone is ambiguous: 1, 2, 6 and 2, 3, 4 both give 9. Once two indices match
            // as well, the equal sum fixes the third, so a face on the same three representatives
            // is a repeat in any corner order, the opposite winding included.
            const int pairs[6][2] = {{A, B}, {A, C}, {B, A}, {B, C}, {C, B}, {C, A}};
            for (const auto& pr : pairs) repeat = repeat || (a == pr[0] && b == pr[1]);
        }
        if (repeat) continue;
        CFace g = blankFace();
        g.Init(V, V + 1, V + 2);
        g.nT = (short)slot;
        g.tag = signature;
        g.nL = A;
        g.nLV = B;
        g.tag2 = (short)(C & 0xffff);
        signatures[signature].push_back(outF.size());
        outF.push_back(g);
    }
    if (rebuilt) {
        IMAGE_DATAS im = {image.data(), size, size, 0, 0};
        LoadTextureIM(slot, &im, 100, 0, 0, 0, 0);
    }
    // The new arrays replace the object's; morph keys, made for the old vertices, go.
    delete[] obj->Vertices;
    delete[] obj->Faces;
    obj->nVertices = (int)outV.size();
    obj->nFaces = (int)outF.size();
    obj->Vertices = new CVertex[outV.size()];
    obj->Faces = new CFace[outF.size() ? outF.size() : 1];
    std::memcpy(static_cast<void*>(obj->Vertices), outV.data(), sizeof(CVertex) * outV.size());
    if (!outF.empty()) std::memcpy(static_cast<void*>(obj->Faces), outF.data(), sizeof(CFace) * outF.size());
    ReleaseKeys(obj);
    obj->FreeMCV();
    // Neighbour indices refer to the old face numbering, and the new faces start with -1 on each
    // edge.
    obj->NeighboursValid = 0;
    obj->SetFaces();
    obj->CalculateNormals(-1);
    obj->Modified = 1;
}
