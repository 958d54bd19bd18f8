// World-object vertex buffers. A world object is drawn from WorldParts[n], a lit and regrouped
// copy: its first three lights' shadow trees cut its faces into lit and shadowed pieces and tag
// each piece with the light mask (1, 2, 4), and the builder gives each coplanar region its own
// vertices. From that copy come the main buffer (WorldBonesVB), the mirror buffer of a reflecting
// object (WorldEdgesVB, else the main buffer's pointer) and the shadow-caster buffer
// (WorldDynamicVB); an object with morph keys gets a morphing buffer and its shadow-volume edge
// buffer (in WorldEdgesVB) instead.
#include "scene/vertexbuffers.h"

#include "collision/bsplight.h"
#include "effects/builtins.h"
#include "mesh/generator.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/tagnl.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <algorithm>
#include <vector>

namespace {

// Light mask to lightmap-page offset of a chart block, masks 1 to 7 (smoothing 0).
constexpr int MASK_GROUP[8] = {0, 0, 2, 3, 4, 5, 6, 7};

// The light mask with the face's group above it (8 x nL), so that welding keeps groups apart;
// wrapping arithmetic, as a stored lightmap number may be anything.
int GroupTag(const CFace& f) { return (int)((unsigned)f.tag + 8u * (unsigned)f.nL); }

void White(CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
}

void Delete(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

// The placement the lit copy carries over to the drawn copy.
void CopyPlacement(CObject3D* to, const CObject3D* from) {
    to->Coo = from->Coo;
    to->Rot = from->Rot;
    for (int k = 0; k < 6; k++) to->Rare->Planes[k] = from->Rare->Planes[k];
    to->Rare->nPlanes = from->Rare->nPlanes;
    to->Status3 = from->Status3;
    for (int k = 0; k < 16; k++) to->LightSlots[k] = from->LightSlots[k];
    to->Attribut[0] = from->Attribut[0];
    to->RefObject = from->RefObject;
}

// Releases the main and mirror buffers of world object n (the mirror slot may hold the main
// buffer's pointer): a rebuild never leaves the old buffers unreachable.
void ReleaseMain(ZOR* z, int n) {
    if (z->WorldEdgesVB[n] == z->WorldBonesVB[n]) z->WorldEdgesVB[n] = nullptr;
    ReleaseSceneBuffer(z->WorldEdgesVB[n]);
    ReleaseSceneBuffer(z->WorldBonesVB[n]);
}

// Regroups `lit` through the generator (made when missing) into a new object; null, with a
// message, when no builder can hold it (the object then keeps its old drawn copy). An object
// larger than the scene's builder (150,000 vertices, 50,000 faces: a region may take three
// vertices a face) is regrouped by a builder of its own size, so that it is drawn whatever its
// size (its buffers index 32-bit vertices).
CObject3D* Regroup(CGenerator** generator, CObject3D* lit) {
    if (!*generator) *generator = new CGenerator(150000, 50000);
    CGenerator* g = *generator;
    std::unique_ptr<CGenerator> own;
    const long long needVertices = 3LL * lit->nFaces;
    if (needVertices > g->nVerticesMax || lit->nFaces > g->nFacesMax) {
        own.reset(new CGenerator((int)std::min<long long>(needVertices, 0x7FFFFFFF), lit->nFaces));
        g = own.get();
    }
    g->FirstFace = -1;
    g->nVertices = g->nFaces = 0;
    g->AddPlanar(lit);
    if (g->nFaces < lit->nFaces) {
        fprintf(stderr, "scene: a world object of %d faces after lighting does not fit the builder (%d vertices, %d faces)\n",
                lit->nFaces, g->nVerticesMax, g->nFacesMax);
        g->nVertices = g->nFaces = 0;
        return nullptr;
    }
    CObject3D* drawn = g->pResObjet();
    if (own) g->nVertices = g->nFaces = 0;
    return drawn;
}

// The copy drawn with normals (displacement on, smoothing 0): white, own normals, same placement.
CObject3D* NormalsCopy(CObject3D* drawn) {
    CObject3D* c = drawn->Duplicate2();
    CopyPlacement(c, drawn);
    White(c);
    c->SetFaces();
    c->CalculateNormals(-1);
    return c;
}

// Faces round a vertex that meet at more than this angle keep their own normals there.
constexpr float CREASE_DEGREES = 60.0f;

// Splits the vertices of a welded object along its creases (its normals computed): where two faces
// round a vertex meet at more than CREASE_DEGREES, each face's corner takes the normalised sum of
// the normals of the faces round the vertex within that angle of its own, and corners of
// different sums get vertices of their own. Averaging a box's top with its sides and bottom left
// its faces lit as from the edges (a closed slab under a light went unlit); smooth vertices keep
// their normals.
void SplitCreases(CObject3D* o) {
    const float limit = std::cos(CREASE_DEGREES * (float)M_PI / 180.0f);
    const int nv = o->nVertices, nf = o->nFaces;
    std::vector<int> start((size_t)nv + 1, 0), around((size_t)3 * nf);
    for (int f = 0; f < nf; f++)
        for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) start[(size_t)v + 1]++;
    for (int v = 0; v < nv; v++) start[(size_t)v + 1] += start[(size_t)v];
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int f = 0; f < nf; f++)
        for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) around[(size_t)fill[(size_t)v]++] = f;
    auto usable = [&](int f) { return vdot(o->Faces[f].Norm, o->Faces[f].Norm) > 0.25f; };
    std::vector<CVertex> out;
    out.reserve((size_t)nv);
    std::vector<int> corner((size_t)3 * nf, -1);  // new vertex of face f's corner k at 3 f + k
    auto setCorner = [&](int f, int v, int to) {
        const CFace& F = o->Faces[f];
        const int k = F.v0 == v ? 0 : F.v1 == v ? 1 : 2;
        corner[(size_t)3 * f + k] = to;
    };
    std::vector<std::vector<char>> sets;
    std::vector<int> made;
    bool split = false;
    for (int v = 0; v < nv; v++) {
        const int* fs = around.data() + start[(size_t)v];
        const int k = start[(size_t)v + 1] - start[(size_t)v];
        bool crease = false;
        for (int a = 0; a < k && !crease; a++)
            for (int b = a + 1; b < k && !crease; b++)
                crease = usable(fs[a]) && usable(fs[b]) && vdot(o->Faces[fs[a]].Norm, o->Faces[fs[b]].Norm) < limit;
        if (!crease) {
            out.push_back(o->Vertices[v]);
            for (int a = 0; a < k; a++) setCorner(fs[a], v, (int)out.size() - 1);
            continue;
        }
        split = true;
        sets.clear();
        made.clear();
        for (int a = 0; a < k; a++) {
            std::vector<char> in((size_t)k, 0);
            for (int b = 0; b < k; b++)
                in[(size_t)b] = b == a || !usable(fs[a]) || !usable(fs[b]) ||
                                vdot(o->Faces[fs[a]].Norm, o->Faces[fs[b]].Norm) >= limit;
            size_t g = 0;
            while (g < sets.size() && sets[g] != in) g++;
            if (g == sets.size()) {
                CVertex copy = o->Vertices[v];
                CVector n = vmake(0, 0, 0);
                for (int b = 0; b < k; b++)
                    if (in[(size_t)b] && usable(fs[b])) n = vadd(n, o->Faces[fs[b]].Norm);
                if (vdot(n, n) > 0) {
                    n.Normalise();
                    copy.Norm = n;
                }
                sets.push_back(in);
                out.push_back(copy);
                made.push_back((int)out.size() - 1);
            }
            setCorner(fs[a], v, made[g]);
        }
    }
    if (!split) return;
    CVertex* vertices = new CVertex[out.size()];
    std::memcpy(vertices, out.data(), sizeof(CVertex) * out.size());
    delete[] o->Vertices;
    o->Vertices = vertices;
    o->nVertices = (int)out.size();
    for (int f = 0; f < nf; f++) {
        CFace& F = o->Faces[f];
        F.v0 = corner[(size_t)3 * f];
        F.v1 = corner[(size_t)3 * f + 1];
        F.v2 = corner[(size_t)3 * f + 2];
    }
    o->SetFaces();
}

