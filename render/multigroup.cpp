// Grouped vertex buffers from meshes: one buffer whose triangles are sorted into draw groups by
// face texture, second texture, lightmaps and layer (CreateMultiGroupFrom), point-cloud buffers of
// one small triangle per vertex, and triangle strips walked over face neighbours.
//
// Group keys. The key of a face is a signed 64-bit value (texture x 2048 plus the
// first lightmap and the second texture, x 2048 plus the second lightmap, x 4 plus the layer),
// whose fields were unsigned 10-bit: texture numbers from 1024 and lightmaps from 2048 carried
// into their neighbours and merged groups that differ. The key here is that value together with
// the exact field values: it orders by the value first, so groups of small numbers come out in
// the same order as before, and two keys are equal only when every field is, so large numbers
// never merge. A group's fields come from the exact values (a negative texture number keeps the
// 10-bit value of the old decoding, 1023 for -1, so that such a group still draws).
#include "render/3d_api_base.h"

#include "mesh/object3d.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t FLAG_ORDERED = 0x800000;
constexpr uint32_t FLAG_LIGHTMAP1 = 0x200;
constexpr uint32_t FLAG_LIGHTMAP2 = 0x400;
constexpr uint32_t FLAG_HANDEDNESS = 0x40000;
constexpr uint32_t FLAG_VERTEX_MAP = 0x2000;
constexpr uint32_t SECOND_TEXTURE_FLAGS[3] = {0x40, 0x800, 0x10000};

struct GroupKey {
    long long value = 0;  // the packed key
    int texture = 0, second = -1, lightmap1 = -1, lightmap2 = -1, layer = 0;

    bool sameFields(const GroupKey& o) const {
        return texture == o.texture && second == o.second && lightmap1 == o.lightmap1 && lightmap2 == o.lightmap2 &&
               layer == o.layer;
    }
    bool operator==(const GroupKey& o) const { return value == o.value && sameFields(o); }
    bool operator<(const GroupKey& o) const {
        if (value != o.value) return value < o.value;
        if (texture != o.texture) return texture < o.texture;
        if (second != o.second) return second < o.second;
        if (lightmap1 != o.lightmap1) return lightmap1 < o.lightmap1;
        if (lightmap2 != o.lightmap2) return lightmap2 < o.lightmap2;
        return layer < o.layer;
    }
};

// The face lists of one key, one per face tag 0 to 7.
struct TmpFaces {
    std::vector<int> faces[8];
};

// A group field from its exact value: the value itself, or for a negative number the unsigned
// 10-bit field the old key decoding gave.
int16_t field(int v) { return (int16_t)(v >= 0 ? v : (v & 1023)); }

class Conversion {
public:
    Conversion(C3DAPIBASE* api, CObject3D* mesh, unsigned flags, CLightmap** table)
        : api(api), mesh(mesh), flags(flags), table(table) {
        r = (float)SIZE_LIGHTMAPS / (float)LightmapAtlasSide();
        q = 0.25f * r;
    }

    // The lightmap record of lightmap number n, or null (a number past the list: the first one).
    CLightmap* lightmap(int n) const {
        if (n < 0) return nullptr;
        if (table) return table[n];
        CList<CLightmap>* list = api->LightmapList;
        if (!list || list->count <= 0) return nullptr;
        // The list's records by number, gathered once: the list walks from its first record to
        // each one, and every face asks for two (a scene holds thousands).
        if (numbered.empty())
            for (CElement<CLightmap>* e = list->first; e; e = e->next) numbered.push_back(&e->data);
        if (numbered.empty()) return nullptr;
        return n < list->count ? numbered[(size_t)std::min(n, (int)numbered.size() - 1)] : numbered[0];
    }

    GroupKey key(const CFace& f) const {
        GroupKey k;
        k.texture = f.nT;
        k.layer = f.ref;
        long long v = (long long)f.nT * 2048;
        if ((flags & FLAG_LIGHTMAP1) && lightmap(f.nL)) {
            v += f.nL;
            k.lightmap1 = f.nL;
        }
        for (uint32_t s : SECOND_TEXTURE_FLAGS)
            if (flags & s) {
                v += f.nT2;
                k.second = f.nT2;
            }
        v *= 2048;
        if ((flags & FLAG_LIGHTMAP2) && lightmap(f.nLV)) {
            v += f.nLV;
            k.lightmap2 = f.nLV;
        }
        k.value = v * 4 + f.ref;
        return k;
    }

