// Skin weights from bone trees: the choice between a node, its children and its parent for one
// face, the leaf ends, the seed and the rest passes, the group and selection votes with their
// ties, the floods through shared vertices, and the biped template over real scans.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "animation/bones/tree.h"
#include "animation/bones/voxelbind.h"
#include "modelling/skinweights.h"
#include "scene/zor.h"

#include <memory>
#include <vector>

using namespace mfix;

namespace {

// World object 0 of the scene with the given node table; cleared again when it goes.
class SkinScene {
public:
    SkinScene(CObject3D* o, const std::vector<CNode*>& nodes)
    {
        Scene.Clean();
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        for (size_t j = 0; j < nodes.size(); j++) Scene.Nodes[0][j] = nodes[j];
        Scene.NbNodes[0] = (int16_t)nodes.size();
    }
    ~SkinScene()
    {
        for (int j = 0; j < Scene.NbNodes[0]; j++) Scene.Nodes[0][j] = nullptr;
        Scene.NbNodes[0] = 0;
        Scene.Clean();
    }
    CObject3D* object() { return Scene.WorldObjects[0]; }
};

// Nodes owned by the test, linked as the table's parents say (-1: root).
struct Nodes {
    std::vector<std::unique_ptr<CNode>> own;
    std::vector<CNode*> table;
    Nodes(const std::vector<CVector>& pivots, const std::vector<int>& parents)
    {
        for (size_t j = 0; j < pivots.size(); j++) {
            CNode* p = parents[j] >= 0 ? table[(size_t)parents[j]] : nullptr;
            own.emplace_back(new CNode(p, (int)j));
            own.back()->Pivot = pivots[j];
            if (p) p->Add(own.back().get());
            table.push_back(own.back().get());
        }
    }
};

// One small triangle in the plane y = Y centred on (x, Y, 0).
CObject3D* triangleAt(float x, float y)
{
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    o->Vertices[0].Stok = vmake(x - 0.1f, y, -0.1f);
    o->Vertices[1].Stok = vmake(x + 0.1f, y, -0.1f);
    o->Vertices[2].Stok = vmake(x, y, 0.2f);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].visited = 0;
    o->Faces[0].tag = 0;
    o->Faces[0].f01 = o->Faces[0].f12 = o->Faces[0].f20 = -1;
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

// A strip of n unit quads in z = 0, x in [0, 1], y from 0 to n, plus one vertex no face uses.
CObject3D* strip(int n)
{
    CObject3D* o = new CObject3D;
    o->Init(2 * (n + 1) + 1, 2 * n);
    for (int k = 0; k <= n; k++) {
        o->Vertices[2 * k].Stok = vmake(0, (float)k, 0);
        o->Vertices[2 * k + 1].Stok = vmake(1, (float)k, 0);
    }
    o->Vertices[2 * (n + 1)].Stok = vmake(50, 50, 50);
    for (int k = 0; k < n; k++) {
        o->Faces[2 * k].Init(2 * k, 2 * k + 1, 2 * k + 3);
        o->Faces[2 * k + 1].Init(2 * k, 2 * k + 3, 2 * k + 2);
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

struct Skin {
    int b0, b1;
    float w0, w1;
};

Skin skinOf(const CVertex& v) { return {v.Index[0], v.Index[1], v.Weights[0], v.Weights[1]}; }

}  // namespace

// One face against a root N at the origin with child K at (0, 10, 0); P, four fifths of the bone,
// is at y = 8. An extra node X in the table (not in the tree) beside the face changes which node
// is nearest to it.
TEST(SkinWeights, OneFaceAgainstAChild)
{
    struct Case {
        const char* what;
        float y;
        bool extra;
        Skin want;
    };
    const Case cases[] = {
        {"before P: N alone", 5, false, {0, 0, 1, 0}},
        {"past the joint: the child", 10.5f, false, {1, 0, 1, 0}},
        {"just short of the joint, within 1% of the bone", 9.95f, false, {1, 0, 1, 0}},
        {"between P and the joint, K nearest: not K", 9, false, {0, 0, 1, 0}},
        {"between P and the joint, X nearest: blended", 9, true, {1, 0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        Nodes n({vmake(0, 0, 0), vmake(0, 10, 0), vmake(0.5f, 9, 0)}, {-1, 0, -1});
        std::vector<CNode*> table(n.table.begin(), n.table.begin() + (c.extra ? 3 : 2));
        SkinScene s(triangleAt(0, c.y), table);
        recursnodeaffectweights(0, 0, 1, n.table[0]);
        const Skin got = skinOf(s.object()->Vertices[1]);
        EXPECT_EQ(got.b0, c.want.b0) << c.what;
        EXPECT_EQ(got.b1, c.want.b1) << c.what;
        EXPECT_NEAR(got.w0, c.want.w0, 1e-5f) << c.what;
        EXPECT_NEAR(got.w1, c.want.w1, 1e-5f) << c.what;
        EXPECT_EQ(s.object()->Faces[0].visited, 1) << c.what;
    }
}

// A node without children binds its faces to itself, blended with its parent R only for faces
// lying back toward R (Q, four fifths from R, at y = 8).
TEST(SkinWeights, ChildlessNodeBlendsTowardItsParent)
{
    struct Case {
        float y;
        Skin want;
    };
    const Case cases[] = {
        {11, {1, 1, 1, 0}},          // beyond the node
        {9.5f, {1, 0, 0.75f, 0.25f}},  // mostly the node
        {9, {0, 1, 0.5f, 0.5f}},       // half way: the parent first
        {8.5f, {0, 1, 0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        Nodes n({vmake(0, 0, 0), vmake(0, 10, 0)}, {-1, 0});
        SkinScene s(triangleAt(0, c.y), n.table);
        recursnodeaffectweights(0, 0, 1, n.table[1]);
        const Skin got = skinOf(s.object()->Vertices[0]);
        EXPECT_EQ(got.b0, c.want.b0) << c.y;
        EXPECT_EQ(got.b1, c.want.b1) << c.y;
        EXPECT_NEAR(got.w0, c.want.w0, 1e-5f) << c.y;
        EXPECT_NEAR(got.w1, c.want.w1, 1e-5f) << c.y;
    }
}

// A strip along a two-bone chain (0, 0) -> (0, 10) -> (0, 16): the seed faces at the root take
// node 0, the faces past the leaf's end take the leaf although the growth would reach them, every
// used vertex ends on a node of the table with weights summing to 1, the unused vertex keeps
// 6666, and the parent links are rebuilt from the children.
TEST(SkinWeights, StripAlongAChain)
{
    Nodes n({vmake(0.5f, 0, 0), vmake(0.5f, 10, 0), vmake(0.5f, 16, 0)}, {-1, 0, 1});
    n.table[2]->Father = nullptr;  // stale links are rebuilt
    n.table[1]->Father = n.table[2];
    SkinScene s(strip(20), n.table);
    CObject3D* o = s.object();
    o->Faces[0].tag2 = o->Faces[1].tag2 = 1;  // the quad at y in [0, 1]
    o->Modified = 0;
    ASSERT_EQ(CalculateWeightsTree(0), o);
    EXPECT_EQ(o->Modified, 1);
    EXPECT_EQ(n.table[1]->Father, n.table[0]);
    EXPECT_EQ(n.table[2]->Father, n.table[1]);
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].visited, 1) << j;
    for (int v : {0, 1}) EXPECT_EQ(o->Vertices[v].Index[0], 0);
    for (int v = 0; v < o->nVertices - 1; v++) {
        const CVertex& V = o->Vertices[v];
        // Every face around these lies past the leaf's end, nearest to it: the leaf pass's.
        if (V.Stok.y >= 17) {
            EXPECT_EQ(V.Index[0], 2) << v;
        }
        EXPECT_LT(V.Index[0], 3) << v;
        EXPECT_LT(V.Index[1], 3) << v;
        EXPECT_NEAR(V.Weights[0] + V.Weights[1] + V.Weights[2] + V.Weights[3], 1.0f, 1e-5f) << v;
    }
    EXPECT_EQ(o->Vertices[o->nVertices - 1].Index[0], BONE_UNBOUND);
}

// Without a selection nothing grows: every face is bound by the leaf pass or to its nearest node,
// one beyond reach of every node to the nearest one still.
TEST(SkinWeights, NoSelectionBindsByDistance)
{
    Nodes n({vmake(0.5f, 0, 0), vmake(0.5f, 3, 0)}, {-1, 0});
    SkinScene s(strip(200), n.table);
    CObject3D* o = s.object();
    ASSERT_EQ(CalculateWeightsTree(0), o);
    // From y = 4 on every face around a vertex lies past the leaf (within reach of it up to 103,
    // beyond reach of every node after that); at y = 0 all lie nearest the root.
    for (int v = 0; v < o->nVertices - 1; v++) {
        const CVertex& V = o->Vertices[v];
        if (V.Stok.y >= 4) {
            EXPECT_EQ(V.Index[0], 1) << v;
        } else if (V.Stok.y == 0) {
            EXPECT_EQ(V.Index[0], 0) << v;
        }
        EXPECT_FLOAT_EQ(V.Weights[0], 1.0f) << v;
        EXPECT_FLOAT_EQ(V.Weights[1], 0.0f) << v;
    }
}

TEST(SkinWeights, ObjectWithoutNodesUnchanged)
{
    SkinScene s(strip(3), {});
    CObject3D* o = s.object();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = 7;
    EXPECT_EQ(CalculateWeightsTree(0), nullptr);
    EXPECT_EQ(CalculateWeightsTree(5), nullptr);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], 7);
}

TEST(SkinWeights, NodeCloseWithinReachFirstOnTies)
{
    Nodes n({vmake(0, 0, 0), vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 200, 0)}, {-1, 0, 0, 0});
    SkinScene s(strip(1), n.table);
    EXPECT_EQ(NodeClose(0, vmake(1.5f, 0, 0)), n.table[1]);
    EXPECT_EQ(NodeClose(0, vmake(1, 0, 0)), n.table[0]) << "tie between 0 and 1";
    EXPECT_EQ(NodeClose(0, vmake(0, 99, 0)), n.table[0]);
    EXPECT_EQ(NodeClose(0, vmake(0, 100, 0)), nullptr) << "100 units from both is out of reach";
    EXPECT_EQ(NodeClose(0, vmake(0, 101, 0)), n.table[3]);
    EXPECT_EQ(NodeClose(0, vmake(500, 0, 0)), nullptr);
    EXPECT_EQ(NodeClose(3, vmake(0, 0, 0)), nullptr);
}

// Two strips apart: the first votes 3 against 1 twice each (a tie, the lower wins), the second
// has one index above the histogram.
TEST(SkinWeights, GroupVotesLowestOnTies)
{
    for (int mode : {0, 1, 2}) {
        // Two unit squares ten apart: faces (0, 1, 3), (0, 3, 2) and (4, 5, 7), (4, 7, 6).
        CObject3D* o = new CObject3D;
        o->Init(8, 4);
        for (int v = 0; v < 8; v++) o->Vertices[v].Stok = vmake((float)(v & 1) + (v >= 4 ? 10 : 0), (float)((v >> 1) & 1), 0);
        for (int q = 0; q < 2; q++) {
            o->Faces[2 * q].Init(4 * q, 4 * q + 1, 4 * q + 3);
            o->Faces[2 * q + 1].Init(4 * q, 4 * q + 3, 4 * q + 2);
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        // Corners of group 1: 0, 1, 3, 0, 3, 2 -> index 3 on 1 and 3 (three corners: 1, 3, 3),
        // index 1 on 0 and 2 (three corners: 0, 0, 2).
        const int g1[4] = {1, 3, 1, 3};
        for (int v = 0; v < 4; v++) o->Vertices[v].Index[0] = (unsigned short)g1[v];
        for (int v = 4; v < 8; v++) o->Vertices[v].Index[0] = v == 4 ? 2000 : 4;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Weights[2] = 0.5f;
        RecalculateIndexAndWeightsGroups(o, mode);
        for (int v = 0; v < 4; v++) EXPECT_EQ(o->Vertices[v].Index[0], 1) << mode << " " << v;
        for (int v = 4; v < 8; v++) EXPECT_EQ(o->Vertices[v].Index[0], 4) << mode << " " << v;
        EXPECT_FLOAT_EQ(o->Vertices[0].Weights[2], 0.0f);
        EXPECT_FLOAT_EQ(o->Vertices[0].Weights[0], 1.0f);
        release(o);
    }
}

TEST(SkinWeights, SelectionVote)
{
    CObject3D* o = strip(2);
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Index[0] = (unsigned short)(v % 3);
        o->Vertices[v].Index[2] = 9;
        o->Vertices[v].tag2 = 0;
    }
    // Nothing selected: slot 0 stays, the rest is reset.
    RecalculateIndexAndWeightsMore(o, 0);
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_EQ(o->Vertices[v].Index[0], v % 3);
        EXPECT_EQ(o->Vertices[v].Index[2], 0);
    }
    // Vertices 1, 2, 4: indices 1, 2, 1 -> 1.
    for (int v : {1, 2, 4}) o->Vertices[v].tag2 = 1;
    RecalculateIndexAndWeightsMore(o, 0);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], v == 1 || v == 2 || v == 4 ? 1 : v % 3) << v;
    // Face 0's corners 0, 1, 3: indices 0, 1, 0 -> 0.
    o->Faces[0].tag2 = 1;
    RecalculateIndexAndWeightsMore(o, 1);
    for (int v : {0, 1, 3}) EXPECT_EQ(o->Vertices[v].Index[0], 0) << v;
    EXPECT_EQ(o->Vertices[2].Index[0], 1);
    release(o);
}

