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
#include <map>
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
    to->Status = from->Status;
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

// Other objects standing in or on a world object from which its lit copy is cut into cells: each
// of their shadows then cuts the few cells it falls on (on a whole room every shadow re-cut the
// room's floor as a whole, the cost growing with the square of their number) and the cells are
// baked apart.
constexpr int LIT_CELL_NEIGHBOURS = 16;
// About one cell per this many of them, at most LIT_MAX_CELLS.
constexpr int LIT_NEIGHBOURS_PER_CELL = 1;
constexpr int LIT_MAX_CELLS = 256;

// The grid world object n's lit copy (whole, in the object's coordinates) is cut into: 1 x 1 x 1
// unless enough other world objects' boxes meet its box, then cells about as wide as deep and
// high over the copy's extent. Reads the boxes only, so that it is the same on every thread.
void LitCells(ZOR* z, int n, const CObject3D* whole, int cells[3]) {
    cells[0] = cells[1] = cells[2] = 1;
    const float* b = z->WorldObjects[n]->Rare->BoxMinMax;
    int near = 0;
    for (int j = 0; j < z->NbWorldObjects; j++) {
        const CObject3D* other = z->WorldObjects[j];
        if (j == n || !other || other->nFaces <= 0) continue;
        const float* q = other->Rare->BoxMinMax;
        if (q[0] <= b[1] && b[0] <= q[1] && q[2] <= b[3] && b[2] <= q[3] && q[4] <= b[5] && b[4] <= q[5]) near++;
    }
    if (near < LIT_CELL_NEIGHBOURS || whole->nVertices <= 0) return;
    CVector lo = whole->Vertices[0].Stok, hi = lo;
    for (int i = 1; i < whole->nVertices; i++) {
        const CVector& p = whole->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const float widest = std::max(extent[0], std::max(extent[1], extent[2]));
    if (!(widest > 0.0f) || !std::isfinite(widest)) return;
    const int wanted = std::min(LIT_MAX_CELLS, near / LIT_NEIGHBOURS_PER_CELL);
    for (int g = 2; g <= LIT_MAX_CELLS; g++) {
        const float side = widest / (float)g;
        int c[3], total = 1;
        for (int a = 0; a < 3; a++) {
            c[a] = std::max(1, (int)std::ceil(extent[a] / side - 1e-3f));
            total *= c[a];
        }
        if (total > LIT_MAX_CELLS) break;
        for (int a = 0; a < 3; a++) cells[a] = c[a];
        if (total >= wanted) break;
    }
}

// A point of a face being cut: the vertex it becomes and its corner mapping pair.
struct CutPoint {
    CVertex v;
    CVector2 mp;
};

float Coordinate(const CVector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Orders two points by position then mapping, so that the point cut on an edge is computed from
// the same end whichever face (and direction) the edge is met in.
bool Before(const CutPoint& a, const CutPoint& b) {
    const float A[7] = {a.v.Stok.x, a.v.Stok.y, a.v.Stok.z, a.v.Map.x, a.v.Map.y, a.v.Map2.x, a.v.Map2.y};
    const float B[7] = {b.v.Stok.x, b.v.Stok.y, b.v.Stok.z, b.v.Map.x, b.v.Map.y, b.v.Map2.x, b.v.Map2.y};
    return std::lexicographical_compare(A, A + 7, B, B + 7);
}

CVector Mix(const CVector& a, const CVector& b, float t) { return vmake(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)); }
CVector2 Mix(const CVector2& a, const CVector2& b, float t) {
    CVector2 r;
    r.Init(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    return r;
}

// The point of edge s-t where (coordinate on axis) equals at: s's record with every position,
// normal, mapping and colour moved along.
CutPoint Cut(const CutPoint& p, const CutPoint& q, int axis, float at) {
    const CutPoint& s = Before(p, q) ? p : q;
    const CutPoint& e = Before(p, q) ? q : p;
    const float ds = Coordinate(s.v.Stok, axis) - at, de = Coordinate(e.v.Stok, axis) - at;
    const float t = ds / (ds - de);
    CutPoint r = s;
    r.v.Stok = Mix(s.v.Stok, e.v.Stok, t);
    (axis == 0 ? r.v.Stok.x : axis == 1 ? r.v.Stok.y : r.v.Stok.z) = at;
    r.v.Stok2 = Mix(s.v.Stok2, e.v.Stok2, t);
    r.v.Calc = Mix(s.v.Calc, e.v.Calc, t);
    r.v.Norm = Mix(s.v.Norm, e.v.Norm, t);
    r.v.NormCalc = Mix(s.v.NormCalc, e.v.NormCalc, t);
    r.v.Map = Mix(s.v.Map, e.v.Map, t);
    r.v.Map2 = Mix(s.v.Map2, e.v.Map2, t);
    for (int k = 0; k < 4; k++) r.v.Weights[k] = s.v.Weights[k] + t * (e.v.Weights[k] - s.v.Weights[k]);
    r.v.coef = s.v.coef + t * (e.v.coef - s.v.coef);
    r.mp = Mix(s.mp, e.mp, t);
    return r;
}

// Keeps the part of polygon `poly` where side * (coordinate - at) >= 0.
void Clip(std::vector<CutPoint>& poly, std::vector<CutPoint>& out, int axis, float at, float side) {
    out.clear();
    const size_t k = poly.size();
    for (size_t i = 0; i < k; i++) {
        const CutPoint& p = poly[i];
        const CutPoint& q = poly[(i + 1) % k];
        const float dp = side * (Coordinate(p.v.Stok, axis) - at), dq = side * (Coordinate(q.v.Stok, axis) - at);
        if (dp >= 0.0f) out.push_back(p);
        if ((dp > 0.0f && dq < 0.0f) || (dp < 0.0f && dq > 0.0f)) out.push_back(Cut(p, q, axis, at));
    }
    poly.swap(out);
}

// The mesh's faces cut by the planes of a grid of cells over its extent, one new mesh per cell
// holding a piece (in cell order), each with the mesh's settings; a face lying in one of the
// grid's planes goes whole to one cell. Points of one cell with equal positions, normals,
// mappings and colours are one vertex.
std::vector<CObject3D*> CutIntoCells(CObject3D* whole, const int cells[3]) {
    CVector lo = whole->Vertices[0].Stok, hi = lo;
    for (int i = 1; i < whole->nVertices; i++) {
        const CVector& p = whole->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float L[3] = {lo.x, lo.y, lo.z}, H[3] = {hi.x, hi.y, hi.z};
    auto plane = [&](int axis, int i) { return L[axis] + (H[axis] - L[axis]) * (float)i / (float)cells[axis]; };
    auto cellOf = [&](int axis, float x) {
        const float span = H[axis] - L[axis];
        const int c = span > 0.0f ? (int)std::floor((x - L[axis]) / span * (float)cells[axis]) : 0;
        return std::max(0, std::min(cells[axis] - 1, c));
    };
    const int count = cells[0] * cells[1] * cells[2];
    struct Piece {
        std::vector<CVertex> vertices;
        std::vector<CFace> faces;
        std::map<std::vector<uint32_t>, int> known;
    };
    std::vector<Piece> pieces((size_t)count);
    auto vertexOf = [](Piece& piece, const CVertex& v) {
        std::vector<uint32_t> key(13);
        const float f[13] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z, v.Map.x,
                             v.Map.y, v.Map2.x, v.Map2.y, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b};
        std::memcpy(key.data(), f, sizeof f);
        auto it = piece.known.emplace(std::move(key), (int)piece.vertices.size());
        if (it.second) piece.vertices.push_back(v);
        return it.first->second;
    };
    const float spanAll = std::max(H[0] - L[0], std::max(H[1] - L[1], H[2] - L[2]));
    const float tiny = 1e-12f * spanAll * spanAll;
    std::vector<CutPoint> poly, scratch, cell;
    for (int f = 0; f < whole->nFaces; f++) {
        const CFace& F = whole->Faces[f];
        const CVertex* corner[3] = {&whole->Vertices[F.v0], &whole->Vertices[F.v1], &whole->Vertices[F.v2]};
        const CVector2 mp[3] = {F.mp0, F.mp1, F.mp2};
        int first[3], last[3];
        bool flat[3];
        for (int a = 0; a < 3; a++) {
            const float x0 = Coordinate(corner[0]->Stok, a), x1 = Coordinate(corner[1]->Stok, a), x2 = Coordinate(corner[2]->Stok, a);
            const float mn = std::min(x0, std::min(x1, x2)), mx = std::max(x0, std::max(x1, x2));
            flat[a] = mn == mx;
            first[a] = cellOf(a, mn);
            last[a] = flat[a] ? first[a] : cellOf(a, mx);
        }
        for (int i = first[0]; i <= last[0]; i++)
            for (int j = first[1]; j <= last[1]; j++)
                for (int k = first[2]; k <= last[2]; k++) {
                    poly.clear();
                    for (int c = 0; c < 3; c++) poly.push_back({*corner[c], mp[c]});
                    const int at[3] = {i, j, k};
                    for (int a = 0; a < 3 && poly.size() >= 3; a++) {
                        if (flat[a]) continue;
                        if (at[a] > 0) Clip(poly, scratch, a, plane(a, at[a]), 1.0f);
                        if (at[a] + 1 < cells[a] && poly.size() >= 3) Clip(poly, scratch, a, plane(a, at[a] + 1), -1.0f);
                    }
                    if (poly.size() < 3) continue;
                    Piece& piece = pieces[(size_t)((i * cells[1] + j) * cells[2] + k)];
                    for (size_t t = 1; t + 1 < poly.size(); t++) {
                        const CutPoint* p[3] = {&poly[0], &poly[t], &poly[t + 1]};
                        const CVector cross = vcross(vsub(p[2]->v.Stok, p[0]->v.Stok), vsub(p[1]->v.Stok, p[0]->v.Stok));
                        if (!(vdot(cross, cross) > tiny * tiny)) continue;  // no area: covers nothing
                        CFace g = F;
                        g.v0 = vertexOf(piece, p[0]->v);
                        g.v1 = vertexOf(piece, p[1]->v);
                        g.v2 = vertexOf(piece, p[2]->v);
                        g.mp0 = p[0]->mp;
                        g.mp1 = p[1]->mp;
                        g.mp2 = p[2]->mp;
                        g.Center = vscale(vadd(vadd(p[0]->v.Stok, p[1]->v.Stok), p[2]->v.Stok), 1.0f / 3.0f);
                        piece.faces.push_back(g);
                    }
                }
    }
    std::vector<CObject3D*> parts;
    for (Piece& piece : pieces) {
        if (piece.faces.empty()) continue;
        CObject3D* part = new CObject3D;
        CopyObjectName(part, whole);
        part->Init((int)piece.vertices.size(), (int)piece.faces.size());
        part->Status = 0;
        std::memcpy(static_cast<void*>(part->Vertices), piece.vertices.data(), sizeof(CVertex) * piece.vertices.size());
        std::memcpy(static_cast<void*>(part->Faces), piece.faces.data(), sizeof(CFace) * piece.faces.size());
        part->SetFaces();
        CopyCarriedSettings(part, whole);
        parts.push_back(part);
    }
    return parts;
}

// The baked parts in order as one mesh (the first part's settings); the parts are released.
CObject3D* JoinParts(std::vector<CObject3D*>& parts) {
    if (parts.size() == 1) {
        CObject3D* only = parts[0];
        parts.clear();
        return only;
    }
    int nv = 0, nf = 0;
    for (const CObject3D* p : parts) {
        nv += p->nVertices;
        nf += p->nFaces;
    }
    CObject3D* joined = new CObject3D;
    CopyObjectName(joined, parts[0]);
    joined->Init(nv, nf);
    joined->Status = 0;
    int v = 0, f = 0;
    for (const CObject3D* p : parts) {
        if (p->nVertices > 0) std::memcpy(static_cast<void*>(joined->Vertices + v), p->Vertices, sizeof(CVertex) * (size_t)p->nVertices);
        for (int i = 0; i < p->nFaces; i++) {
            CFace& g = joined->Faces[f + i];
            g = p->Faces[i];
            g.v0 += v;
            g.v1 += v;
            g.v2 += v;
        }
        v += p->nVertices;
        f += p->nFaces;
    }
    joined->SetFaces();
    CopyCarriedSettings(joined, parts[0]);
    for (CObject3D* p : parts) Delete(p);
    parts.clear();
    return joined;
}

}  // namespace

int ZOR::CreateVertexBuffer(int n, int mode) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || WorldObjects[n]->nFaces <= 0) return 0;
    return CreateVertexBuffer(n, mode, LightBSPs, BaseBSP, &LightGenerator);
}