bool LightUsable(ZOR* z, CObject3D* o, int k) {
    const int L = o->LightSlots[k];
    if (L < 0 || L >= z->DeviceLightCount() || L >= SCENE_LIGHT_BSPS) return false;
    const CVector d = vsub(o->Coo, z->RenderDevice->Lights[L].Position);
    return std::sqrt(vdot(d, d)) < 2.5f * z->BoxParameter && std::fabs(d.y) < 0.7f * z->BoxParameter;
}

}  // namespace

int ZOR::CreateVertexBuffer(int n, int mode) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return 0;
    return CreateVertexBuffer(n, mode, LightBSPs, BaseBSP, &LightGenerator);
}

int ZOR::CreateVertexBuffer(int n, int mode, CBSPLight** lights, CBSPLight* dayLight, CGenerator** generator) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return 0;
    CObject3D* o = WorldObjects[n];
    if (!RenderDevice) {
        fprintf(stderr, "scene: world object %d: no render device for its buffers\n", n);
        return 0;
    }
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].tag2 = 0;
    }
    if (o->nKeys > 0) {
        if (BuildBuffersNow) CalculateVertexBufferWorldClones(n);
        return 0;
    }
    if (mode != 1) {
        DeleteSceneMesh(WorldParts[n]);
        CObject3D* d = o->Duplicate2();
        WorldParts[n] = d;
        White(d);
        for (int i = 0; i < d->nFaces; i++) {
            CFace& f = d->Faces[i];
            f.nT2 = 0;
            f.nLV = f.nL + 1;
            f.nL += 7;
            f.tag = 0;
        }
        ReleaseMain(this, n);
        WorldBonesVB[n] = RenderDevice->CreateMultiGroupFrom(d, LitFormat());
        WorldEdgesVB[n] = CreateReflectVB(d, WorldBonesVB[n]);
        return 0;
    }
    const int smoothing = WorldSmoothing[n];
    if (smoothing == 1) tagNL(o);

    // Bake the three lights one after the other, each on the previous result. Plain and exterior
    // objects are kept turned over (their faces wound towards the inside, as scene files hold
    // them and as the drawn copy and the shadow trees undo): they are baked turned the right way
    // round, so that the faces their lights reach count as facing them, then turned back.
    const bool turned = o->Attribut[0] > 0;
    CObject3D* lit = turned ? o->Inverse2() : o->Duplicate2();
    for (int k = 0; k < 3; k++) {
        const int bit = 1 << k;
        const int L = o->LightSlots[k];
        CObject3D* next = nullptr;
        if (k == 0 && L == -666) {
            if (dayLight) next = dayLight->BspDirectionnalApply(lit, bit, DaylightPosition);
        } else if (lights && LightUsable(this, o, k) && lights[L]) {
            next = lights[L]->BspApply(lit, bit, RenderDevice->Lights[L].Position);
        }
        if (!next) {
            next = lit->Duplicate2();
            if (o->LightSlots[10 + k] == 1)
                for (int i = 0; i < next->nFaces; i++) next->Faces[i].tag += bit;
        }
        Delete(lit);
        lit = next;
    }
    if (turned) {
        CObject3D* back = lit->Inverse2();
        Delete(lit);
        lit = back;
    }
    if (smoothing == 0)
        for (int i = 0; i < lit->nFaces; i++) {
            CFace& f = lit->Faces[i];
            f.nLV = f.nL + 1;
            const int t = f.tag & 7;
            f.nL = t == 0 ? 0 : f.nL + MASK_GROUP[t];
        }
    lit->SetFaces();
    CObject3D* drawn = Regroup(generator, lit);
    if (!drawn) {
        Delete(lit);
        return 0;
    }
    DeleteSceneMesh(WorldParts[n]);
    WorldParts[n] = drawn;
    CopyPlacement(drawn, lit);
    White(drawn);
    Delete(lit);
    drawn->SetFaces();
    DeleteSceneMesh(WorldSecondParts[n]);
    if (Displacement == 1 && smoothing == 0) WorldSecondParts[n] = NormalsCopy(drawn);
    if (!BuildBuffersNow) return 0;
    BuildWorldBuffers(n);
    return 0;
}

