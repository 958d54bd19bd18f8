// Shadow-volume edge buffers: every edge of a mesh becomes a degenerate quad whose two sides carry
// the normals of the two faces meeting there, so that a shadow-volume effect can open it into a
// side wall of the volume; two of the builders add the mesh's triangles as caps.
//
// Edge discovery. The directed-edge tables of vertex count squared entries (16-bit face numbers
// in the merged builder, no size limit in the facing one) are replaced by hashes of vertex pairs
// that list the same edges in the same order and keep each path's rule for shared edges: the
// table rule (first face in each direction; degenerate faces skipped) up to 16383 vertices, the
// list rule (first face, then the last later face in either direction) above. Face numbers are
// 32-bit. A mesh whose faces name vertices outside its vertex array, or whose buffer would exceed
// EDGE_BUFFER_LIMIT vertices or indices, gives an empty buffer and false.
#include "render/3d_api_base.h"

#include "mesh/normals.h"
#include "mesh/object3d.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// Turns a mesh into a buffer of edge quads through four public builders that share one course:
// check the face numbers, collect a list of Edge records, test the size, and only then clear the
// buffer, Init it, write vertices and lastly indices. The record's place in the list rules the
// layout: edge k owns vertices 4k to 4k+3 and triangles 2k and 2k+1. The builders differ in which
// edges they keep, how they mark a border edge, the winding of the quads and where the caps go.
// They read positions and normals from the mesh while writing, which the per-key morph pass relies
// on.
constexpr int EDGE_BUFFER_LIMIT = 1 << 24;  // vertices (and indices) of one edge buffer
constexpr uint32_t NO_CAPS = 0x100000;
constexpr uint32_t EDGE_MAPS = 0x2000;

// Holds numbers into the mesh's Vertices and Faces, not pointers. Two of the collectors push -1
// for both faces and fill them in a second pass; by the time an edge is drawn f1 is a real face.
struct Edge {
    int a, b;    // in the winding of the first face F1 (F1 holds a to b)
    int f1, f2;  // f2 -1: border edge
};

// The casts through uint32_t keep the low half from spilling into the high one. directed(1, 2) and
// directed(2, 1) are different keys, while undirected(5, 2) and undirected(2, 5) both give
// directed(2, 5).
inline uint64_t directed(int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; }
inline uint64_t undirected(int a, int b) { return a < b ? directed(a, b) : directed(b, a); }

// Has to pass before the collectors and writers run, since they index vertex and weld arrays with
// these numbers unchecked.
bool facesValid(const CObject3D* mesh) {
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++)
            if (v[k] < 0 || v[k] >= mesh->nVertices) return false;
    }
    return true;
}

// Takes long long so that the sums are tested before they are narrowed to int. Without caps the
// index count is what binds: 6 * E stays within 16777216 up to 2796202 edges.
bool withinLimit(long long vertices, long long indices) {
    return vertices <= EDGE_BUFFER_LIMIT && indices <= EDGE_BUFFER_LIMIT;
}

// The buffer's old content goes (effect included): a builder replaces the whole buffer.
void clearBuffer(CVertexBuffer* vb) {
    if (vb->nVertices > 0 || vb->nIndices > 0 || vb->Indices || vb->Positions) vb->Release();
}

// The failure result: no vertex, no index, the flags stored.
bool failed(CVertexBuffer* vb, unsigned flags) {
    clearBuffer(vb);
    vb->Type = flags & ~NO_CAPS;
    vb->Grouped = 0;
    vb->Locked = -1;
    return false;
}

