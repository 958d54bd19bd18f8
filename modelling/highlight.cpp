// Highlight fins, nearest lights and the smoothing subdivision's small tables.
#include "modelling/highlight.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds fin geometry along the edges where an object's faces turn from lit to unlit, and serves
// lookups on two sets of global tables. GenHighlightObj collects the edges of the marked faces,
// keeps those whose two faces look to opposite sides of the light direction, and extrudes each
// into a quad. The EDGELIST functions share one global list and its hash index, so EDGELIST_Init
// has to come before edges are added and drops the previous list. medium and medium2 average a
// vertex's neighbours, the first by scanning the faces, the second from tables filled by the
// caller.
int CHOOSE_LIGHT_FOR_HIGHLIGHT = 666;

EDGE* EDGELIST_List = nullptr;
int EDGELIST_nList = 0;
int EDGELIST_Max = 0;
CObject3D* EDGELIST_obj = nullptr;

float yminmedium2 = 0, ymaxmedium2 = 0;
int medium2listverticesyrows[128][2];
MEDIUM2_NEIGHBOURS* medium2listvertices = nullptr;

// The strict comparison keeps the lowest index on a tie. Lights 10000000 units away or farther are
// not found, so -1 can also come back when lights exist. A skip of -1 matches no index and
// excludes nothing.
static int nearestLight(const CVector& p, int skip)
{
    int best = -1;
    float d = 10000000.0f;
    const int n = Render.NumberOfLights < NUMBER_OF_LIGHTS ? Render.NumberOfLights : NUMBER_OF_LIGHTS;
    for (int i = 0; i < n; i++) {
        if (i == skip) continue;
        const float e = vsub(Render.Lights[i].Position, p).Norme();
        if (e < d) {
            d = e;
            best = i;
        }
    }
    return best;
}

int GetLightAdded1(CVector p) { return nearestLight(p, -1); }
int GetLightAdded2(CVector p, int skip) { return nearestLight(p, skip); }

