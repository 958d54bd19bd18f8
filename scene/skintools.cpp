// Bone segments, node picking and skin tools of the scene: the segment list of a tree, the node
// markers and the node under the mouse, automatic weights, the clean-up of stray first bone
// references, the approximate skin box of each node and the cloth preparation of a mesh.
#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// Calls fn(a, b) once for each distinct edge of the faces with both corners in 0..nv-1, in the
// order an edge table fills (face by face, v0-v1, v1-v2, v2-v0; the first direction met). The
// set keeps this linear in the face count where the table's own search is linear per edge.
template <class Fn>
void forEachDistinctEdge(const CObject3D* object, int nv, Fn fn)
{
    std::unordered_set<uint64_t> seen;
    seen.reserve((size_t)object->nFaces * 3);
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& F = object->Faces[f];
        const int e[3][2] = {{F.v0, F.v1}, {F.v1, F.v2}, {F.v2, F.v0}};
        for (const auto& ed : e) {
            if (ed[0] < 0 || ed[0] >= nv || ed[1] < 0 || ed[1] >= nv) continue;
            const uint32_t lo = (uint32_t)std::min(ed[0], ed[1]), hi = (uint32_t)std::max(ed[0], ed[1]);
            if (!seen.insert(((uint64_t)lo << 32) | hi).second) continue;
            fn(ed[0], ed[1]);
        }
    }
}

// The palette matrix of node id, or identity when the tree has no palette entry for it (ids
// at or past the tree's count, or no palette yet).
CMatrix PaletteOf(CTree* tree, int id, int count) {
    CMatrix m;
    m.Id();
    if (tree->Palette && id >= 0 && id < count) m = tree->Palette[id];
    return m;
}

void AppendSegment(ZOR* z, const CVector& a, const CVector& b, int nodeA, int nodeB, float weight) {
    // A tree that yields more segments than the table holds keeps the first ones.
    if (z->NbSegments < 0 || z->NbSegments >= SCENE_SEGMENTS) return;
    BoneSegment& s = z->Segments[z->NbSegments++];
    s.A = a;
    s.B = b;
    s.NodeA = (int16_t)nodeA;
    s.NodeB = (int16_t)nodeB;
    s.Weight = weight;
}