// Directed edges of every non-degenerate face, first face per direction; an edge is listed when
// neither direction was met before (the table path).
std::vector<Edge> tableEdges(const CObject3D* mesh, std::unordered_map<uint64_t, int>& first) {
    std::vector<Edge> edges;
    first.reserve((size_t)mesh->nFaces * 3);
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        // A skipped face is not entered in the map either, so it can never become f1 or f2 of a
        // neighbour's edge.
        if (F.v0 == F.v1 || F.v1 == F.v2 || F.v2 == F.v0) continue;
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            int a = v[k], b = v[(k + 1) % 3];
            // emplace leaves an existing entry alone, which is what keeps the first face of a
            // direction. With faces (0,1,2) and (2,1,3), the first lists 0-1, 1-2 and 2-0; the
            // second finds 1-2 already present for its 2-1 and lists only 1-3 and 3-2, five edges
            // in all.
            if (first.emplace(directed(a, b), f).second && !first.count(directed(b, a)))
                edges.push_back({a, b, -1, -1});
        }
    }
    // Needs a second pass because the face holding the opposite direction may come later than the
    // one that listed the edge. Two faces running the same way along an edge do not pair up: the
    // edge keeps f2 = -1 and counts as a border.
    for (Edge& e : edges) {
        e.f1 = first[directed(e.a, e.b)];
        auto r = first.find(directed(e.b, e.a));
        e.f2 = r == first.end() ? -1 : r->second;
    }
    return edges;
}

// Undirected edges of every face in order, the later faces naming the second face (the list
// path of more than 16383 vertices).
std::vector<Edge> listEdges(const CObject3D* mesh) {
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, int> index;
    index.reserve((size_t)mesh->nFaces * 3);
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            int a = v[k], b = v[(k + 1) % 3];
            // The value offered is the slot the edge will take if it is new, so it must be read
            // before the push. A known pair hands back its old slot and f2 is overwritten: with
            // faces 0, 1 and 2 on one edge, the result is f1 = 0 and f2 = 2. Degenerate faces are
            // not skipped here, so (4,4,5) lists 4-4 and 4-5, the latter with the same face on
            // both sides.
            auto r = index.emplace(undirected(a, b), (int)edges.size());
            if (r.second) edges.push_back({a, b, f, -1});
            else edges[(size_t)r.first->second].f2 = f;
        }
    }
    return edges;
}

CVector negated(const CVector& v) { return CVector{-v.x, -v.y, -v.z}; }

void skin(CVertexBuffer* vb, int i, const CVertex& v) {
    for (int k = 0; k < 4; k++) {
        // Only the low 8 bits of each matrix index are kept.
        vb->SetMatrixIndex(i, k, v.Index[k] & 255);
        vb->SetWeights(i, k, v.Weights[k]);
    }
}

// Positions and normals of side quad k (and nothing else), into the locked stream.
void sideQuad(CVertexBuffer* vb, const CObject3D* mesh, int k, const Edge& e) {
    // The corners run A, B, B, A, so corners 0 and 3 coincide, as do 1 and 2, and the quad has no
    // area until something moves its two sides apart. Stok and Norm are read at the time of the
    // call, so the same edge list serves each morph key.
    const CVector& A = mesh->Vertices[e.a].Stok;
    const CVector& B = mesh->Vertices[e.b].Stok;
    CVector n1 = mesh->Faces[e.f1].Norm;
    // A border edge has no second face, so the opposite normal stands in: (0,0,1) on the F1 side
    // gives (0,0,-1) on the other, and the two sides still differ.
    CVector n2 = e.f2 >= 0 ? mesh->Faces[e.f2].Norm : negated(n1);
    vb->SetVertex(4 * k, A);
    vb->SetVertex(4 * k + 1, B);
    vb->SetVertex(4 * k + 2, B);
    vb->SetVertex(4 * k + 3, A);
    vb->SetNormal(4 * k, n1);
    vb->SetNormal(4 * k + 1, n1);
    vb->SetNormal(4 * k + 2, n2);
    vb->SetNormal(4 * k + 3, n2);
}

