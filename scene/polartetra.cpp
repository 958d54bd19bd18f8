// Polar-mapping tetrahedra: four buffers, one per face of a tetrahedron around a light or probe,
// whose positions are the longitude-latitude coordinates of a tessellated sphere and whose
// mappings point into that face's own map; drawing buffer t with face t's map fills the part of
// the polar map that face sees. Built once per scene, lent to secondary scenes.
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>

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

    // At most two triangles of three new vertices per face.
    CObject3D* polar = new CObject3D;
    polar->Init(6 * sphere->nFaces, 2 * sphere->nFaces);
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
    for (int i = 0; i < sphere->nFaces; i++) {
        const CFace& f = sphere->Faces[i];
        const short T = f.nT;
        const float offset = T == 3 ? -2.0943952f : 0.0f;
        const CVertex* corner[3] = {f.vp[0], f.vp[1], f.vp[2]};
        CVector2 uv[3];
        for (int k = 0; k < 3; k++) uv[k] = ConvertCoo(corner[k]->Stok, offset);
        const int same[3] = {0, 1, 2};
        const float none[3] = {0, 0, 0};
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
    std::free(effect->SetVertexProgram(POLAR_EFFECT));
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