// The matrix without its translation row.
CMatrix Rotational(const CMatrix& m) {
    CMatrix r = m;
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- segments

void ZOR::CalcSegmentsNode(CTree* tree, CNode* node, CMatrix m, int inner) {
    if (!tree || !node) return;
    if (inner == 0 || node == tree->Root || tree != SegmentsTree) {
        // The palette's size, counted by a walk of its own; a listing started below the root
        // keeps the flags of the nodes already visited.
        if (node == tree->Root) {
            SegmentsNodes = tree->NbNodes();
        } else {
            std::vector<int> visited(tree->Visited, tree->Visited + TREE_VISITED);
            SegmentsNodes = tree->NbNodes();
            std::copy(visited.begin(), visited.end(), tree->Visited);
        }
        SegmentsTree = tree;
    }
    const int count = SegmentsNodes;
    if (!tree->Enter(node)) return;
    if (node == tree->Root && inner == 0) {
        if (SegmentsFromReference) {
            if (tree->Palette && tree->Reference && count > 0)
                memcpy((void*)tree->Palette, tree->Reference, sizeof(CMatrix) * (size_t)count);
        } else if (tree->Palette) {
            tree->MatrixPalette();
        }
        NbSegments = 0;
        // The palette computation used the flags: clear them once more (and mark the root).
        tree->Enter(node);
    }
    const CMatrix M = PaletteOf(tree, node->Id, count);
    const CVector pn = vmulPoint(node->Pivot, M);
    for (int i = 0; i < node->NbSons; i++) {
        CNode* c = node->Sons[i];
        if (!c) continue;
        const CVector pc = vmulPoint(c->Pivot, M);
        AppendSegment(this, pn, pc, node->Id, c->Id, (float)node->NbSons);
        if (SegmentsLeafEnds && c->NbSons == 0) AppendSegment(this, pc, pc, node->Id, -1, 1.0f);
    }
    if (node->NbSons == 0) AppendSegment(this, pn, pn, node->Id, -1, 1.0f);
    for (int i = 0; i < node->NbSons; i++) {
        CNode* c = node->Sons[i];
        if (c && c != tree->Root) CalcSegmentsNode(tree, c, m, 1);
    }
}

void ZOR::CalcSegmentsNode(CTree* tree, CNode* node, CMatrix m) { CalcSegmentsNode(tree, node, m, 0); }

// ---------------------------------------------------------------- picking and markers

int ZOR::SelectNode(CTree* tree, CMatrix m, CVector, CVector, float x, float y, CVector origin, float size) {
    SegmentsLeafEnds = 0;
    SegmentsFromReference = 0;
    if (!tree || !tree->Root) return -1;
    CObject3D cube;
    const float side = NodeSize * size;
    cube.Cube(side, side, side);
    CalcSegmentsNode(tree, tree->Root, m);
    int picked = -1;
    for (int i = 0; i < NbSegments; i++) {
        CMatrix W;
        W.Id();
        W.Translation(Segments[i].A);
        W = W * m;
        CMatrix R = Rotational(W);
        cube.Calculate(&W, &R);
        if (GetObject(&cube, x, y, origin) && Segments[i].NodeA != -1) {
            picked = Segments[i].NodeA;
            break;
        }
    }
    cube.Free();
    return picked;
}

int ZOR::AfficheTreeNodes(CTree* tree, CMatrix m) {
    SegmentsFromReference = 0;
    SegmentsLeafEnds = 0;
    if (!tree || !tree->Root) return 0;
    CalcSegmentsNode(tree, tree->Root, m);
    for (int i = 0; i < NbSegments; i++) DrawCircle(Segments[i].A, NodeSize * 0.5f, 1, 1, 0);
    return 0;
}

// v through A then B (row vectors), divided by w after each when w is not 0.
static CVector4 throughMatrices(CVector4 v, const CMatrix& A, const CMatrix& B) {
    for (const CMatrix* M : {&A, &B}) {
        CVector4 o;
        o.x = v.x * M->m[0][0] + v.y * M->m[1][0] + v.z * M->m[2][0] + v.w * M->m[3][0];
        o.y = v.x * M->m[0][1] + v.y * M->m[1][1] + v.z * M->m[2][1] + v.w * M->m[3][1];
        o.z = v.x * M->m[0][2] + v.y * M->m[1][2] + v.z * M->m[2][2] + v.w * M->m[3][2];
        o.w = v.x * M->m[0][3] + v.y * M->m[1][3] + v.z * M->m[2][3] + v.w * M->m[3][3];
        if (o.w != 0) {
            o.x /= o.w;
            o.y /= o.w;
            o.z /= o.w;
            o.w = 1;
        }
        v = o;
    }
    return v;
}

void ZOR::DrawCircle(CVector centre, float radius, float r, float g, float b, float depthShift) {
    C3DAPIBASE* dev = RenderDevice;
    if (!dev) return;
    const CVector4 s = dev->Project(centre);
    // The depth in the view: through the world and view matrices, without the projection.
    const CVector4 v = throughMatrices({centre.x, centre.y, centre.z, 1.0f}, dev->EffectiveWorld, dev->View);
    const float depth = v.z;
    if (!(depth > 0)) return;  // at or behind the viewer
    const float R = radius * dev->Focal / depth;
    const float width = dev->GetWidth() > 0 ? (float)dev->GetWidth() : 1.0f;
    const float extra = 32.0f * sqrtf(fabsf(R) / width);
    const int n = extra < 16.0f ? 8 + (int)extra : 24;  // a huge or undefined radius: 24
    // The centre moved towards the viewer by depthShift in view space, projected; screen lines
    // take the window depth (0.5 - z / 2) of that projected depth, as the depth quads do (the
    // projected depth itself lies outside the lines' depth range and drew nothing).
    CVector4 shifted = v;
    shifted.z -= depthShift;
    shifted = throughMatrices(shifted, dev->Projection, dev->Viewport);
    const float z = 0.5f - shifted.z / 2.0f;
    const float w = 1.0f;
    std::vector<float> px(n + 1), py(n + 1);
    for (int i = 0; i <= n; i++) {
        const float a = 2.0f * (float)M_PI * (float)i / (float)n;
        px[i] = s.x + R * cosf(a);
        py[i] = s.y + R * sinf(a);
    }
    static const float shifts[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 1; i <= n; i++)
        for (const auto& d : shifts)
            dev->Line(px[i - 1] + d[0], py[i - 1] + d[1], z + SMALLF, w, px[i] + d[0], py[i] + d[1], z, w, 0, 0, 0);
    for (int i = 1; i <= n; i++) dev->Line(px[i - 1], py[i - 1], z, w, px[i], py[i], z, w, r, g, b);
}

void ZOR::DrawCircle(CVector centre, float radius, float r, float g, float b) {
    DrawCircle(centre, radius, r, g, b, 0.0f);
}

// ---------------------------------------------------------------- weights

void ZOR::AffectationWeights2(CObject3D* object, CTree* tree, CMatrix) {
    if (!object || !tree || !tree->Root || !object->Vertices) return;
    const int count = tree->NbNodes();
    // The candidates: every id that has a node, in id order.
    std::vector<int> ids;
    std::vector<CVector> pivots;
    for (int id = 0; id < count; id++) {
        if (CNode* n = tree->Node(id)) {
            ids.push_back(id);
            pivots.push_back(n->Pivot);
        }
    }
    const int N = (int)ids.size();
    if (N == 0) return;
    std::vector<int> order(N);
    std::vector<float> dist(N);
    static const float weights[4] = {0.6f, 0.3f, 0.1f, 0.0f};
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& vx = object->Vertices[v];
        for (int k = 0; k < N; k++) {
            order[k] = ids[k];
            dist[k] = sqrtf(vdist2(vx.Stok, pivots[k]));
        }
        // The exchange sort's first three places (it swaps only on a strictly smaller distance,
        // so of equal distances the lower id comes first); the rest of the order is not used.
        const int places = N < 3 ? N : 3;
        for (int i = 0; i < places; i++)
            for (int j = i + 1; j < N; j++)
                if (dist[j] < dist[i]) {
                    std::swap(dist[i], dist[j]);
                    std::swap(order[i], order[j]);
                }
        for (int k = 0; k < 3; k++) vx.Index[k] = (unsigned short)order[k < N ? k : 0];
        vx.Index[3] = 0;
        for (int k = 0; k < 4; k++) vx.Weights[k] = weights[k];
    }
    object->Modified = 1;
}