uint32_t ZOR::LitFormat() const { return VB_WORLD_LIT | (Displacement == 1 ? VB_WORLD_LIT_DISPLACEMENT : 0); }

void ZOR::FinalizeVertexBuffer(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return;
    CObject3D* o = WorldObjects[n];
    if (o->nFaces <= 0) return;
    if (!RenderDevice) {
        fprintf(stderr, "scene: world object %d: no render device for its buffers\n", n);
        return;
    }
    if (o->nKeys > 0) {
        CalculateVertexBufferWorldClones(n);
        return;
    }
    const int smoothing = WorldSmoothing[n];
    if (smoothing == 1) tagNL(o);
    if (smoothing != 0 && !WorldParts[n]) {
        CObject3D* d = o->Duplicate2();
        for (int i = 0; i < d->nFaces; i++) d->Faces[i].nL = d->Faces[i].tag = 0;
        WorldParts[n] = d;
    }
    if (!WorldParts[n]) return;
    BuildWorldBuffers(n);
}

int DetectFacesTextureAnimated(const ZOR& z, const CObject3D* o) {
    for (int f = 0; o && f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        if (face.nT >= 0 && face.nT < SCENE_TEXTURES && z.Textures[face.nT].used && z.Textures[face.nT].kind == 1 &&
            face.ref == 0)
            return face.nT;
    }
    return -1;
}

