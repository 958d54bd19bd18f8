// Skeleton operations of the FBX conversion and the compile of key lists into bone keys.
#include "io/fbxskeleton.h"

#include "animation/bones/tree.h"
#include "io/basic3d.h"
#include "io/fbxbinary.h"
#include "io/fbxtext.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// One vertex with the given bone numbers and weights.
struct Influence {
    std::array<int, 4> bones;
    std::array<float, 4> weights;
};

std::unique_ptr<CObject3D> OneVertex(const Influence& in) {
    auto o = std::make_unique<CObject3D>();
    o->Vertices = new CVertex[1]();
    o->nVertices = 1;
    for (int s = 0; s < 4; s++) {
        o->Vertices[0].Bones[s] = (unsigned short)in.bones[s];
        o->Vertices[0].Weights[s] = in.weights[s];
    }
    return o;
}

void ExpectInfluence(const CVertex& v, const Influence& want) {
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(v.Bones[s], (unsigned short)want.bones[s]) << "slot " << s;
        EXPECT_NEAR(v.Weights[s], want.weights[s], 1e-6) << "slot " << s;
    }
}

}  // namespace

TEST(FbxSkeleton, ReplaceIndex) {
    const struct {
        Influence in;
        int from, to;
        Influence out;
    } cases[] = {
        {{{5, 8, 0, 0}, {0.6f, 0.4f, 0, 0}}, 8, 5, {{5, 0, 0, 0}, {1.0f, 0, 0, 0}}},
        {{{5, 8, 0, 0}, {0.6f, 0.4f, 0, 0}}, 8, 6, {{5, 6, 0, 0}, {0.6f, 0.4f, 0, 0}}},
        {{{5, 3, 0, 0}, {0.6f, 0.4f, 0, 0}}, 8, 6, {{5, 3, 0, 0}, {0.6f, 0.4f, 0, 0}}},  // no bone 8
    };
    for (const auto& c : cases) {
        auto o = OneVertex(c.in);
        ReplaceIndex(o.get(), c.from, c.to);
        ExpectInfluence(o->Vertices[0], c.out);
        o->Free();
    }
}

// Two strongest influences, renumbered by the store models' node numbers (limb 7 -> node 4,
// limb 9 -> node 5), their weights summed to 1 (the raw strongest against the rest of 1 threw
// vertices of five influences, or of weights summing over 1, far off).
// Up to four influences, strongest first, as shares of their sum (a vertex kept its two strongest
// alone, and lost a bone of a fifth of its weight).
TEST(FbxSkeleton, ReaffectNodesKeepsEveryInfluence) {
    FBXBinary& store = FBX;
    store.Reset();
    for (const auto& ln : {std::array<int, 2>{7, 4}, std::array<int, 2>{9, 5}}) {
        FBXModel m;
        m.limb = ln[0];
        m.nodeNumber = ln[1];
        store.models.push_back(m);
    }
    const struct {
        Influence in;
        Influence out;
        bool unbound;
    } cases[] = {
        {{{3, 7, 9, 0}, {0.2f, 0.5f, 0.3f, 0}}, {{4, 5, 3, 0}, {0.5f, 0.3f, 0.2f, 0}}, false},
        {{{7, 9, 3, 0}, {0.9f, 0.3f, 0.2f, 0}}, {{4, 5, 3, 0}, {0.9f / 1.4f, 0.3f / 1.4f, 0.2f / 1.4f, 0}}, false},
        {{{9, 7, 0, 0}, {0.2f, 0.6f, 0, 0}}, {{4, 5, 0, 0}, {0.75f, 0.25f, 0, 0}}, false},
        {{{9, 0, 0, 0}, {0.8f, 0, 0, 0}}, {{5, 5, 0, 0}, {1, 0, 0, 0}}, false},
        {{{3, 7, 9, 0}, {0, 0, 0, 0}}, {{0xFFFF, 0xFFFF, 0, 0}, {0, 1, 0, 0}}, false},
        {{{2000, 0, 0, 0}, {1, 0, 0, 0}}, {{2000, 2000, 0, 0}, {1, 0, 0, 0}}, true},
    };
    for (const auto& c : cases) {
        auto o = OneVertex(c.in);
        EXPECT_EQ(FBXUnboundInfluences(o.get(), &store), c.unbound);
        EXPECT_EQ(ReaffectNodes(o.get(), &store), c.unbound);
        ExpectInfluence(o->Vertices[0], c.out);
        EXPECT_EQ(o->Vertices[0].tag2, c.unbound ? 1 : 0);
        o->Free();
    }
    store.Reset();
}