bool ZOR::Fix_bugs(CObject3D* object) {
    if (!object || !object->Vertices || object->nVertices <= 0) return false;
    const int nv = object->nVertices;
    // The distinct neighbours of each vertex through the face edges, in the order the edge table
    // lists the edges (face by face, v0-v1, v1-v2, v2-v0), the first FIX_NEIGHBOURS of each.
    std::vector<int> nb((size_t)nv * FIX_NEIGHBOURS);
    std::vector<int> nbCount(nv, 0);
    auto add = [&](int a, int b) {
        if (a < 0 || a >= nv || b < 0 || b >= nv || a == b) return;
        int* list = &nb[(size_t)a * FIX_NEIGHBOURS];
        int& c = nbCount[a];
        for (int i = 0; i < c; i++)
            if (list[i] == b) return;
        if (c < FIX_NEIGHBOURS) list[c++] = b;
    };
    forEachDistinctEdge(object, nv, [&](int a, int b) {
        add(a, b);
        add(b, a);
    });
    bool changed = false;
    for (int v = 0; v < nv; v++) {
        int counts[FIX_BONES] = {0};
        const int* list = &nb[(size_t)v * FIX_NEIGHBOURS];
        for (int i = 0; i < nbCount[v]; i++) {
            const int ref = object->Vertices[list[i]].Index[0];
            if (ref < FIX_BONES) counts[ref]++;
        }
        // The most common reference: of equal counts the lowest id (the exchange sort swaps
        // only on a strictly larger count).
        int best = 0;
        for (int id = 1; id < FIX_BONES; id++)
            if (counts[id] > counts[best]) best = id;
        CVertex& vx = object->Vertices[v];
        if (vx.Index[0] != best && counts[best] >= 3) {
            vx.Index[0] = (unsigned short)best;
            changed = true;
        }
    }
    if (changed) object->Modified = 1;
    return changed;
}

// ---------------------------------------------------------------- skin boxes