// f2 is passed apart from e because the builders encode a border edge differently in the map. The
// corner order must stay that of sideQuad.
void edgeMaps(CVertexBuffer* vb, int k, const Edge& e, int f2) {
    const int v[4] = {e.a, e.b, e.b, e.a};
    const int f[4] = {e.f1, e.f1, f2, f2};
    for (int i = 0; i < 4; i++) {
        vb->EdgeVertexMap[4 * k + i] = v[i];
        vb->EdgeFaceMap[4 * k + i] = f[i];
    }
}

void allocateMaps(CVertexBuffer* vb, int n) {
    delete[] vb->EdgeVertexMap;
    delete[] vb->EdgeFaceMap;
    // At least one entry is allocated, so the pointers are non-null even for an empty edge list.
    // The entries start uninitialised; the caller has to write all n of them.
    vb->EdgeVertexMap = new int32_t[(size_t)(n > 0 ? n : 1)];
    vb->EdgeFaceMap = new int32_t[(size_t)(n > 0 ? n : 1)];
}

}  // namespace

bool CVertexBuffer::CreateDegeneratedEdgesDynamicMerged(CObject3D* mesh) {
    // 4109 contains neither the NO_CAPS nor the EDGE_MAPS bit, so the short form builds caps but
    // no maps.
    return CreateDegeneratedEdgesDynamicMerged(mesh, 4109);
}