    // Lightmap coordinates and handedness of face j, written at buffer vertices a, b, c.
    void faceCoordinates(CVertexBuffer* vb, const CFace& f, const int* at) const {
        const CVertex* vs[3] = {f.p0, f.p1, f.p2};
        if (flags & FLAG_LIGHTMAP1)
            if (CLightmap* L = lightmap(f.nL))
                for (int k = 0; k < 3; k++) vb->SetTexCoo2(at[k], atlas(L, vs[k]->Map2.x, 0), atlas(L, vs[k]->Map2.y, 1));
        if (flags & FLAG_LIGHTMAP2)
            if (CLightmap* L = lightmap(f.nLV))
                for (int k = 0; k < 3; k++) vb->SetTexCoo3(at[k], atlas(L, vs[k]->Map2.x, 0), atlas(L, vs[k]->Map2.y, 1));
        if (flags & FLAG_HANDEDNESS) {
            const CVector2 &A = vs[0]->Map, &B = vs[1]->Map, &C = vs[2]->Map;
            float d = (C.y - A.y) * (B.x - A.x) - (C.x - A.x) * (B.y - A.y);
            for (int k = 0; k < 3; k++) vb->SetTexCoo4(at[k], d > 0.0f ? 1.0f : -1.0f, 1.0f);
        }
    }

    float atlas(const CLightmap* L, float s, int axis) const {
        int tile = axis == 0 ? L->TileX : L->TileY;
        int offset = axis == 0 ? L->OffsetX : L->OffsetY;
        return r * (float)tile + q * (float)offset + s * q * (float)L->Width;
    }

    // Vertex fill of mesh vertex v into buffer vertex i; tagSplit: colours always from the mesh.
    void fillVertex(CVertexBuffer* vb, int i, const CVertex& v, int meshIndex, bool tagSplit) const {
        if ((flags & 0x40400) == 0x400) {
            if (tagSplit) {
                if (flags & VB_COLORS_FROM_SECOND) vb->SetColor(i, v.Stok2.x, v.Stok2.y, v.Stok2.z, 1.0f);
                else vb->SetColor(i, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, 1.0f);
            } else {
                vb->SetColor(i, 1.0f, 1.0f, 1.0f, 1.0f);
            }
            vb->SetVertex(i, v.Stok);
            vb->SetTexCoo(i, v.Map);
        } else {
            if (flags & VB_COLORS) {
                if (table && !tagSplit) vb->SetColor(i, 1.0f, 1.0f, 1.0f, 1.0f);
                else if (flags & VB_COLORS_FROM_SECOND) vb->SetColor(i, v.Stok2.x, v.Stok2.y, v.Stok2.z, v.coef);
                else vb->SetColor(i, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a);
            }
            if (flags & VB_NORMALS) vb->SetNormal(i, (flags & VB_WORLD) ? v.NormCalc : v.Norm);
            vb->SetVertex(i, (flags & VB_WORLD) ? v.Calc : v.Stok);
            if (flags & VB_TEXCOO0) vb->SetTexCoo(i, v.Map);
            if (flags & VB_TEXCOO1) vb->SetTexCoo2(i, v.Map2.x, v.Map2.y);
            if (flags & VB_SKINNING)
                for (int k = 0; k < 4; k++) {
                    vb->SetWeights(i, k, v.Weights[k]);
                    vb->SetMatrixIndex(i, k, v.Index[k] & 255);
                }
        }
        if ((flags & FLAG_VERTEX_MAP) && vb->EdgeVertexMap) vb->EdgeVertexMap[i] = meshIndex;
    }

    // One group per map node (and per non-empty tag list), triangles written in list order.
    void makeGroups(CVertexBuffer* vb, CMapSort<GroupKey, TmpFaces>& map, int lastTag,
                    const std::vector<std::vector<int>>* remap, int vertexLimit) {
        vb->LockIndices();
        int t = 0;
        bool anyLayer = false;
        for (CMapElement<GroupKey, TmpFaces>* e = map.first; e; e = e->next)
            for (int tag = 0; tag <= lastTag; tag++) {
                const std::vector<int>& list = e->data.faces[tag];
                if (list.empty()) continue;
                int t0 = t, lo = 0x7fffffff, hi = -1;
                for (int j : list) {
                    const CFace& f = mesh->Faces[j];
                    int a = f.v0, b = f.v1, c = f.v2;
                    if (remap) {
                        const std::vector<int>& m = (*remap)[(size_t)tag];
                        a = m[(size_t)a];
                        b = m[(size_t)b];
                        c = m[(size_t)c];
                    }
                    vb->SetIndices(t++, a, b, c);
                    lo = std::min(lo, std::min(a, std::min(b, c)));
                    hi = std::max(hi, std::max(a, std::max(b, c)));
                }
                CIndicesSE* g = vb->Groups.InsertLast();
                const GroupKey& k = e->key;
                g->First = 3 * t0;
                g->End = 3 * t;
                g->LowVertex = std::max(0, lo - 1);
                g->HighVertex = std::min(vertexLimit, hi + 1);
                g->Texture = field(k.texture);
                g->Texture2 = hasSecond() ? field(k.second) : (int16_t)-1;
                g->Texture3 = (flags & FLAG_LIGHTMAP1) ? field(k.lightmap1) : (int16_t)-1;
                g->Texture4 = (flags & FLAG_LIGHTMAP2) ? field(k.lightmap2) : (int16_t)-1;
                g->Layer = (int16_t)k.layer;
                g->Extra = remap ? (int16_t)tag : (int16_t)0;
                g->Selector = -1;
                if (k.layer) anyLayer = true;
            }
        vb->UnlockIndices();
        vb->Grouped = 1;
        vb->AllLayers = anyLayer ? 1 : 0;
    }