void BuffersWithoutAnimatedTexture(ZOR& z, int n, int t) {
    CObject3D*& copy = z.WorldParts[n];
    if (!copy || !z.RenderDevice) return;
    CObject3D* without = copy->DuplicateSelected_nT2(-t - 1);
    ReleaseMain(&z, n);
    if (without && without->nFaces > 0) {
        CopyPlacement(without, copy);
        White(without);
        // The builder draws the first copy: it is lent the copy without those faces meanwhile
        // (and may replace it by a welded one).
        CObject3D* kept = copy;
        copy = without;
        z.BuildWorldBuffers(n);
        without = copy;
        copy = kept;
    }
    DeleteSceneMesh(without);
}

// Steps shared by the immediate and the deferred build: main and mirror buffers by smoothing,
// then the shadow-caster buffer.
void ZOR::BuildWorldBuffers(int n) {
    CObject3D* o = WorldObjects[n];
    CObject3D*& drawn = WorldParts[n];
    ReleaseMain(this, n);
    if (WorldSmoothing[n] == 0) {
        drawn->SetFaces();
        drawn->CalculateNormals(-1);
        WorldBonesVB[n] = RenderDevice->CreateMultiGroupFrom(drawn, LitFormat());
        WorldEdgesVB[n] = CreateReflectVB(drawn, WorldBonesVB[n]);
    } else {
        for (int i = 0; i < drawn->nFaces; i++) drawn->Faces[i].tag = GroupTag(drawn->Faces[i]);
        CObject3D* welded = drawn->ConvertLinear(1.0f);
        if (welded) {
            CopyPlacement(welded, drawn);
            DeleteSceneMesh(drawn);
            drawn = welded;
        }
        drawn->SetFaces();
        drawn->CalculateNormals(-1);
        SplitCreases(drawn);
        for (int i = 0; i < drawn->nFaces; i++) drawn->Faces[i].tag &= 7;
        if (o->Attribut[0] > 0) drawn->InverseOrientation();
        WorldBonesVB[n] = RenderDevice->CreateMultiGroupFrom(drawn, VB_WORLD_SMOOTH);
        WorldEdgesVB[n] = CreateReflectVBSM(drawn, WorldBonesVB[n]);
    }
    if (RenderMode == 0) return;
    ReleaseSceneBuffer(WorldDynamicVB[n]);
    if (DynamicLighting && WorldSmoothing[n] == 0) WorldDynamicVB[n] = CasterBuffer(o, VB_WORLD_CASTER);
}

// A white copy of the object (turned over when it is not an interior room) without flags or
// tags, built with `format`.
CVertexBuffer* ZOR::CasterBuffer(CObject3D* o, uint32_t format) {
    CObject3D* c = o->Attribut[0] != 0 ? o->Inverse2() : o->Duplicate2();
    White(c);
    for (int i = 0; i < c->nFaces; i++) {
        c->Faces[i].Flag = 0;
        c->Faces[i].tag = 0;
    }
    CVertexBuffer* vb = RenderDevice->CreateMultiGroupFrom(c, format);
    Delete(c);
    return vb;
}

