// Splat ordering: farthest splat first, stable on equal keys, NaN keys as 0, one splat, objects
// that are not splat lists left alone; the index buffer read back after the main thread applies
// the order; sorts on their own threads while the main thread draws.
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace levels;

namespace {

struct Splats : SceneOnDevice {
    // A splat object: one small triangle per z value given, at x = 0, y = 0, normals along +y.
    int Cloud(const std::vector<float>& depths) {
        CObject3D* o = new CObject3D;
        const int s = (int)depths.size();
        o->Init(3 * s, s);
        for (int i = 0; i < s; i++) {
            for (int k = 0; k < 3; k++) {
                o->Vertices[3 * i + k].Stok = vmake(0.01f * k, 0, depths[i]);
                o->Vertices[3 * i + k].Norm = vmake(0, 1, 0);
            }
            o->Faces[i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        }
        o->SetFaces();
        o->Status = 88;
        const int n = AddAdded(*z, o);
        z->CreateVertexBufferAdded(n);
        return n;
    }
    std::vector<int> Order(int n) {
        CVertexBuffer* vb = z->AddedVB[n];
        return std::vector<int>(vb->SplatOrder, vb->SplatOrder + z->AddedObjects[n]->nFaces);
    }
    void Sort(int n) {
        CMatrix id;
        id.Id();
        z->AddedVB[n]->SortState.store(-1);
        std::thread t([&] { z->SortingGaussianSplats(z->AddedVB[n], n, vmake(0, 0, 0), vmake(0, 0, 1), id); });
        t.join();
    }
};

}  // namespace

TEST_F(Splats, FarthestFirstStableAndAppliedOnTheMainThread) {
    const int n = Cloud({1, 5, 3, 5, 2});
    ASSERT_NE(z->AddedVB[n], nullptr);
    Sort(n);
    EXPECT_EQ(z->AddedSortBusy[n].load(), 0);
    EXPECT_EQ(z->AddedVB[n]->SortState.load(), 1);
    EXPECT_EQ(Order(n), (std::vector<int>{1, 3, 2, 4, 0}));  // equal keys keep their order
    z->UpdateGaussianIndicesAfterSort(z->AddedVB[n], z->AddedObjects[n]);
    EXPECT_EQ(z->AddedVB[n]->SortState.load(), 0);
    CVertexBuffer* vb = z->AddedVB[n];
    // The indices the draw reads: the GL element buffer of a GL-mode buffer, else the client array.
    std::vector<uint32_t> indices((size_t)vb->nIndices);
    if (vb->GLMode) {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, vb->GLElements);
        glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)(indices.size() * 4), indices.data());
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    } else {
        ASSERT_NE(vb->Indices, nullptr);
        std::copy(vb->Indices, vb->Indices + vb->nIndices, indices.begin());
    }
    const int want[5] = {1, 3, 2, 4, 0};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(indices[(size_t)(3 * i + k)], (uint32_t)(3 * want[i] + k));
    // Applying again (state 0) changes nothing; a second sort starts from the last order.
    z->UpdateGaussianIndicesAfterSort(vb, z->AddedObjects[n]);
    Sort(n);
    EXPECT_EQ(Order(n), (std::vector<int>{1, 3, 2, 4, 0}));
}

TEST_F(Splats, OneSplatNaNsAndObjectsThatAreNoSplatList) {
    const int one = Cloud({4});
    Sort(one);
    EXPECT_EQ(Order(one), std::vector<int>{0});
    const float inf = std::numeric_limits<float>::infinity();
    const int nan = Cloud({1, 3, 2});
    z->AddedObjects[nan]->Vertices[0].Norm = vmake(-inf, 0, 0);  // its key: (inf + -inf)^2 = NaN
    z->AddedObjects[nan]->Vertices[0].Stok = vmake(inf, 0, 0);
    Sort(nan);
    EXPECT_EQ(z->AddedSortBusy[nan].load(), 0);
    EXPECT_EQ(Order(nan), (std::vector<int>{1, 2, 0}));
    // Vertex count not three times the face count: left alone, busy back to 0, and the state the
    // caller set (-1) back to idle, so the scene's clean-up does not wait for it forever.
    const int bad = Cloud({1, 2});
    z->AddedObjects[bad]->nFaces = 1;
    CVertexBuffer* vb = z->AddedVB[bad];
    vb->SortState.store(-1);
    CMatrix id;
    id.Id();
    z->SortingGaussianSplats(vb, bad, vmake(0, 0, 0), vmake(0, 0, 1), id);
    EXPECT_EQ(vb->SplatOrder, nullptr);
    EXPECT_EQ(vb->SortState.load(), 0);
    EXPECT_EQ(z->AddedSortBusy[bad].load(), 0);
    z->AddedObjects[bad]->nFaces = 2;
}