bool CVertexBuffer::CreateDegeneratedEdgesDynamicMerged(CObject3D* mesh, unsigned flags) {
    // This exit comes before anything is touched, so the buffer keeps its old content; the other
    // three builders empty it in the same case.
    if (!mesh || mesh->nVertices <= 0 || mesh->nFaces <= 0) return false;
    if (!facesValid(mesh)) return failed(this, flags);
    std::unordered_map<uint64_t, int> first;
    std::vector<Edge> edges = mesh->nVertices <= 16383 ? tableEdges(mesh, first) : listEdges(mesh);
    first.clear();
    const bool caps = !(flags & NO_CAPS);
    const long long E = (long long)edges.size(), F = mesh->nFaces;
    // A closed tetrahedron has 6 edges and 4 faces: 24 side and 12 cap vertices make 36, and 36
    // side and 12 cap indices make 48.
    const long long V = 4 * E + (caps ? 3 * F : 0), I = 6 * E + (caps ? 3 * F : 0);
    if (!withinLimit(V, I)) return failed(this, flags);

    // The checks that can refuse the mesh lie above this line; from here on the old content is
    // gone.
    clearBuffer(this);
    Type = flags;
    int streams = 0;
    // The per-key flag counts only together with VB_MORPH; alone it yields no stream.
    if (flags & VB_MORPH) streams = (flags & VB_MORPH_PER_KEY) ? mesh->nKeys : 1;
    Init((int)V, (int)I, streams);
    Grouped = 0;
    const bool maps = (flags & EDGE_MAPS) != 0;
    if (maps) allocateMaps(this, (int)V);
    const bool skinned = (flags & VB_SKINNING) != 0;

    Locked = -1;
    for (int k = 0; k < (int)E; k++) {
        const Edge& e = edges[(size_t)k];
        sideQuad(this, mesh, k, e);
        // The first texture coordinate is 1 on both sides of a shared edge but drops to 0 on the
        // F2 side of a border edge, which lets an effect tell the two apart. The second is 0 on
        // sides and 1 on caps.
        float w = e.f2 >= 0 ? 1.0f : 0.0f;
        SetTexCoo(4 * k, 1.0f, 0.0f);
        SetTexCoo(4 * k + 1, 1.0f, 0.0f);
        SetTexCoo(4 * k + 2, w, 0.0f);
        SetTexCoo(4 * k + 3, w, 0.0f);
        if (skinned) {
            skin(this, 4 * k, mesh->Vertices[e.a]);
            skin(this, 4 * k + 1, mesh->Vertices[e.b]);
            skin(this, 4 * k + 2, mesh->Vertices[e.b]);
            skin(this, 4 * k + 3, mesh->Vertices[e.a]);
        }
        // A border edge is stored as a negative number that still names its face: face 0 gives -1,
        // face 7 gives -8. The extra -1 keeps face 0 distinguishable, which plain negation would
        // not.
        if (maps) edgeMaps(this, k, e, e.f2 >= 0 ? e.f2 : -e.f1 - 1);
    }
    // Each face gets three vertices of its own behind the side vertices; with 6 edges, face 2
    // starts at 24 + 6 = 30. With full false only positions and normals are written, which is all
    // a morph stream receives here.
    auto writeCaps = [&](bool full) {
        for (int f = 0; f < (int)F; f++) {
            const CFace& face = mesh->Faces[f];
            int c = (int)(4 * E) + 3 * f;
            // The cap looks the opposite way from its face; the index order below is reversed to
            // match.
            CVector n = negated(face.Norm);
            for (int i = 0; i < 3; i++) {
                SetVertex(c + i, face.vp[i]->Stok);
                SetNormal(c + i, n);
                if (!full) continue;
                SetTexCoo(c + i, 1.0f, 1.0f);
                if (skinned) skin(this, c + i, *face.vp[i]);
                if (maps) {
                    EdgeVertexMap[c + i] = i == 0 ? face.v0 : (i == 1 ? face.v1 : face.v2);
                    // The same negative encoding as for border edges, so a cap vertex is never
                    // mistaken for the side of a shared edge.
                    EdgeFaceMap[c + i] = -f - 1;
                }
            }
        }
    };
    if (caps) writeCaps(true);
    UnlockVertices();

    // The mesh itself is used as the scratch pose: each key's positions are put into Stok, face
    // normals are recomputed, and the ordinary writers run again. The originals wait in Calc and
    // NormCalc, whose previous content is lost, and must be restored before returning. The edge
    // list is reused, since a key moves vertices without changing the faces.
    if ((flags & VB_MORPH_PER_KEY) && (flags & VB_MORPH)) {
        for (int i = 0; i < mesh->nVertices; i++) {
            mesh->Vertices[i].Calc = mesh->Vertices[i].Stok;
            mesh->Vertices[i].NormCalc = mesh->Vertices[i].Norm;
        }
        for (int f = 0; f < (int)F; f++) mesh->Faces[f].NormCalc = mesh->Faces[f].Norm;
        // Bounded by nMorphStreams as well as by the key count, so no stream beyond those the
        // buffer reports is locked.
        for (int m = 0; m < mesh->nKeys && m < nMorphStreams; m++) {
            const float* key = mesh->Keys[m];
            // A missing key leaves its stream unwritten by this loop.
            if (!key) continue;
            LockStream(m);
            // A key holds six floats per vertex, of which the first three are the position; vertex
            // 2 starts at float 12.
            for (int i = 0; i < mesh->nVertices; i++)
                mesh->Vertices[i].Stok.Init(key[6 * i], key[6 * i + 1], key[6 * i + 2]);
            // Runs only once all vertices are in the key's pose, because a face normal depends on
            // all the corners of the face.
            for (int f = 0; f < (int)F; f++) FaceNormalePrecalcBase(&mesh->Faces[f], mesh);
            for (int k = 0; k < (int)E; k++) sideQuad(this, mesh, k, edges[(size_t)k]);
            if (caps) writeCaps(false);
            UnlockStream();
        }
        // Without this the mesh would stay in the pose of the last key. The face normals are put
        // back as well, since the loop recomputed them.
        for (int i = 0; i < mesh->nVertices; i++) {
            mesh->Vertices[i].Stok = mesh->Vertices[i].Calc;
            mesh->Vertices[i].Norm = mesh->Vertices[i].NormCalc;
        }
        for (int f = 0; f < (int)F; f++) mesh->Faces[f].Norm = mesh->Faces[f].NormCalc;
    }

    LockIndices();
    for (int k = 0; k < (int)E; k++) {
        // SetIndices takes a triangle number, not an index offset. Edge 1 gives triangles 2 and 3
        // as (4,6,5) and (4,7,6), the reverse of the winding used by the builders without caps.
        SetIndices(2 * k, 4 * k, 4 * k + 2, 4 * k + 1);
        SetIndices(2 * k + 1, 4 * k, 4 * k + 3, 4 * k + 2);
    }
    if (caps) {
        // Sides fill triangles 0 to 2E - 1, so this is also the number of the first cap triangle.
        SideTriangles = (int)(2 * E);
        for (int f = 0; f < (int)F; f++) {
            int c = (int)(4 * E) + 3 * f;
            // Corners 1 and 2 are swapped, turning the cap over in agreement with its negated
            // normal.
            SetIndices((int)(2 * E) + f, c, c + 2, c + 1);
        }
    }
    UnlockIndices();
    return true;
}