int ZOR::CreateVertexBuffer(int n, int mode, CBSPLight** lights, CBSPLight* dayLight, CGenerator** generator) {
    if (mode == 1) {
        LitCopy c;
        if (!BeginLitCopy(n, c)) return 0;
        for (int p = 0; p < (int)c.Parts.size(); p++) BakeLitPart(n, c, p, lights, dayLight);
        EndLitCopy(n, c, generator);
        return 0;
    }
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

LitCopy::~LitCopy() {
    for (CObject3D* p : Parts) Delete(p);
}

bool ZOR::BeginLitCopy(int n, LitCopy& c) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n]) return false;
    CObject3D* o = WorldObjects[n];
    if (!RenderDevice) {
        fprintf(stderr, "scene: world object %d: no render device for its buffers\n", n);
        return false;
    }
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].tag2 = 0;
    }
    if (o->nKeys > 0) {
        if (BuildBuffersNow) CalculateVertexBufferWorldClones(n);
        return false;
    }
    if (WorldSmoothing[n] == 1) tagNL(o);
    // Plain and exterior objects are kept turned over (their faces wound towards the inside, as
    // scene files hold them and as the drawn copy and the shadow trees undo): they are baked
    // turned the right way round, so that the faces their lights reach count as facing them, then
    // turned back.
    c.Turned = o->Status > 0;
    CObject3D* whole = c.Turned ? o->Inverse2() : o->Duplicate2();
    // The turned copy faces its lights as it stands: the shadow cut must not turn it again.
    whole->Status = 0;
    int cells[3];
    LitCells(this, n, whole, cells);
    c.Parts = cells[0] * cells[1] * cells[2] > 1 ? CutIntoCells(whole, cells) : std::vector<CObject3D*>{};
    if (c.Parts.empty()) c.Parts.push_back(whole);
    else Delete(whole);
    c.Failed.assign(c.Parts.size(), 0);
    c.Left.store((int)c.Parts.size(), std::memory_order_release);
    return true;
}