// Sorts of two objects on their own threads while the main thread draws the scene's wall.
TEST_F(Splats, SortThreadsBesideDrawing) {
    std::vector<float> a, b;
    for (int i = 0; i < 2000; i++) {
        a.push_back((float)((i * 7919) % 2000));
        b.push_back((float)((i * 104729) % 1999));
    }
    const int na = Cloud(a), nb = Cloud(b);
    CMatrix id;
    id.Id();
    for (int n : {na, nb}) z->AddedVB[n]->SortState.store(-1);
    std::thread ta([&] { z->SortingGaussianSplats(z->AddedVB[na], na, vmake(0, 0, -1), vmake(0, 0, 1), id); });
    std::thread tb([&] { z->SortingGaussianSplats(z->AddedVB[nb], nb, vmake(0, 0, -1), vmake(0, 0, 1), id); });
    CObject3D* wall = Solid(vmake(-1, -1, 4), vmake(1, 1, 6), 1);
    CVertexBuffer* wvb = Render.CreateMultiGroupFrom(wall, 0x20008d);
    for (int frame = 0; frame < 20; frame++) {
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetVertexBuffer(wvb);
        Render.SetEffect(nullptr);
        Render.DrawVertexBuffer();
    }
    ta.join();
    tb.join();
    for (int n : {na, nb}) {
        const std::vector<int> order = Order(n);
        const CObject3D* o = z->AddedObjects[n];
        for (size_t i = 1; i < order.size(); i++)
            EXPECT_GE(o->Vertices[3 * order[i - 1]].Stok.z, o->Vertices[3 * order[i]].Stok.z);
        z->UpdateGaussianIndicesAfterSort(z->AddedVB[n], z->AddedObjects[n]);
    }
    FreeVB(wvb);
    wall->Free();
    delete wall;
}

// The merge sort against std::stable_sort of the same keys (NaN read as 0), over whole arrays and
// inner ranges: random keys, few distinct keys (long runs of equal ones), rising, falling, NaNs,
// and sizes on both sides of the short ranges it sorts by insertion. Entries outside the range
// stay where they are.
TEST(SplatSort, SameOrderAsAStableSort) {
    struct Case {
        const char* what;
        int size, first, last;
        float (*key)(std::mt19937&, int);
    } cases[] = {
        {"random", 100000, 0, 99999, [](std::mt19937& r, int) { return (float)(r() % 1000000) * 0.001f; }},
        {"four values", 5000, 0, 4999, [](std::mt19937& r, int) { return (float)(r() % 4); }},
        {"rising", 3001, 0, 3000, [](std::mt19937&, int i) { return (float)i; }},
        {"falling", 3001, 0, 3000, [](std::mt19937&, int i) { return (float)-i; }},
        {"NaNs", 2000, 0, 1999,
         [](std::mt19937& r, int) { return r() % 5 == 0 ? std::numeric_limits<float>::quiet_NaN() : (float)(r() % 7) - 3; }},
        {"inner range", 1000, 13, 870, [](std::mt19937& r, int) { return (float)(r() % 50); }},
        {"short", 17, 0, 16, [](std::mt19937& r, int) { return (float)(r() % 3); }},
        {"two", 2, 0, 1, [](std::mt19937&, int i) { return (float)i; }},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        std::vector<sort_value> v((size_t)c.size);
        for (int i = 0; i < c.size; i++) v[(size_t)i] = {c.key(rng, i), i};
        std::vector<sort_value> want = v;
        for (int i = c.first; i <= c.last; i++)
            if (std::isnan(want[(size_t)i].key)) want[(size_t)i].key = 0;
        std::stable_sort(want.begin() + c.first, want.begin() + c.last + 1,
                         [](const sort_value& a, const sort_value& b) { return a.key > b.key; });
        std::unique_ptr<ZOR> z{new ZOR};
        std::vector<sort_value> left((size_t)c.size), right((size_t)c.size);
        z->SplatMergeLeft[3] = left.data();
        z->SplatMergeRight[3] = right.data();
        z->MergeSort(3, v.data(), c.first, c.last);
        z->SplatMergeLeft[3] = z->SplatMergeRight[3] = nullptr;
        int wrong = 0;
        for (int i = 0; i < c.size; i++)
            if (v[(size_t)i].index != want[(size_t)i].index || !(v[(size_t)i].key == want[(size_t)i].key)) wrong++;
        EXPECT_EQ(wrong, 0) << c.what;
    }
}