// Faces that share only a vertex are one group through shared vertices, two through edges.
TEST(SkinWeights, GroupsThroughSharedVertices)
{
    CObject3D* o = new CObject3D;
    o->Init(5, 2);
    o->Vertices[0].Stok = vmake(0, 0, 0);
    o->Vertices[1].Stok = vmake(1, 0, 0);
    o->Vertices[2].Stok = vmake(0, 1, 0);
    o->Vertices[3].Stok = vmake(-1, 0, 0);
    o->Vertices[4].Stok = vmake(0, -1, 0);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 3, 4);
    o->SetFaces();
    o->SetF012();
    EXPECT_EQ(TagGroupCloseToCloseObjectTag(o), 3);
    EXPECT_EQ(TagGroupCloseToCloseObjectTagFull(o), 2);
    EXPECT_EQ(o->Faces[1].tag, 1);
    o->Faces[0].tag = 0;
    o->Faces[1].tag = 0;
    TagCloseToCloseFacesFull(o, 1, 1, 7);
    EXPECT_EQ(o->Faces[0].tag, 7);
    TagCloseToCloseFacesFull(o, 0, 0, 9);  // already tagged: nothing
    EXPECT_EQ(o->Faces[0].tag, 7);
    release(o);
}

// The flood through shared vertices gives the groups the face-by-face scan gives, on scans cut
// into pieces (the faces whose centre is high are dropped, leaving pieces touching at corners).
TEST(SkinWeights, FullGroupsAsTheScanGives)
{
    // The sanitizer builds, several times slower on the flood, leave out the largest scan.
    std::vector<const char*> names = {"hand", "cactus"};
    if (!cgalmesh::SANITIZED) names.insert(names.begin(), "elephant");
    for (const char* name : names) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        // Faces in every other slab across x, and every seventh face, get corners of their own:
        // pieces touching the rest only by position, or not at all.
        float lo = o->Vertices[0].Stok.x, hi = lo;
        for (int v = 0; v < o->nVertices; v++) {
            lo = std::min(lo, o->Vertices[v].Stok.x);
            hi = std::max(hi, o->Vertices[v].Stok.x);
        }
        std::vector<CVector> pos;
        for (int v = 0; v < o->nVertices; v++) pos.push_back(o->Vertices[v].Stok);
        std::vector<int> corners;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& F = o->Faces[j];
            const int slab = (int)((pos[(size_t)F.v0].x - lo) / (hi - lo) * 9);
            for (int v : {F.v0, F.v1, F.v2}) {
                if (slab % 2 == 1 || j % 7 == 0) {
                    corners.push_back((int)pos.size());
                    pos.push_back(pos[(size_t)v]);
                } else {
                    corners.push_back(v);
                }
            }
        }
        CObject3D* t = new CObject3D;
        t->Init((int)pos.size(), o->nFaces);
        for (size_t v = 0; v < pos.size(); v++) t->Vertices[v].Stok = pos[v];
        for (int j = 0; j < o->nFaces; j++) t->Faces[j].Init(corners[(size_t)3 * j], corners[(size_t)3 * j + 1], corners[(size_t)3 * j + 2]);
        cgalmesh::Release(o);
        o = t;
        o->SetFaces();
        o->SetF012();
        EXPECT_GT(TagGroupCloseToCloseObjectTagFull(o), 20) << name;
        std::vector<int> got;
        for (int j = 0; j < o->nFaces; j++) got.push_back(o->Faces[j].tag);
        // The scan as the tool describes it, on a stack: edges first, then every face sharing a
        // vertex index (found through each index's faces, listed once: a walk over every face at
        // each step was most of the test's time).
        std::vector<std::vector<int>> facesAt(pos.size());
        for (int h = 0; h < o->nFaces; h++)
            for (int a : {o->Faces[h].v0, o->Faces[h].v1, o->Faces[h].v2})
                if (facesAt[(size_t)a].empty() || facesAt[(size_t)a].back() != h) facesAt[(size_t)a].push_back(h);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
        int g = 1;
        for (int seed = 0; seed < o->nFaces; seed++) {
            if (o->Faces[seed].tag) continue;
            std::vector<int> st{seed};
            while (!st.empty()) {
                const int f = st.back();
                st.pop_back();
                if (o->Faces[f].tag) continue;
                o->Faces[f].tag = g;
                const CFace& F = o->Faces[f];
                for (int h : {F.f01, F.f12, F.f20})
                    if (h >= 0) st.push_back(h);
                for (int a : {F.v0, F.v1, F.v2})
                    for (int h : facesAt[(size_t)a])
                        if (!o->Faces[h].tag) st.push_back(h);
            }
            g++;
        }
        for (int j = 0; j < o->nFaces; j++) ASSERT_EQ(got[(size_t)j], o->Faces[j].tag) << name << " " << j;
        release(o);
    }
}