TEST(FbxSkeleton, PivotsDownAChainAndLeafPositions) {
    BASIC3D_Limb a, b, c;
    for (BASIC3D_Limb* l : {&a, &b, &c}) l->matrices[3].Translation(1, 0, 0);
    a.AddChild(&b);
    b.parent = &a;
    b.AddChild(&c);
    c.parent = &b;
    CMatrix I;
    I.Id();
    recPivots(&a, I);
    EXPECT_FLOAT_EQ(a.pivot.x, 1);
    EXPECT_FLOAT_EQ(b.pivot.x, 2);
    EXPECT_FLOAT_EQ(c.pivot.x, 3);
    recPivotsDepth(&a, 0);
    EXPECT_EQ(c.depth, 2);
    // A cycle ends the walk instead of recursing without end.
    c.AddChild(&a);
    recPivots(&a, I);
    recLimbPos(0, &a);
    SUCCEED();
}

// Two coincident limbs, one a weighted leaf: the first becomes an inactive, merged child of the
// second without translation keys.
TEST(FbxSkeleton, CoincidentLimbsMerge) {
    BASIC3D model;
    BASIC3D_Mesh mesh;
    BASIC3D_Limb* q = model.limbs.InsertLast();
    BASIC3D_Limb* p = model.limbs.InsertLast();
    q->matrices[1].Translation(1, 2, 3);
    p->matrices[1].Translation(1.0005f, 2, 3);
    q->clusterSize = 4;
    q->channels[0][0].Add(ANM{0, 1});
    mesh.limbRefs.Add(q);
    mesh.limbRefs.Add(p);
    int i = -1, j = -1;
    EXPECT_EQ(reaffectnodes(&model, &mesh), 0);
    EXPECT_EQ(q->parent, p);
    EXPECT_EQ(p->childCount, 1);
    EXPECT_FALSE(q->active);
    EXPECT_TRUE(q->merged);
    EXPECT_EQ(q->channels[0][0].count, 0);
    EXPECT_FALSE(SearchDouble(&mesh, &i, &j));  // both are no longer searchable
    mesh.limbRefs.Free();
}

