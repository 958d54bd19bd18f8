// Polar-mapping tetrahedra: four buffers, one per face of a tetrahedron around a light or probe,
// whose positions are the longitude-latitude coordinates of a tessellated sphere and whose
// mappings point into that face's own map; drawing buffer t with face t's map fills the part of
// the polar map that face sees. Built once per scene, lent to secondary scenes.
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr float TWO_PI = 6.2831853f;

// Each triangle in four, the source freed.
CObject3D* Tess(CObject3D* o) {
    CObject3D* r = o->Tesselate2();
    DeleteSceneMesh(o);
    return r;
}

const char POLAR_EFFECT[] =
    "[VERTEXFORMAT]\n"
    "    XYZ DIFFUSE TEX0\n"
    "[DEFINES]\n"
    "    TEXTURE Tex;\n"
    "    MATRIX PROJ;\n"
    "    VECTOR SCALE;\n"
    "    VECTOR MAP;\n"
    "    VECTOR MAPBASE;\n"
    "    VECTOR DECAL;\n"
    "[TECHNIQUE] Model3\n"
    "[PASS0]\n"
    "    [POSITION]\n"
    "        tPos = (iPos * SCALE) + DECAL;\n"
    "        tPos.w = 1.0;\n"
    "        oPos = tPos *4 PROJ;\n"
    "    [MAPPING0]\n"
    "        oTexture0.xy = MAPBASE.xy + iTexture0.xy * MAP.xy;\n"
    "    [SHADER]\n"
    "        map=coord(Tex0);\n"
    "        map.xy=frac(map.xy);\n"
    "        Out = sample(0,map.xy);\n"
    "    [RENDER_STATE]\n"
    "        Blend                   False\n"
    "        Texture[0]                Tex\n"
    "        TextureCoordinate[0]    TexCoo0\n"
    "[END]\n\n";

}  // namespace

CVector2 ConvertCoo(CVector p, float offset) {
    p.Normalise();
    const float latitude = p.y > 0.999999f || std::isnan(p.y) ? 1.5707964f : p.y < -0.999999f ? -1.5707964f : std::asin(p.y);
    const float c = std::cos(latitude);
    float longitude;
    if (std::fabs(p.z) >= 1e-6f) {
        if (std::fabs(p.x) >= 1e-6f) {
            // acos of a ratio rounding just past 1 would be no number.
            longitude = std::acos(std::fmax(-1.0f, std::fmin(1.0f, p.x / c)));
            if (p.z < 0) longitude = TWO_PI - longitude;
        } else {
            longitude = p.z > 0 ? 1.5707964f : 4.712389f;
        }
    } else {
        longitude = p.x > 0 ? 0.0f : 3.1415927f;
    }
    longitude += offset;
    if (longitude > TWO_PI) longitude -= TWO_PI;
    if (longitude < 0) longitude += TWO_PI;
    CVector2 r;
    r.x = longitude * 0.15915494f;
    r.y = latitude * 0.31830987f + 0.5f;
    return r;
}