// The biped template over two scans scaled into its height: each used vertex ends on a node of
// the table with weights summing to 1, and no weight is NaN.
TEST(SkinWeights, BipedOverScans)
{
    for (const char* name : {"bunny00", "armadillo"}) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        // Into the biped's box: y from -4 (head) to 30 (feet), centred on x = 0, z = 1.
        CVector lo = o->Vertices[0].Stok, hi = lo;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const float k = 34 / (hi.y - lo.y);
        for (int v = 0; v < o->nVertices; v++) {
            CVector& p = o->Vertices[v].Stok;
            p = vmake((p.x - (lo.x + hi.x) / 2) * k, (hi.y - p.y) * k - 4, (p.z - (lo.z + hi.z) / 2) * k + 1);
        }
        o->CalculateNormals(-1);
        CTree tree;
        tree.MakeEmpty();
        tree.Biped();
        std::vector<CNode*> table(17, nullptr);
        for (int id = 0; id < 17; id++) tree.GetNodeById(tree.Root, &table[(size_t)id], id);
        // Seeds: the faces around the basin.
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& F = o->Faces[j];
            const CVector c = vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 1.0f / 3);
            o->Faces[j].tag2 = vdist2(c, table[0]->Pivot) < 9 ? 1 : 0;
        }
        {
            SkinScene s(o, table);
            ASSERT_EQ(CalculateWeightsTree(0), o) << name;
            std::vector<char> used((size_t)o->nVertices, 0);
            for (int j = 0; j < o->nFaces; j++)
                for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2}) used[(size_t)v] = 1;
            int bad = 0;
            for (int v = 0; v < o->nVertices; v++) {
                if (!used[(size_t)v]) continue;
                const CVertex& V = o->Vertices[v];
                const float sum = V.Weights[0] + V.Weights[1] + V.Weights[2] + V.Weights[3];
                if (V.Index[0] >= 17 || V.Index[1] >= 17 || !std::isfinite(sum) || std::fabs(sum - 1) > 1e-4f) bad++;
            }
            EXPECT_EQ(bad, 0) << name;
            shapecheck::checkValid(o, false);
            for (int id = 0; id < 17; id++) Scene.Nodes[0][id] = nullptr;
            Scene.WorldObjects[0] = nullptr;  // released below, not by the scene
            cgalmesh::Release(o);
        }
        for (CNode* nd : table) delete nd;
        delete[] tree.Palette;
        delete[] tree.Reference;
    }
}