// Tells whether a welded edge is a crease: some face must hold it in each direction and their
// normals must differ enough. a and b have to be representatives already, since they are compared
// with weld values directly. The first face in each direction decides.
bool CDED_Valid(CObject3D* mesh, int a, int b, int* weld) {
    int fa = -1, fb = -1;
    for (int f = 0; f < mesh->nFaces && (fa < 0 || fb < 0); f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {weld[F.v0], weld[F.v1], weld[F.v2]};
        for (int k = 0; k < 3; k++) {
            if (fa < 0 && v[k] == a && v[(k + 1) % 3] == b) fa = f;
            if (fb < 0 && v[k] == b && v[(k + 1) % 3] == a) fb = f;
        }
    }
    if (fa < 0 || fb < 0) return false;
    const CVector& n1 = mesh->Faces[fa].Norm;
    const CVector& n2 = mesh->Faces[fb].Norm;
    // Faces with the same unit normal give a dot product of 1, and faces at a right angle give 0;
    // the edge fails when the product is above 1 - SMALLF2.
    return n1.x * n2.x + n1.y * n2.y + n1.z * n2.z <= 1.0f - SMALLF2;
}

// Finds a listed edge in either direction and returns its index, or -1. Unlike CDED_Valid it welds
// a and b itself. The test for a == b uses the raw numbers, so two different vertices welded
// together are still searched for.
int CDED_WitchEdge(EdgeList* list, int* weld, int a, int b) {
    if (a == b) return -1;
    for (int i = 0; i < list->nList; i++) {
        int p = weld[list->List[i].a], q = weld[list->List[i].b];
        if ((p == weld[a] && q == weld[b]) || (p == weld[b] && q == weld[a])) return i;
    }
    return -1;
}

bool CVertexBuffer::CreateDegeneratedEdgesDynamic(CObject3D* mesh) { return CreateDegeneratedEdgesDynamic(mesh, 4109); }