// A root and one child 2 units away: one box 2 long and 0.4 wide, bound to the root; a child
// closer than 0.1 gives none.
TEST(FbxSkeleton, GeneratePuppet) {
    CTree tree;
    tree.MakeEmpty();
    CNode* root = new CNode(nullptr, 0);
    CNode* child = new CNode(root, 1);
    CNode* near = new CNode(root, 2);
    root->Add(child);
    root->Add(near);
    child->SetPivot(0, 2, 0);
    near->SetPivot(0.05f, 0, 0);
    tree.Root = root;
    CObject3D* o = GeneratePuppet(&tree, 0.05f);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nFaces, 12);
    CVector lo = o->Vertices[0].Stok, hi = lo;
    for (int k = 0; k < o->nVertices; k++) {
        const CVector& v = o->Vertices[k].Stok;
        lo.Init(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
        hi.Init(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        EXPECT_EQ(o->Vertices[k].Bones[0], 0);
        EXPECT_FLOAT_EQ(o->Vertices[k].Weights[0], 1);
    }
    EXPECT_NEAR(hi.y - lo.y, 2, 1e-4);
    EXPECT_NEAR(hi.x - lo.x, 0.4, 1e-4);
    EXPECT_NEAR(hi.z - lo.z, 0.4, 1e-4);
    EXPECT_NEAR((hi.y + lo.y) / 2, 1, 1e-4);
    o->Free();
    delete o;
    tree.Free();
    EXPECT_EQ(GeneratePuppet(&tree, 0.05f), nullptr);
}

TEST(FbxSkeleton, NodeListStopsAt256) {
    std::vector<std::unique_ptr<CNode>> chain;
    for (int i = 0; i < 300; i++) {
        chain.push_back(std::make_unique<CNode>(i ? chain.back().get() : nullptr, i));
        if (i) chain[(size_t)i - 1]->Add(chain.back().get());
    }
    nb_FBX_array_nodes = 0;
    FBXListRecursNodes(chain[0].get());
    EXPECT_EQ(nb_FBX_array_nodes, 256);  // the walk also stops 512 levels down
    EXPECT_EQ(FBXListNodes(17), 17);
    EXPECT_EQ(FBXListNodes(299), -1);
    nb_FBX_array_nodes = 0;
}

// The compile: 24 samples per take into the node the limb's cluster names.
TEST(FbxCompile, SamplesOfATake) {
    BASIC3D model;
    model.takeEnd[0] = 100;
    model.takeCount = 3;
    BASIC3D_Mesh mesh;
    BASIC3D_Limb* limb = model.limbs.InsertLast();
    limb->active = true;
    limb->clusterIndex = 0;
    limb->channels[0][0].Add(ANM{0, 0});
    limb->channels[0][0].Add(ANM{100, 10});
    limb->channels[5][0].Add(ANM{0, 90});  // one RZ key of 90 degrees
    mesh.limbRefs.Add(limb);
    auto node = std::make_unique<CNode>(nullptr, 0);
    CNode* nodes[1] = {node.get()};
    EXPECT_EQ(FBXCompileANMMesh(&model, &mesh, 0, nodes, 10), 24);
    for (int i = 0; i < 24; i++) {
        // Translation keys: 10 i / 23 along x, negated (identity rest pose).
        EXPECT_NEAR(node->KeyTranslation[10 + i].x, -10.0f * i / 23, 1e-3) << i;
        // A 90 degree turn about the third axis of TransformLink (z).
        const CQuaternion& q = node->KeyQuaternion[10 + i];
        EXPECT_NEAR(q.w, std::cos(M_PI / 4), 1e-5);
        EXPECT_NEAR(q.z, std::sin(M_PI / 4), 1e-5);
    }
    EXPECT_EQ(FBXCompileANMMesh(&model, &mesh, 0, nodes, 1001), 0);  // past the key slots
    EXPECT_EQ(FBXCompileANM(&model, &mesh, nodes), 72);
    // A limb no cluster links is skipped.
    limb->clusterIndex = -1;
    EXPECT_EQ(FBXCompileANMMesh(&model, &mesh, 0, nodes, 0), 24);
    mesh.limbRefs.Free();
}

TEST(FbxCompile, KeyListsMoveAndAnswer) {
    CList<ANM> a, b;
    std::vector<ANM> keys = {{0, 1}, {10, 3}};
    FBXCopyANMList(&a, &keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(a.count, 2);
    EXPECT_FLOAT_EQ(valueInterpolateScaleKeys(&a, 5, 1, 0), 2);
    EXPECT_FLOAT_EQ(valueInterpolateScaleKeys(&a, -1, 1, 0), 1);
    EXPECT_FLOAT_EQ(valueInterpolateScaleKeys(&a, 50, 1, 0), 3);
    EXPECT_FLOAT_EQ(valueNoInterpolateScaleKeys(&a, 1, 0), 3);
    EXPECT_FLOAT_EQ(valueNoInterpolateScaleKeys(&a, 9, 0), 3);
    FBXCopyANMList(&b, &a);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(b.count, 2);
    FBXCopyANMList(&b, &a);  // from an empty source
    EXPECT_EQ(b.count, 0);
    EXPECT_FLOAT_EQ(valueInterpolateScaleKeys(&b, 1, 1, 7), 7);
}