CObject3D* GenHighlightObj(CObject3D* o, int light, float width)
{
    const int nf = o->nFaces;
    bool any = false;
    for (int j = 0; j < nf; j++) any = any || o->Faces[j].tag2 == 1;
    if (!any)
        for (int j = 0; j < nf; j++) o->Faces[j].tag2 = 1;

    // Undirected edges through a hashed table (a later face replaces an earlier second face).
    EdgeList2 table;
    table.Init(6 * (nf > 0 ? nf : 1));
    std::vector<int> first, second;
    for (int j = 0; j < nf; j++) {
        if (o->Faces[j].tag2 != 1) continue;
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int e = 0; e < 3; e++) {
            const int a = v[e], b = v[(e + 1) % 3];
            const int k = table.WitchEdge(a, b);
            if (k >= 0) {
                second[(size_t)k] = j;
            } else {
                table.AddEdge(a, b);
                // Grows in step with table.List, so entry i of first and second belongs to edge
                // record i; -1 marks an edge with a single face so far.
                first.push_back(j);
                second.push_back(-1);
            }
        }
    }
    o->Calculate();

    // The light selector must name one of the object's two light slots and a light in the table.
    const int nLights = Render.NumberOfLights < NUMBER_OF_LIGHTS ? Render.NumberOfLights : NUMBER_OF_LIGHTS;
    // Any selector other than 0, 1 or 666 stays unusable: the edge loop is skipped, the marks are
    // still cleared and the result is null.
    bool usable = light == 666;
    CVector L = vmake(0, 0, 0);
    if (light == 0 || light == 1) {
        const int idx = o->Attribut[light];
        usable = idx >= 0 && idx < nLights;
        // The second slot also needs a second light: with one light in the table the nearest is 0,
        // and skipping it leaves -1.
        if (light == 1 && GetLightAdded2(o->Coo, GetLightAdded1(o->Coo)) < 0) usable = false;
        if (light == 0 && nLights == 0) usable = false;
        if (usable) L = Render.Lights[idx].Position;
    }

    std::vector<CVector> pos;
    for (int i = 0; usable && i < table.nList; i++) {
        const int a = (int)table.List[i].a, b = (int)table.List[i].b;
        const CVector &A = o->Vertices[a].Calc, &B = o->Vertices[b].Calc;
        CVector D = Scene.DaylightPosition;
        if (light != 666) {
            // Points from the light to the middle of the edge, so the fin stretches away from the
            // light.
            D = vsub(vscale(vadd(A, B), 0.5f), L);
            D.Normalise();
        }
        const CVector N1 = o->Faces[first[(size_t)i]].NormCalc;
        // An edge with one face gets the opposite normal as its second, so h1 = 0.5 gives h2 =
        // -0.5 and the border counts as silhouette unless the light grazes the face.
        const CVector N2 = second[(size_t)i] >= 0 ? o->Faces[second[(size_t)i]].NormCalc : vscale(N1, -1.0f);
        const float h1 = vdot(N1, D), h2 = vdot(N2, D);
        if (h1 * h2 >= 0) continue;
        // The end points swap with the side the first face is on, which keeps the winding of the
        // fins consistent whatever direction the edge was stored in.
        const CVector p = h1 >= 0 ? A : B, q = h1 >= 0 ? B : A;
        pos.push_back(p);
        pos.push_back(q);
        pos.push_back(vadd(q, vscale(D, width)));
        pos.push_back(vadd(p, vscale(D, width)));
    }
    table.Free();
    for (int j = 0; j < nf; j++) o->Faces[j].tag2 = 0;
    if (pos.empty()) return nullptr;

    // Four corners make one quad of two triangles: 8 positions give 4 faces.
    const int nv = (int)pos.size(), nfin = nv / 2;
    CObject3D* fins = new CObject3D;
    fins->Init(nv, nfin);
    std::memset(static_cast<void*>(fins->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(fins->Faces), 0, sizeof(CFace) * (size_t)nfin);
    static const float U[4] = {0, 1, 1, 0}, Vm[4] = {0, 0, 1, 1};
    for (int i = 0; i < nv; i++) {
        fins->Vertices[i].Stok = pos[(size_t)i];
        fins->Vertices[i].Calc = pos[(size_t)i];
        fins->Vertices[i].Map.Init(U[i % 4], Vm[i % 4]);
        fins->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    for (int k = 0; k < nv / 4; k++) {
        CFace& f = fins->Faces[2 * k];
        CFace& g = fins->Faces[2 * k + 1];
        f.Init(4 * k, 4 * k + 1, 4 * k + 2);
        g.Init(4 * k, 4 * k + 2, 4 * k + 3);
        f.flag = g.flag = 1;
    }
    fins->SetFaces();
    fins->CalculateNormals(-1);
    CObject3D* opt = Optimize(fins);
    ReleaseObject(fins);
    if (!opt) return nullptr;
    CObject3D* r = ConvertLinear(opt, SMALLF, 0.001f, 1);
    ReleaseObject(opt);
    if (!r) return nullptr;
    r->Status = 0;
    r->Status2 = 2;
    // The vertices already hold world positions, so the object has to sit at the origin without
    // rotation or they would be moved twice.
    r->Coo.Init(0, 0, 0);
    r->Rot.Init(0, 0, 0);
    std::free(r->KeyNames);
    r->KeyNames = nullptr;
    std::snprintf(r->Name, sizeof r->Name, "HIGHLIGHT");
    r->Full = 1;
    return r;
}

// Adding as unsigned wraps instead of overflowing. The sum is the same for both directions, 3-5
// and 5-3 both giving 8, so it can't identify a directed edge alone.
static int edgeKey(int a, int b) { return (int)((unsigned)a + (unsigned)b); }

// Open-addressed index of the list by (a, b): the record numbers are those of a search from
// record 0, so the list keeps its order of first insertion at linear cost.
static std::vector<int> edgelistSlots;

static size_t edgeSlot(int a, int b)
{
    const uint64_t h = (((uint64_t)(uint32_t)a << 32) | (uint32_t)b) * 0x9E3779B97F4A7C15ull;
    // The mask works as a modulo only because the slot count is a power of two.
    return (size_t)(h >> 24) & (edgelistSlots.size() - 1);
}

EDGE* EDGELIST_Init(CObject3D* o, int max)
{
    delete[] EDGELIST_List;
    EDGELIST_Max = max > 0 ? max : 0;
    EDGELIST_List = new EDGE[(size_t)(EDGELIST_Max > 0 ? EDGELIST_Max : 1)];
    EDGELIST_nList = 0;
    EDGELIST_obj = o;
    // At least twice as many slots as edges, so a probe always meets a free slot and ends; max =
    // 20 gives 64.
    size_t n = 16;
    while (n < 2 * (size_t)EDGELIST_Max) n *= 2;
    edgelistSlots.assign(n, -1);
    return EDGELIST_List;
}

int EDGELIST_WitchEdge(int a, int b)
{
    if (edgelistSlots.empty()) return -1;
    for (size_t s = edgeSlot(a, b);; s = (s + 1) & (edgelistSlots.size() - 1)) {
        const int i = edgelistSlots[s];
        if (i < 0) return -1;
        const EDGE& e = EDGELIST_List[i];
        if (e.b == b && e.a == a) return i;
    }
}

void EDGELIST_AddEdge(int a, int b)
{
    if (EDGELIST_WitchEdge(a, b) >= 0) return;
    // With no list set up the maximum is 0, so this returns before an empty slot table is probed.
    if (EDGELIST_nList >= EDGELIST_Max) {
        std::fprintf(stderr, "EDGELIST_AddEdge: the edge list is full (%d edges)\n", EDGELIST_Max);
        return;
    }
    size_t s = edgeSlot(a, b);
    while (edgelistSlots[s] >= 0) s = (s + 1) & (edgelistSlots.size() - 1);
    edgelistSlots[s] = EDGELIST_nList;
    EDGE& e = EDGELIST_List[EDGELIST_nList++];
    std::memset(&e, 0, sizeof e);
    e.a = a;
    e.b = b;
    e.key = edgeKey(a, b);
}

void EDGELIST_Free()
{
    delete[] EDGELIST_List;
    EDGELIST_List = nullptr;
    EDGELIST_nList = 0;
    EDGELIST_Max = 0;
    EDGELIST_obj = nullptr;
    // Swapping releases the storage and leaves the index empty, the state in which lookups return
    // -1.
    std::vector<int>().swap(edgelistSlots);
}

// Marks neighbours through the vertex tags, overwriting earlier tags, so a vertex shared by
// several faces counts once: faces (v,a,b) and (v,b,c) give (a+b+c)/3.
CVector medium(CObject3D* o, int v)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (f.v0 != v && f.v1 != v && f.v2 != v) continue;
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++)
            if (c[k] != v) o->Vertices[c[k]].tag = 1;
    }
    CVector s = vmake(0, 0, 0);
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) {
            vaccum(s, o->Vertices[i].Stok);
            n++;
        }
    return n ? vscale(s, 1.0f / (float)n) : o->Vertices[v].Stok;
}