bool CVertexBuffer::CreateDegeneratedEdgesDynamic(CObject3D* mesh, unsigned flags) {
    if (!mesh || mesh->nVertices <= 0 || mesh->nFaces <= 0) return failed(this, flags);
    if (!facesValid(mesh)) return failed(this, flags);
    const int n = mesh->nVertices;
    // Weld map: each vertex joins the last earlier representative closer than SMALLF, found
    // through a grid of cells of that size instead of a scan of every earlier vertex.
    std::vector<int> weld((size_t)n);
    // With cells as wide as the weld distance, two points close enough to weld lie at most one
    // cell apart on each axis, so the 27 cells around a point suffice. The fallback avoids a
    // division by zero; the distance test then accepts nothing.
    const float cell = SMALLF > 0.0f ? SMALLF : 1e-5f;
    // Cell numbers are clamped (far or non-finite coordinates share the outermost cells; the
    // distance test still decides) and hashed in unsigned arithmetic, which wraps.
    auto cellOf = [&](float x) {
        // floor, not truncation, keeps the cells around zero the same width: -0.5 cells goes to
        // cell -1, not 0.
        double c = std::floor((double)x / (double)cell);
        // Written as a negated comparison so that NaN, which fails every ordering test, is caught
        // too. The bounds leave room in a long long for the later steps of -1 and +1.
        if (!(c > -4e18)) c = -4e18;
        if (c > 4e18) c = 4e18;
        return (long long)c;
    };
    // Different cells may share a key. That only adds candidates, which the distance test then
    // rejects.
    auto cellKey = [](long long x, long long y, long long z) {
        return ((uint64_t)x * 73856093u) ^ ((uint64_t)y * 19349663u) ^ ((uint64_t)z * 83492791u);
    };
    std::unordered_multimap<uint64_t, int> grid;
    grid.reserve((size_t)n);
    for (int i = 0; i < n; i++) {
        const CVector& p = mesh->Vertices[i].Stok;
        long long cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        // best == i means no match so far. Among matches the highest number wins explicitly,
        // because the order within the hash is unspecified.
        int best = i;
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dy = -1; dy <= 1; dy++)
                for (long long dz = -1; dz <= 1; dz++) {
                    auto range = grid.equal_range(cellKey(cx + dx, cy + dy, cz + dz));
                    for (auto it = range.first; it != range.second; ++it) {
                        int j = it->second;
                        const CVector& q = mesh->Vertices[j].Stok;
                        float ex = p.x - q.x, ey = p.y - q.y, ez = p.z - q.z;
                        if (std::sqrt(ex * ex + ey * ey + ez * ez) < SMALLF && (best == i || j > best)) best = j;
                    }
                }
        weld[(size_t)i] = best;
        // Only representatives enter the grid, so welding does not chain. For points at 0, 0.8 and
        // 1.6 times SMALLF on a line, the second joins the first, but the third is too far from
        // the first and stands alone although it is near the second.
        if (best == i) grid.emplace(cellKey(cx, cy, cz), i);
    }
    // First face holding each welded directed edge (the search of CDED_Valid).
    std::unordered_map<uint64_t, int> first;
    first.reserve((size_t)mesh->nFaces * 3);
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {weld[(size_t)F.v0], weld[(size_t)F.v1], weld[(size_t)F.v2]};
        // emplace keeps the lowest face number for each direction. Faces collapsed by welding are
        // entered too.
        for (int k = 0; k < 3; k++) first.emplace(directed(v[k], v[(k + 1) % 3]), f);
    }
    auto faceOf = [&](int a, int b) {
        auto r = first.find(directed(a, b));
        return r == first.end() ? -1 : r->second;
    };
    std::vector<Edge> edges;
    std::unordered_map<uint64_t, int> listed;
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            int a = v[k], b = v[(k + 1) % 3];
            int wa = weld[(size_t)a], wb = weld[(size_t)b];
            // Uses the rule of CDED_WitchEdge: an edge from a vertex to itself is never treated as
            // already listed.
            if (a != b && listed.count(undirected(wa, wb))) continue;
            int f1 = faceOf(wa, wb), f2 = faceOf(wb, wa);
            // An edge with no face in the opposite direction is dropped, so this builder makes no
            // border quads and e.f2 can go into the map as it is.
            if (f1 < 0 || f2 < 0) continue;
            const CVector& n1 = mesh->Faces[f1].Norm;
            const CVector& n2 = mesh->Faces[f2].Norm;
            // Edges between faces of nearly equal normal are left out. They are not marked as
            // listed, so the neighbouring face tests them again, with the same outcome.
            if (n1.x * n2.x + n1.y * n2.y + n1.z * n2.z > 1.0f - SMALLF2) continue;
            listed.emplace(undirected(wa, wb), (int)edges.size());
            // a and b are the vertices of the current face before welding, while f1 and f2 come
            // from the welded lookup; f1 may therefore be an earlier face than f.
            edges.push_back({a, b, f1, f2});
        }
    }
    const long long E = (long long)edges.size();
    if (!withinLimit(4 * E, 6 * E)) return failed(this, flags);
    clearBuffer(this);
    Type = flags;
    // A mesh without creases arrives here with E = 0 and still counts as a success.
    Init((int)(4 * E), (int)(6 * E), (flags & VB_MORPH) ? 1 : 0);
    Grouped = 0;
    allocateMaps(this, (int)(4 * E));
    Locked = -1;
    // The corners read (0,0), (1,0), (1,1), (0,1): U tells the A end from the B end, W the F1 side
    // from the F2 side.
    static const float U[4] = {0, 1, 1, 0}, W[4] = {0, 0, 1, 1};
    for (int k = 0; k < (int)E; k++) {
        const Edge& e = edges[(size_t)k];
        sideQuad(this, mesh, k, e);
        edgeMaps(this, k, e, e.f2);
        for (int i = 0; i < 4; i++) SetTexCoo(4 * k + i, U[i], W[i]);
    }
    UnlockVertices();
    LockIndices();
    for (int k = 0; k < (int)E; k++) {
        SetIndices(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
        SetIndices(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
    }
    UnlockIndices();
    return true;
}

bool CVertexBuffer::CreateDegeneratedEdgesDynamicFacing(CObject3D* mesh) {
    return CreateDegeneratedEdgesDynamicFacing(mesh, 4109);
}

bool CVertexBuffer::CreateDegeneratedEdgesDynamicFacing(CObject3D* mesh, unsigned flags) {
    if (!mesh || mesh->nVertices <= 0 || mesh->nFaces <= 0) return failed(this, flags);
    if (!facesValid(mesh)) return failed(this, flags);
    std::unordered_map<uint64_t, int> first;
    // The table rule applies here at any vertex count, unlike in the merged builder.
    std::vector<Edge> edges = tableEdges(mesh, first);
    first.clear();
    const long long E = (long long)edges.size(), F = mesh->nFaces;
    const bool caps = !(flags & NO_CAPS);
    // Sides and caps are measured separately because they go into two buffers; a tetrahedron needs
    // 24 vertices and 36 indices for one, 12 and 12 for the other.
    if (!withinLimit(4 * E, 6 * E) || (caps && !withinLimit(3 * F, 3 * F))) return failed(this, flags);
    clearBuffer(this);
    Type = flags & ~NO_CAPS;
    const int streams = (flags & VB_MORPH) ? 1 : 0;
    Init((int)(4 * E), (int)(6 * E), streams);
    Grouped = 0;
    allocateMaps(this, (int)(4 * E));
    const bool skinned = (flags & VB_SKINNING) != 0;
    Locked = -1;
    for (int k = 0; k < (int)E; k++) {
        const Edge& e = edges[(size_t)k];
        sideQuad(this, mesh, k, e);
        float w = e.f2 >= 0 ? 1.0f : 0.0f;
        SetTexCoo(4 * k, 1.0f, 0.0f);
        SetTexCoo(4 * k + 1, 1.0f, 0.0f);
        SetTexCoo(4 * k + 2, w, 0.0f);
        SetTexCoo(4 * k + 3, w, 0.0f);
        // A border edge repeats f1 here instead of a negative number, so the map alone does not
        // reveal it; the texture coordinate of 0 does.
        edgeMaps(this, k, e, e.f2 >= 0 ? e.f2 : e.f1);
        if (skinned) {
            skin(this, 4 * k, mesh->Vertices[e.a]);
            skin(this, 4 * k + 1, mesh->Vertices[e.b]);
            skin(this, 4 * k + 2, mesh->Vertices[e.b]);
            skin(this, 4 * k + 3, mesh->Vertices[e.a]);
        }
    }
    UnlockVertices();
    LockIndices();
    for (int k = 0; k < (int)E; k++) {
        SetIndices(2 * k, 4 * k, 4 * k + 2, 4 * k + 1);
        SetIndices(2 * k + 1, 4 * k, 4 * k + 3, 4 * k + 2);
    }
    UnlockIndices();
    if (caps) {
        // The caps form a second buffer, filled in full before it is attached through Companion.
        // Corner i of face f is vertex 3f + i, with no offset for sides.
        CVertexBuffer* c = new CVertexBuffer();
        c->API = API;
        c->Type = flags & ~NO_CAPS;
        c->Init((int)(3 * F), (int)(3 * F), streams);
        c->Grouped = 0;
        allocateMaps(c, (int)(3 * F));
        c->Locked = -1;
        for (int f = 0; f < (int)F; f++) {
            const CFace& face = mesh->Faces[f];
            const int v[3] = {face.v0, face.v1, face.v2};
            for (int i = 0; i < 3; i++) {
                c->SetVertex(3 * f + i, face.vp[i]->Stok);
                // These caps keep the face's own normal, winding and plain face number, whereas
                // the merged builder turns its caps over and encodes the number.
                c->SetNormal(3 * f + i, face.Norm);
                c->SetTexCoo(3 * f + i, 1.0f, 1.0f);
                if (skinned) skin(c, 3 * f + i, *face.vp[i]);
                c->EdgeVertexMap[3 * f + i] = v[i];
                c->EdgeFaceMap[3 * f + i] = f;
            }
        }
        c->UnlockVertices();
        c->LockIndices();
        for (int f = 0; f < (int)F; f++) c->SetIndices(f, 3 * f, 3 * f + 1, 3 * f + 2);
        c->UnlockIndices();
        Companion = c;
    }
    return true;
}

bool CVertexBuffer::CreateDegeneratedEdges(CObject3D* mesh) { return CreateDegeneratedEdges(mesh, 4109); }

bool CVertexBuffer::CreateDegeneratedEdges(CObject3D* mesh, unsigned flags) {
    if (!mesh || mesh->nVertices <= 0 || mesh->nFaces <= 0) return failed(this, flags);
    if (!facesValid(mesh)) return failed(this, flags);
    // Every edge once, in first-met order; F1 and F2 the first faces holding each direction.
    std::unordered_map<uint64_t, int> first, listed;
    first.reserve((size_t)mesh->nFaces * 3);
    std::vector<Edge> edges;
    for (int f = 0; f < mesh->nFaces; f++) {
        const CFace& F = mesh->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            int a = v[k], b = v[(k + 1) % 3];
            first.emplace(directed(a, b), f);
            // The pair is listed once whichever way it is met, while the map above still records
            // each direction. Degenerate faces are not skipped.
            if (listed.emplace(undirected(a, b), 0).second) edges.push_back({a, b, -1, -1});
        }
    }
    for (Edge& e : edges) {
        // The lookup cannot insert a new entry: the direction a to b was recorded just before the
        // edge was listed.
        e.f1 = first[directed(e.a, e.b)];
        auto r = first.find(directed(e.b, e.a));
        e.f2 = r == first.end() ? -1 : r->second;  // a border edge: the F2 side takes -F1's normal
    }
    const long long E = (long long)edges.size();
    if (!withinLimit(4 * E, 6 * E)) return failed(this, flags);
    clearBuffer(this);
    Type = flags;
    // No morph stream is requested whatever the flags say, and no edge maps are allocated on this
    // path.
    Init((int)(4 * E), (int)(6 * E), 0);
    Grouped = 0;
    Locked = -1;
    static const float U[4] = {0, 1, 1, 0}, W[4] = {0, 0, 1, 1};
    for (int k = 0; k < (int)E; k++) {
        sideQuad(this, mesh, k, edges[(size_t)k]);
        for (int i = 0; i < 4; i++) SetTexCoo(4 * k + i, U[i], W[i]);
    }
    UnlockVertices();
    LockIndices();
    for (int k = 0; k < (int)E; k++) {
        SetIndices(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
        SetIndices(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
    }
    UnlockIndices();
    return true;
}