    bool hasSecond() const { return (flags & (0x40 | 0x800 | 0x10000)) != 0; }

    void ordered(CVertexBuffer* vb) {
        vb->Type = flags & ~FLAG_ORDERED;
        int streams = (!table && (flags & VB_MORPH_PER_KEY)) ? mesh->nKeys : 0;
        vb->Init(mesh->nVertices, 3 * mesh->nFaces, streams);
        if (flags & FLAG_VERTEX_MAP) {
            delete[] vb->EdgeVertexMap;
            vb->EdgeVertexMap = new int32_t[(size_t)mesh->nVertices];
        }
        vb->LockVertices();
        for (int i = 0; i < mesh->nVertices; i++) fillVertex(vb, i, mesh->Vertices[i], i, false);
        CMapSort<GroupKey, TmpFaces> map;
        TmpFaces* node = nullptr;
        GroupKey previous;
        for (int j = 0; j < mesh->nFaces; j++) {
            const CFace& f = mesh->Faces[j];
            int at[3] = {f.v0, f.v1, f.v2};
            faceCoordinates(vb, f, at);
            GroupKey k = key(f);
            if (!node || !(k == previous)) node = &map[k];
            previous = k;
            node->faces[0].push_back(j);
        }
        vb->UnlockVertices();
        if (streams > 0)
            for (int k = 0; k < mesh->nKeys && k < vb->nMorphStreams; k++) {
                vb->LockStream(k);
                const float* key = mesh->Keys[k];
                for (int i = 0; key && i < mesh->nVertices; i++) {
                    vb->SetNormal(i, key[6 * i + 3], key[6 * i + 4], key[6 * i + 5]);
                    vb->SetVertex(i, key[6 * i], key[6 * i + 1], key[6 * i + 2]);
                }
                vb->UnlockStream();
            }
        makeGroups(vb, map, 0, nullptr, mesh->nVertices);
    }

    void tagSplit(CVertexBuffer* vb) {
        int T = 0;
        for (int j = 0; j < mesh->nFaces; j++) T = std::max(T, mesh->Faces[j].tag);
        T = std::min(T, 7);
        auto mark = [&](int t) {
            for (int i = 0; i < mesh->nVertices; i++) mesh->Vertices[i].tag = 0;
            for (int j = 0; j < mesh->nFaces; j++) {
                const CFace& f = mesh->Faces[j];
                if (f.tag == t) f.p0->tag = f.p1->tag = f.p2->tag = 1;
            }
        };
        int total = 0;
        for (int t = 0; t <= T; t++) {
            mark(t);
            for (int i = 0; i < mesh->nVertices; i++) total += mesh->Vertices[i].tag == 1;
        }
        vb->Type = flags;
        vb->Init(total, 3 * mesh->nFaces, 0);
        if (flags & FLAG_VERTEX_MAP) {
            delete[] vb->EdgeVertexMap;
            vb->EdgeVertexMap = new int32_t[(size_t)std::max(total, 1)];
        }
        vb->LockVertices();
        std::vector<std::vector<int>> remap((size_t)T + 1);
        int n = 0;
        for (int t = 0; t <= T; t++) {
            remap[(size_t)t].assign((size_t)mesh->nVertices, -1);
            mark(t);
            for (int i = 0; i < mesh->nVertices; i++) {
                if (mesh->Vertices[i].tag != 1) continue;
                fillVertex(vb, n, mesh->Vertices[i], i, true);
                remap[(size_t)t][(size_t)i] = n++;
            }
        }
        CMapSort<GroupKey, TmpFaces> map;
        TmpFaces* node = nullptr;
        GroupKey previous;
        for (int j = 0; j < mesh->nFaces; j++) {
            const CFace& f = mesh->Faces[j];
            if (f.tag < 0 || f.tag > T) continue;  // outside the tag groups: not drawn
            const std::vector<int>& m = remap[(size_t)f.tag];
            int at[3] = {m[(size_t)f.v0], m[(size_t)f.v1], m[(size_t)f.v2]};
            faceCoordinates(vb, f, at);
            GroupKey k = key(f);
            if (!node || !(k == previous)) node = &map[k];
            previous = k;
            node->faces[f.tag].push_back(j);
        }
        vb->UnlockVertices();
        makeGroups(vb, map, T, &remap, total);
    }

private:
    C3DAPIBASE* api;
    CObject3D* mesh;
    unsigned flags;
    CLightmap** table;
    mutable std::vector<CLightmap*> numbered;
    float r, q;
};

}  // namespace