void ZOR::CreatePolarMappingTetra() {
    if (PolarTetraEffect) return;
    static const float CORNERS[12][5] = {
        {0, -1, 0, 0.5f, 1},          {-1, 0.5f, 0, 1, 0},           {0.5f, 0.5f, 0.8660254f, 0, 0},
        {0, -1, 0, 0.5f, 1},          {0.5f, 0.5f, 0.8660254f, 1, 0}, {0.5f, 0.5f, -0.8660254f, 0, 0},
        {0, -1, 0, 0.5f, 1},          {0.5f, 0.5f, -0.8660254f, 1, 0}, {-1, 0.5f, 0, 0, 0},
        {-1, 0.5f, 0, 0, 0.5f},       {0.5f, 0.5f, -0.8660254f, 1, 1}, {0.5f, 0.5f, 0.8660254f, 1, 0}};
    CObject3D* sphere = new CObject3D;
    sphere->Init(12, 4);
    // Init leaves the records' other fields (tags, groups, second mapping) as they come; the
    // subdivision reads and carries them.
    std::memset(static_cast<void*>(sphere->Vertices), 0, sizeof(CVertex) * 12);
    std::memset(static_cast<void*>(sphere->Faces), 0, sizeof(CFace) * 4);
    for (int i = 0; i < 12; i++) {
        sphere->Vertices[i].Stok.Init(CORNERS[i][0], CORNERS[i][1], CORNERS[i][2]);
        sphere->Vertices[i].Map.Init(CORNERS[i][3], CORNERS[i][4]);
    }
    for (int f = 0; f < 4; f++) {
        sphere->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
        sphere->Faces[f].nT = (short)f;
    }
    sphere->SetFaces();
    sphere->CalculateNormals(-1);
    sphere->Centered();
    for (int k = 0; k < 4; k++) sphere = Tess(sphere);
    for (int i = 0; i < sphere->nVertices; i++) sphere->Vertices[i].Stok.Normalise();

    // At most six triangles of three new vertices per face (a cap round a pole).
    CObject3D* polar = new CObject3D;
    polar->Init(18 * sphere->nFaces, 6 * sphere->nFaces);
    std::memset(static_cast<void*>(polar->Vertices), 0, sizeof(CVertex) * (size_t)(18 * sphere->nFaces));
    std::memset(static_cast<void*>(polar->Faces), 0, sizeof(CFace) * (size_t)(6 * sphere->nFaces));
    int nv = 0, nf = 0;
    // One new vertex per corner, at polar (u + shift, v) with that corner's mapping.
    auto triangle = [&](const CVector2* uv, const CVertex* const* corner, const int order[3], const float shift[3], short T) {
        for (int k = 0; k < 3; k++) {
            CVertex& v = polar->Vertices[nv + k];
            v.Stok.Init(uv[order[k]].x + shift[k], uv[order[k]].y, 0.5f);
            v.Map = corner[order[k]]->Map;
        }
        polar->Faces[nf].Init(nv, nv + 1, nv + 2);
        polar->Faces[nf].nT = T;
        nv += 3;
        nf++;
    };
    // The polar triangles turn one way (the sphere's faces all face out): the caps are made to
    // turn the same way.
    float turn = 0;
    struct Corner {
        float u, v;
        CVector2 map;
    };
    auto cap = [&](Corner a, Corner b, Corner c, short T) {
        const float area = (b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v);
        if (std::fabs(area) < 1e-12f) return;
        if (turn != 0 && (area > 0) != (turn > 0)) std::swap(b, c);
        for (const Corner& k : {a, b, c}) {
            CVertex& v = polar->Vertices[nv++];
            v.Stok.Init(k.u, k.v, 0.5f);
            v.Map = k.map;
        }
        polar->Faces[nf].Init(nv - 3, nv - 2, nv - 1);
        polar->Faces[nf++].nT = T;
    };
    // The strip from the edge (a, b) to the pole's row, its pole corners at the edge corners' u
    // with the pole's mapping; an edge across the seam twice, shifted a turn each way.
    auto strip = [&](Corner a, Corner b, float pole, CVector2 map, short T) {
        for (int copy = 0; copy < (std::fabs(a.u - b.u) > 0.49f ? 2 : 1); copy++) {
            Corner p = a, q = b;
            if (std::fabs(a.u - b.u) > 0.49f) {
                Corner& moved = copy == 0 ? (p.u < q.u ? p : q) : (p.u < q.u ? q : p);
                moved.u += copy == 0 ? 1.0f : -1.0f;
            }
            const Corner P{p.u, pole, map}, Q{q.u, pole, map};
            cap(p, q, Q, T);
            cap(p, Q, P, T);
        }
    };
    for (int i = 0; i < sphere->nFaces && turn == 0; i++) {
        CVector2 a = ConvertCoo(sphere->Faces[i].vp[0]->Stok, 0), b = ConvertCoo(sphere->Faces[i].vp[1]->Stok, 0),
                 c = ConvertCoo(sphere->Faces[i].vp[2]->Stok, 0);
        const bool nearPole = std::fmax(std::fabs(a.y - 0.5f), std::fmax(std::fabs(b.y - 0.5f), std::fabs(c.y - 0.5f))) > 0.3f;
        if (!nearPole && std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(b.x - c.x), std::fabs(c.x - a.x))) < 0.25f)
            turn = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    }
    for (int i = 0; i < sphere->nFaces; i++) {
        const CFace& f = sphere->Faces[i];
        const short T = f.nT;
        const float offset = T == 3 ? -2.0943952f : 0.0f;
        const CVertex* corner[3] = {f.vp[0], f.vp[1], f.vp[2]};
        CVector2 uv[3];
        for (int k = 0; k < 3; k++) uv[k] = ConvertCoo(corner[k]->Stok, offset);
        const int same[3] = {0, 1, 2};
        const float none[3] = {0, 0, 0};
        // A face at a pole: a corner on it, or the pole inside it. Its polar image would miss the
        // pole's row (all of whose points are the pole), leaving the cap round it undrawn: the
        // face is drawn as strips from its edges to the row instead.
        int atPole = -1;
        for (int k = 0; k < 3; k++)
            if (std::fabs(corner[k]->Stok.y) > 0.999999f) atPole = k;
        const CVector P0 = corner[0]->Stok, P1 = corner[1]->Stok, P2 = corner[2]->Stok;
        float inside = 0;
        if (atPole < 0) {
            const float s0 = vcross(P0, P1).y, s1 = vcross(P1, P2).y, s2 = vcross(P2, P0).y;
            if (s0 > 0 && s1 > 0 && s2 > 0) inside = 1;
            if (s0 < 0 && s1 < 0 && s2 < 0) inside = -1;
            // Inside the face's cone round the y axis: the pole it faces.
            if (inside != 0 && (P0.y + P1.y + P2.y) * inside < 0) inside = -inside;
        }
        if (atPole >= 0) {
            const int b = (atPole + 1) % 3, c = (atPole + 2) % 3;
            strip({uv[b].x, uv[b].y, corner[b]->Map}, {uv[c].x, uv[c].y, corner[c]->Map}, uv[atPole].y, corner[atPole]->Map, T);
            continue;
        }
        if (inside != 0) {
            // The pole's mapping: where the ray to the pole meets the face's plane.
            const CVector pole = vmake(0, P0.y + P1.y + P2.y > 0 ? 1.0f : -1.0f, 0);
            const CVector n = vcross(vsub(P1, P0), vsub(P2, P0));
            const CVector Q = vscale(pole, vdot(n, P0) / vdot(n, pole));
            const float area = vdot(n, n);
            const float w0 = vdot(vcross(vsub(P1, Q), vsub(P2, Q)), n) / area;
            const float w1 = vdot(vcross(vsub(P2, Q), vsub(P0, Q)), n) / area;
            const float w2 = 1.0f - w0 - w1;
            CVector2 map;
            map.x = w0 * corner[0]->Map.x + w1 * corner[1]->Map.x + w2 * corner[2]->Map.x;
            map.y = w0 * corner[0]->Map.y + w1 * corner[1]->Map.y + w2 * corner[2]->Map.y;
            for (int k = 0; k < 3; k++) {
                const int l = (k + 1) % 3;
                strip({uv[k].x, uv[k].y, corner[k]->Map}, {uv[l].x, uv[l].y, corner[l]->Map}, pole.y > 0 ? 1.0f : 0.0f, map, T);
            }
            continue;
        }
        if (std::fabs(uv[0].x - uv[1].x) <= 0.49f && std::fabs(uv[1].x - uv[2].x) <= 0.49f && std::fabs(uv[2].x - uv[0].x) <= 0.49f) {
            triangle(uv, corner, same, none, T);
            continue;
        }
        int high = 0, low = 0, firstHigh = -1, firstLow = -1;
        for (int k = 0; k < 3; k++) {
            if (uv[k].x > 0.5f) {
                high++;
                if (firstHigh < 0) firstHigh = k;
            } else if (uv[k].x < 0.5f) {
                low++;
                if (firstLow < 0) firstLow = k;
            }
        }
        // A face across the seam u = 0 / 1 is drawn twice, shifted by one turn each way: the parts
        // outside 0..1 fall outside the target.
        if ((high == 1 && low == 2) || (low == 1 && high == 2)) {
            const int a = high == 1 ? firstHigh : firstLow;
            const int order[3] = {a, (a + 1) % 3, (a + 2) % 3};
            const float first[3] = {high == 1 ? 0.0f : 1.0f, high == 1 ? 1.0f : 0.0f, high == 1 ? 1.0f : 0.0f};
            const float second[3] = {high == 1 ? -1.0f : 0.0f, high == 1 ? 0.0f : -1.0f, high == 1 ? 0.0f : -1.0f};
            triangle(uv, corner, order, first, T);
            triangle(uv, corner, order, second, T);
        } else {
            triangle(uv, corner, same, none, T);
        }
    }
    polar->nVertices = nv;
    polar->nFaces = nf;
    polar->SetFaces();
    polar->CalculateNormals(-1);

    for (int t = 0; t < 4; t++) {
        for (int i = 0; i < polar->nFaces; i++) polar->Faces[i].tag = polar->Faces[i].nT == t ? 1 : 0;
        CObject3D* copy = polar->DuplicateSelected2(1);
        if (!copy) continue;
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        copy->InverseOrientation();
        CVertexBuffer* vb = new CVertexBuffer;
        vb->SetAPI(RenderDevice);
        vb->CreateFrom2(copy, 0x87);
        PolarTetraVB[t] = vb;
        PolarTetraMesh[t] = copy;
    }
    CVertexBuffer* effect = new CVertexBuffer;
    effect->SetAPI(RenderDevice);
    effect->BasicEffect();
    // Compiled at its first draw (a probe's gather): a start that gathers none never compiles it.
    effect->DeferVertexProgram(POLAR_EFFECT);
    PolarTetraEffect = effect;
    DeleteSceneMesh(polar);
    DeleteSceneMesh(sphere);
}

ZOR* ZOR::DuplicatePolarMappingTetra(ZOR* other) {
    if (!other || other == this) return this;
    for (int t = 0; t < 4; t++) {
        PolarTetraVB[t] = other->PolarTetraVB[t];
        PolarTetraMesh[t] = other->PolarTetraMesh[t];
    }
    PolarTetraEffect = other->PolarTetraEffect;
    PolarTetraBorrowed = 1;
    return this;
}