void ZOR::CalculateVertexBufferWorldClones(int n) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || !RenderDevice) return;
    CObject3D* o = WorldObjects[n];
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].nT2 = (short)(o->Faces[i].nT + TEXTURE_BUMP);
        o->Faces[i].tag = 0;
    }
    ReleaseMain(this, n);
    WorldBonesVB[n] = RenderDevice->CreateMultiGroupFrom(o, VB_WORLD_MORPH);
    if (shadowMethod != 0) return;
    WorldEdgesVB[n] = NewEdgeBuffer(o, VB_EDGES_MORPH, true, EffectSlots[effect_SHADOW_MORPH]);
}

CVertexBuffer* ZOR::NewEdgeBuffer(CObject3D* o, uint32_t format, bool reverse, CVertexBuffer* effect) {
    CVertexBuffer* vb = new CVertexBuffer;
    if (reverse) o->InverseOrientation();
    vb->CreateDegeneratedEdgesDynamicMerged(o, format);
    if (reverse) o->InverseOrientation();
    if (effect) vb->CloneVertexProgram(effect);
    return vb;
}

// The faces kept by a mirror: those with a vertex strictly above reflection plane 0 (world
// positions); null when none is.
static CObject3D* MirrorPart(CObject3D* drawn) {
    drawn->Calculate();
    CObject3D* m = new CObject3D;
    m->Init(drawn->nVertices, drawn->nFaces);
    for (int i = 0; i < drawn->nVertices; i++) m->Vertices[i] = drawn->Vertices[i];
    const CPlane& p = drawn->Rare->Planes[0];
    int kept = 0;
    for (int i = 0; i < drawn->nFaces; i++) {
        const CFace& f = drawn->Faces[i];
        bool above = false;
        for (int c : {f.v0, f.v1, f.v2}) {
            const CVector& v = drawn->Vertices[c].Calc;
            if (p.a * v.x + p.b * v.y + p.c * v.z + p.d > 0) above = true;
        }
        if (above) m->Faces[kept++] = f;
    }
    if (kept == 0) {
        Delete(m);
        return nullptr;
    }
    m->nFaces = kept;
    m->SetFaces();
    return m;
}

// The mirror mark of the world object drawn from `drawn` (a dummy for a copy of none).
unsigned char& ZOR::MirrorMark(CObject3D* drawn) {
    static unsigned char none;
    for (int n = 0; n < NbWorldObjects; n++)
        if (WorldParts[n] == drawn) return WorldMirror[n];
    return none = 0;
}

CVertexBuffer* ZOR::CreateReflectVB(CObject3D* drawn, CVertexBuffer* vb) {
    unsigned char& mark = MirrorMark(drawn);
    if (!Reflections || drawn->Status3 <= 0 || drawn->nVertices <= 0 || drawn->nFaces <= 0) {
        mark = 0;
        return vb;
    }
    mark = 1;
    CObject3D* m = MirrorPart(drawn);
    if (!m) {
        mark = 0;
        return vb;
    }
    CVertexBuffer* r = RenderDevice->CreateMultiGroupFrom(m, LitFormat());
    Delete(m);
    return r ? r : vb;
}

CVertexBuffer* ZOR::CreateReflectVBSM(CObject3D* drawn, CVertexBuffer* vb) {
    unsigned char& mark = MirrorMark(drawn);
    if (!Reflections || drawn->Status3 <= 0) {
        mark = 0;
        return vb;
    }
    mark = 1;
    CObject3D* m = drawn->nVertices > 0 && drawn->nFaces > 0 ? MirrorPart(drawn) : nullptr;
    if (!m) {
        mark = 0;
        return vb;
    }
    for (int i = 0; i < m->nFaces; i++) m->Faces[i].tag = GroupTag(m->Faces[i]);
    m->CalculateNormals(-1);
    for (int i = 0; i < m->nFaces; i++) m->Faces[i].tag &= 7;
    CVertexBuffer* r = RenderDevice->CreateMultiGroupFrom(m, VB_WORLD_SMOOTH);
    Delete(m);
    return r ? r : vb;
}

void ZOR::CreateVertexBufferc(int n, int mode, CObject3D* lit) {
    if (mode != 1 || !lit || n < 0 || n >= NbWorldObjects) return;
    for (int i = 0; i < lit->nFaces; i++) {
        CFace& f = lit->Faces[i];
        f.nLV = f.nL + 1;
        const int t = f.tag & 7;
        f.nL = t == 0 ? 0 : f.nL + MASK_GROUP[t];
    }
    lit->SetFaces();
    lit->CalculateNormals(-1);
    CObject3D* drawn = Regroup(&LightGenerator, lit);
    if (!drawn) return;
    DeleteSceneMesh(WorldParts[n]);
    WorldParts[n] = drawn;
    CopyPlacement(drawn, lit);
    White(drawn);
    drawn->SetFaces();
    drawn->CalculateNormals(-1);
    DeleteSceneMesh(WorldSecondParts[n]);
    if (Displacement == 1) WorldSecondParts[n] = NormalsCopy(drawn);
}