CVertexBuffer* C3DAPIBASE::CreateMultiGroupFrom(CObject3D* mesh, unsigned int flags) {
    return CreateMultiGroupFrom(mesh, flags, nullptr);
}

CVertexBuffer* C3DAPIBASE::CreateMultiGroupFrom(CObject3D* mesh, unsigned int flags, CLightmap** lightmaps) {
    if (!mesh || mesh->nFaces <= 0 || mesh->nVertices <= 0) return nullptr;
    CVertexBuffer* vb = new CVertexBuffer();
    BuffersBuilt++;
    vb->SetAPI(this);
    vb->API = this;
    Conversion c(this, mesh, flags, lightmaps);
    if (lightmaps) {
        if (flags & FLAG_ORDERED) c.ordered(vb);
        else c.tagSplit(vb);
        return vb;
    }
    if ((flags & 0x840E40) == FLAG_ORDERED) {
        const CFace& f0 = mesh->Faces[0];
        bool same = true;
        for (int j = 1; j < mesh->nFaces && same; j++) {
            const CFace& f = mesh->Faces[j];
            same = f.nT == f0.nT && f.ref == f0.ref && (!(flags & 0x10000) || f.nT2 == f0.nT2);
        }
        if (same) {
            vb->CreateFrom2(mesh, (int)(flags & ~FLAG_ORDERED));
            CIndicesSE* g = vb->Groups.InsertLast();
            g->First = 0;
            g->End = 3 * mesh->nFaces;
            g->LowVertex = 0;
            g->HighVertex = mesh->nVertices;
            g->Texture = field(f0.nT);
            g->Layer = f0.ref;
            g->Texture2 = (flags & 0x10000) ? field(f0.nT2) : (int16_t)-1;
            g->Texture3 = g->Texture4 = -1;
            g->Selector = -1;
            vb->Grouped = 1;
            return vb;
        }
    }
    if (flags & (FLAG_ORDERED | VB_MORPH_PER_KEY)) c.ordered(vb);
    else c.tagSplit(vb);
    return vb;
}

CVertexBuffer* C3DAPIBASE::CreatePointCloudVertexBuffer(CObject3D* mesh, unsigned int) {
    if (!mesh || mesh->nVertices <= 0) return nullptr;
    CVertexBuffer* vb = new CVertexBuffer();
    vb->SetAPI(this);
    vb->API = this;
    vb->Type = 0x200087;
    vb->Init(3 * mesh->nVertices, 3 * mesh->nVertices);
    vb->Grouped = 0;
    vb->LockIndices();
    vb->LockVertices();
    static const float U[3] = {0.5f, 1.3660254f, -0.3660254f};
    static const float V[3] = {0.5f, 1.0f, 1.0f};
    for (int i = 0; i < mesh->nVertices; i++) {
        const CVertex& v = mesh->Vertices[i];
        for (int k = 0; k < 3; k++) {
            vb->SetVertex(3 * i + k, v.Stok);
            vb->SetColor(3 * i + k, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a);
            vb->SetTexCoo(3 * i + k, U[k], V[k]);
        }
        vb->SetIndices(i, 3 * i, 3 * i + 2, 3 * i + 1);
    }
    vb->UnlockVertices();
    vb->UnlockIndices();
    return vb;
}

int GetListIndexGroupStrip(CObject3D* mesh, int* out, int face) {
    if (!mesh || face < 0 || face >= mesh->nFaces) return 0;
    CFace* F = mesh->Faces;
    if (F[face].tag != 0) return 0;
    out[0] = F[face].v0;
    out[1] = F[face].v1;
    out[2] = F[face].v2;
    int a = F[face].v1, b = F[face].v2;
    int current = face, candidate = F[face].f12, parity = 0, count = 3;
    for (;;) {
        F[current].tag = 1;
        if (candidate < 0 || candidate >= mesh->nFaces || F[candidate].tag != 0) break;
        const CFace& c = F[candidate];
        int x = parity ? a : b, y = parity ? b : a;  // the shared edge as the candidate holds it
        int e = -1, next = -1;
        if (c.v0 == x && c.v1 == y) {
            e = c.v2;
            next = c.f12;
        }
        if (c.v1 == x && c.v2 == y) {
            e = c.v0;
            next = c.f20;
        }
        if (c.v2 == x && c.v0 == y) {
            e = c.v1;
            next = c.f01;
        }
        if (e < 0) break;
        out[count++] = e;
        current = candidate;
        candidate = next;
        parity ^= 1;
        a = b;
        b = e;
    }
    return count;
}