void ZOR::BakeLitPart(int n, LitCopy& c, int part, CBSPLight** lights, CBSPLight* dayLight) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || part < 0 || part >= (int)c.Parts.size()) return;
    CObject3D* o = WorldObjects[n];
    const bool before = TRIANGULARISATION_ERROR_HERE;
    TRIANGULARISATION_ERROR_HERE = false;
    // The three lights one after the other, each on the previous result.
    CObject3D* lit = c.Parts[(size_t)part];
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
    c.Parts[(size_t)part] = lit;
    c.Failed[(size_t)part] = TRIANGULARISATION_ERROR_HERE ? 1 : 0;
    TRIANGULARISATION_ERROR_HERE = TRIANGULARISATION_ERROR_HERE || before;
}

void ZOR::EndLitCopy(int n, LitCopy& c, CGenerator** generator) {
    if (n < 0 || n >= NbWorldObjects || !WorldObjects[n] || c.Parts.empty()) return;
    const int smoothing = WorldSmoothing[n];
    CObject3D* lit = JoinParts(c.Parts);
    c.Parts.clear();
    if (c.Turned) {
        CObject3D* back = lit->Inverse2();
        Delete(lit);
        lit = back;
    }
    lit->Status = WorldObjects[n]->Status;  // the drawn copy carries the object's kind again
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
        return;
    }
    DeleteSceneMesh(WorldParts[n]);
    WorldParts[n] = drawn;
    CopyPlacement(drawn, lit);
    White(drawn);
    Delete(lit);
    drawn->SetFaces();
    DeleteSceneMesh(WorldSecondParts[n]);
    if (Displacement == 1 && smoothing == 0) WorldSecondParts[n] = NormalsCopy(drawn);
    if (!BuildBuffersNow) return;
    BuildWorldBuffers(n);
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
        if (o->Status > 0) drawn->InverseOrientation();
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
    CObject3D* c = o->Status != 0 ? o->Inverse2() : o->Duplicate2();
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