int medium2(CObject3D* o, int v, CVector& out)
{
    // Set first, so each early return leaves the vertex's own position.
    out = o->Vertices[v].Stok;
    if (!medium2listvertices) return 0;
    const float span = ymaxmedium2 - yminmedium2;
    // Maps the height to rows 0 to 127: from 0 to 2, a y of 1 gives 63.5, cut to 63. A flat range
    // uses row 0.
    int row = span > 0 ? (int)((o->Vertices[v].Stok2.y - yminmedium2) * 127.0f / span) : 0;
    if (row < 0 || row > 127) return 0;
    if (v < medium2listverticesyrows[row][0] || v >= medium2listverticesyrows[row][1]) return 0;
    const MEDIUM2_NEIGHBOURS& r = medium2listvertices[v];
    const int n = r.count;
    if (n <= 0 || !r.list) return 0;
    CVector s = vmake(0, 0, 0);
    for (int k = 0; k < n; k++) vaccum(s, o->Vertices[r.list[k]].Stok);
    out = vscale(s, 1.0f / (float)n);
    return n;
}

bool closy(CObject3D* o, int i, int j)
{
    const CVertex &a = o->Vertices[i], &b = o->Vertices[j];
    // The scratch values must match byte for byte, while SMALLF bounds squared distances, not
    // lengths.
    return std::memcmp(&a.coef, &b.coef, sizeof a.coef) == 0 && vdist2(a.Stok, b.Stok) < SMALLF &&
           vdist2(a.Map, b.Map) < SMALLF;
}