void ZOR::CalcApproxCubes(CTree* tree, CMatrix m, CObject3D* object, float factor) {
    if (!tree || !tree->Root || !object) return;
    object->Calculate();
    const int count = tree->NbNodes();
    for (int id = 0; id < count; id++) {
        CNode* n = tree->Node(id);
        if (!n) continue;
        const CVector pn = vmulPoint(vmulPoint(n->Pivot, PaletteOf(tree, id, count)), m);
        if (n->NbSons == 1 && n->Sons[0]) {
            CNode* c = n->Sons[0];
            const CVector pc = vmulPoint(vmulPoint(c->Pivot, PaletteOf(tree, c->Id, count)), m);
            const CVector D = vsub(pc, pn);
            const float length = D.Norme();
            CVector u = D;
            if (length > 0) u = vscale(D, 1.0f / length);
            float maxd = 0.0f;
            for (int v = 0; v < object->nVertices; v++) {
                const CVertex& vx = object->Vertices[v];
                if (vx.Index[0] != id && vx.Index[1] != id) continue;
                const CVector& W = vx.Calc;
                const float den = vdot(u, pn) - vdot(u, pc);
                // A bone of zero length has no line: its foot is the joint itself.
                const float t = den != 0 ? (vdot(u, pn) - vdot(u, W)) / den : 0.0f;
                ClosestPoint = vadd(pn, vscale(D, t));
                if (vdist2(W, pc) < vdist2(W, pn)) {
                    const float d = sqrtf(vdist2(ClosestPoint, W));
                    if (d > maxd) maxd = d;
                }
            }
            n->BoxLength = length;
            for (float& r : n->BoxRadius) r = maxd * factor;
            n->BoxAxis = u;
        } else {
            float rx = 0.0f, rz = 0.0f, ly = 0.0f;
            for (int v = 0; v < object->nVertices; v++) {
                const CVertex& vx = object->Vertices[v];
                if (vx.Index[0] != id && vx.Index[1] != id) continue;
                const CVector d = vsub(pn, vx.Calc);
                rx = std::max(rx, fabsf(d.x));
                rz = std::max(rz, fabsf(d.z));
                ly = std::max(ly, fabsf(d.y));
            }
            n->BoxRadius[0] = n->BoxRadius[2] = rx;
            n->BoxRadius[1] = n->BoxRadius[3] = rz;
            n->BoxLength = ly;
            n->BoxAxis.Init(0, 1, 0);
        }
    }
}

// ---------------------------------------------------------------- cloth

void ZOR::MakeObjectDoingLikeClothe(CObject3D* object) {
    if (!object || !object->Vertices || object->nVertices <= 0) return;
    const int nv = object->nVertices;
    object->Status = 3;
    object->Status2 = 0;
    object->Calculate();
    const float r = object->CalculateRadius();
    float top = 3 * r + object->Coo.y;
    for (int v = 0; v < nv; v++) top = std::min(top, object->Vertices[v].Calc.y);
    CObject3D* centred = object->Duplicate2();
    centred->Centered();
    object->Radius = centred->CalculateRadius();
    centred->Free();
    delete centred;
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot);
    for (int v = 0; v < nv; v++) {
        CVertex& vx = object->Vertices[v];
        vx.tag2 = top + 0.1f * r > vx.Calc.y ? 1 : 0;
        vx.coef = vx.Calc.y - top;
        vx.Stok2 = vx.Stok;
        vx.Stok = vmulPoint(vx.Stok, M);
        vx.Calc.Init(0, 0, 0);
    }
    delete[] object->Cloth;
    delete[] object->Cloth2;
    object->Cloth = new CVector[nv]();
    object->Cloth2 = new CVector[nv]();
    if (object->Edges) {
        object->Edges->Free();
        delete object->Edges;
    }
    EdgeList* edges = new EdgeList;
    edges->Init(3 * object->nFaces);
    forEachDistinctEdge(object, nv, [&](int a, int b) {
        const int i = edges->AddEdgeR(a, b);
        edges->List[i].length = sqrtf(vdist2(object->Vertices[a].Stok, object->Vertices[b].Stok));
    });
    object->Edges = edges;
    object->Rot.Init(0, 0, 0);
    object->Modified = 1;
}