void ZOR::SetWordObjectDynamicDataRenderStuffs(int n, int) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || !RenderDevice || !DynamicLighting) return;
    ReleaseSceneBuffer(WorldDynamicVB[n]);
    WorldDynamicVB[n] = CasterBuffer(WorldObjects[n], VB_WORLD_SMOOTH);
}

void ZOR::FreeWordObjectDynamicDataRenderStuffs(int n) {
    if (n < 0 || n >= SCENE_OBJECTS) return;
    ReleaseSceneBuffer(WorldDynamicVB[n]);
}

void ZOR::ReloadBumpMaps() {
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Bumps[s].used && Bumps[s].pixels) CreateBumpMap(s, Bumps[s].pixels, Bumps[s].width, Bumps[s].height);
}

// ---------------------------------------------------------------------------- tile borders

void EdgesSelect(CObject3D* object) {
    if (!object || object->nVertices <= 0) return;
    const int nv = object->nVertices;
    for (int v = 0; v < nv; v++) object->Vertices[v].tag = 0;
    if (object->nFaces <= 0) return;
    object->SetF012Near();
    for (int i = 0; i < object->nFaces; i++) {
        const CFace& f = object->Faces[i];
        const int ends[3][3] = {{f.f01, f.v0, f.v1}, {f.f12, f.v1, f.v2}, {f.f20, f.v2, f.v0}};
        for (const auto& e : ends)
            if (e[0] < 0)
                for (int k = 1; k < 3; k++)
                    if (e[k] >= 0 && e[k] < nv) object->Vertices[e[k]].tag = 1;
    }
}

void TestAndNormalize(CObject3D* obj) {
    if (!obj || !obj->KeyNames || !strstr(obj->KeyNames, "QUARTER NORMALS") || obj->nFaces <= 0) return;
    EdgesSelect(obj);
    const int nv = obj->nVertices;
    CVertex* V = obj->Vertices;  // tag: on an open edge and not yet paired
    float minx = 1000000.0f, maxx = -1000000.0f, minz = 1000000.0f, maxz = -1000000.0f;
    for (int v = 0; v < nv; v++) {
        if (!V[v].tag) continue;
        const CVector& p = V[v].Stok;
        minx = std::fmin(minx, p.x);
        maxx = std::fmax(maxx, p.x);
        minz = std::fmin(minz, p.z);
        maxz = std::fmax(maxz, p.z);
    }
    const float sq = (maxx - minx) * (maxx - minx) + (maxz - minz) * (maxz - minz);
    const float m = sq > 0 ? 0.3f * std::sqrt(sq) : 0.0f;
    std::vector<int> band((size_t)nv, 0);
    for (int v = 0; v < nv; v++) {
        const CVector& p = V[v].Stok;
        band[(size_t)v] = p.z > maxz - m ? 3 : p.z < minz + m ? 1 : p.x > maxx - m ? 2 : 0;
    }
    for (int v = 0; v < nv; v++) {
        if (!V[v].tag) continue;
        const int bv = band[(size_t)v];
        const CVector& pv = V[v].Stok;
        int best = -1;
        float bestDistance = m;
        for (int w = 0; w < nv; w++) {
            if (w == v || !V[w].tag) continue;
            const int bw = band[(size_t)w];
            const CVector& pw = V[w].Stok;
            float d;
            if ((bv == 0 && bw == 2) || (bv == 2 && bw == 0)) d = std::fabs(pw.z - pv.z);
            else if ((bv == 1 && bw == 3) || (bv == 3 && bw == 1)) d = std::fabs(pw.x - pv.x);
            else continue;
            if (d < bestDistance) {
                bestDistance = d;
                best = w;
            }
        }
        if (best < 0) continue;
        V[v].tag = V[best].tag = 0;
        V[v].Norm = V[best].Norm;
    }
}
