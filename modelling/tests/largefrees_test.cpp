// The freeing of a stopped operation's large arrays on a background thread (mesh/largearrays.h),
// tested with the threaded library whose cancelled clean-ups hand their arrays over, so that the
// thread sanitizer's run covers the freeing thread.
#include "mesh/largearrays.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

// Arrays handed over to be freed behind the caller: the vector is empty at once, its bytes count
// as pending until AwaitLargeFrees returns (which waits for a freeing still under way), small
// ones go at once, several threads may hand over together, and FreeObjectLater keeps an object's
// records for arrays of their size as Free does (the arrays of
// that size that earlier tests of the process left in the pool are taken out first).
TEST(LargeFrees, ArraysFreedBehindTheCaller) {
    AwaitLargeFrees();
    std::vector<int> small(1000, 1);
    FreeLargeLater(small);
    EXPECT_TRUE(small.empty());
    EXPECT_EQ(small.capacity(), 0u);
    EXPECT_EQ(LargeFreesPending(), 0u);

    // A freeing held up until the test lets it go: what is handed over meanwhile waits behind it.
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    FreeLargeArraysLater([released] { released.wait(); }, 1);
    const size_t bytes = (size_t(33) << 20) + 4;
    std::vector<char> big(bytes, 1);
    FreeLargeLater(big);
    EXPECT_TRUE(big.empty());
    EXPECT_EQ(big.capacity(), 0u);
    EXPECT_EQ(LargeFreesPending(), bytes + 1);
    std::thread releaser([&go] { go.set_value(); });
    AwaitLargeFrees();
    releaser.join();
    EXPECT_EQ(LargeFreesPending(), 0u);

    std::vector<std::thread> handing;
    for (int t = 0; t < 3; t++)
        handing.emplace_back([bytes] {
            for (int k = 0; k < 2; k++) {
                std::vector<char> v(bytes, (char)k);
                FreeLargeLater(v);
                EXPECT_TRUE(v.empty());
            }
        });
    for (std::thread& t : handing) t.join();
    AwaitLargeFrees();
    EXPECT_EQ(LargeFreesPending(), 0u);

    const int nv = 320001;
    while (void* left = TakeLargeArray(sizeof(CVertex) * (size_t)nv)) ::operator delete[](left);
    CObject3D* o = new CObject3D;
    ASSERT_TRUE(o->Init(nv, 0));
    CVertex* records = o->Vertices;
    FreeObjectLater(o);
    EXPECT_EQ(o->Vertices, nullptr);
    EXPECT_EQ(o->nVertices, 0);
    delete o;
    AwaitLargeFrees();
    void* kept = TakeLargeArray(sizeof(CVertex) * (size_t)nv);
    EXPECT_EQ(kept, static_cast<void*>(records));
    ::operator delete[](kept);
}
