/*
 * Pins down how the linked containers behave: indexed reads with a cached position, insertion and
 * removal around a current node, ownership of nested elements, duplicate keys and find-or-create
 * lookup. Several tests build a small integer list, change it and compare its links in both
 * directions with a literal sequence. The current node and the cached index are state of the list
 * itself, so the statements of a test build on one another and their order matters.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CList<int> make(std::initializer_list<int> v) {
    CList<int> l;
    for (int x : v) l.Add(x);
    return l;
}

// Follows the raw links rather than GetFirst and GetNext, so the current node stays where the test
// left it; DeleteAndGetNext is checked again right after a call to this.
std::vector<int> values(CList<int>& l) {
    std::vector<int> out;
    for (CElement<int>* e = l.first; e; e = e->next) out.push_back(e->data);
    // The backward links must tell the same story.
    std::vector<int> back;
    for (CElement<int>* e = l.last; e; e = e->prev) back.insert(back.begin(), e->data);
    EXPECT_EQ(out, back);
    EXPECT_EQ((int)out.size(), l.count);
    return out;
}

TEST(ListTest, IndexedRead) {
    CList<int> empty;
    EXPECT_EQ(empty.Get(0), nullptr);
    EXPECT_EQ(empty.cached_index, -1);

    CList<int> l = make({10, 20, 30});
    struct Case {
        int index;
        int value;
    };
    // Indexes outside the list are clamped to its ends: -1 reads 10, while 3 and 100 read 30. The
    // cache nevertheless keeps the index as requested, 100 and not 2.
    const Case cases[] = {{-1, 10}, {0, 10}, {1, 20}, {2, 30}, {3, 30}, {100, 30}};
    for (const Case& c : cases) {
        ASSERT_NE(l.Get(c.index), nullptr);
        EXPECT_EQ(*l.Get(c.index), c.value) << c.index;
    }
    EXPECT_EQ(l.cached_index, 100);
}

TEST(ListTest, CacheIsDroppedByEveryChange) {
    CList<int> l = make({1, 2, 3});
    const std::vector<void (*)(CList<int>&)> changes = {
        [](CList<int>& x) { x.InsertFirst(0); },
        [](CList<int>& x) { x.Add(9); },
        [](CList<int>& x) { x.InsertLast(); },
        [](CList<int>& x) { x.Del(0); },
        [](CList<int>& x) { x.DelEl(x.first); },
        [](CList<int>& x) { x.current = nullptr; x.InsertCurrent(5); },
        [](CList<int>& x) { x.GetFirst(); x.DeleteAndGetNext(); },
    };
    for (auto change : changes) {
        l.Free();
        l.Add(1);
        l.Add(2);
        l.Add(3);
        // Fills the cache after the rebuild, so the -1 expected below can only come from the
        // change under test.
        EXPECT_EQ(*l.Get(1), 2);
        change(l);
        EXPECT_EQ(l.cached_index, -1);
        // The same index walks again and sees the new order.
        EXPECT_EQ(*l.Get(1), values(l)[1]);
    }
}

TEST(ListTest, Del) {
    CList<int> l = make({1, 2, 3});
    // Deletion is not clamped like Get: index 3, just past the end, removes nothing, yet -5
    // removes the first element.
    l.Del(3);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3}));
    l.Del(-5);
    EXPECT_EQ(values(l), (std::vector<int>{2, 3}));
    l.Del(1);
    EXPECT_EQ(values(l), (std::vector<int>{2}));
    l.Del(0);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
    l.Del(0);
    EXPECT_EQ(l.count, 0);
}

TEST(ListTest, DeleteAndGetNext) {
    CList<int> l = make({1, 2, 3});
    EXPECT_EQ(l.DeleteAndGetNext(), nullptr);  // no current node
    EXPECT_EQ(l.count, 3);

    l.GetFirst();
    l.GetNext();
    int* n = l.DeleteAndGetNext();  // middle
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(*n, 3);
    EXPECT_EQ(values(l), (std::vector<int>{1, 3}));

    EXPECT_EQ(l.DeleteAndGetNext(), nullptr);  // last of several
    EXPECT_EQ(l.current, nullptr);
    EXPECT_EQ(values(l), (std::vector<int>{1}));

    l.GetFirst();
    EXPECT_EQ(l.DeleteAndGetNext(), nullptr);  // only node
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);

    // Filtering a list while walking it.
    CList<int> f = make({1, 2, 3, 4, 5, 6});
    // DeleteAndGetNext already steps to the following node, so the loop must not also call
    // GetNext: after deleting 2 the current value is 3, which would be skipped.
    int* v = f.GetFirst();
    while (v) v = (*v % 2 == 0) ? f.DeleteAndGetNext() : f.GetNext();
    EXPECT_EQ(values(f), (std::vector<int>{1, 3, 5}));
}

TEST(ListTest, InsertCurrent) {
    CList<int> l = make({100});
    // With no current node the insertion goes to the front. Each new node then becomes current, so
    // 2 lands behind 1 and 3 behind 2, all ahead of 100.
    l.current = nullptr;
    for (int i = 1; i <= 3; i++) {
        CElement<int>* e = l.InsertCurrent(i);
        EXPECT_EQ(l.current, e);
    }
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 100}));

    l.current = l.last;
    l.InsertCurrent(200);
    EXPECT_EQ(l.last->data, 200);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 100, 200}));

    CList<int> e;
    e.InsertCurrent(7);
    EXPECT_EQ(values(e), (std::vector<int>{7}));
    EXPECT_EQ(e.first, e.last);
}

TEST(ListTest, IterationAndStability) {
    CList<int> l;
    int* a = l.Add(1);
    *l.InsertLast() = 2;
    l.InsertFirst(0);
    l.Add(3);
    EXPECT_EQ(*a, 1);  // stored values do not move
    std::vector<int> seen;
    for (int* v = l.GetFirst(); v; v = l.GetNext()) seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    // Walking off the end clears the position, and a further GetNext stays null instead of
    // starting over.
    EXPECT_EQ(l.current, nullptr);
    EXPECT_EQ(l.GetNext(), nullptr);
}

TEST(ListTest, DeletingTheCurrentNodeLeavesNoDanglingPosition) {
    CList<int> l = make({1, 2, 3});
    l.GetFirst();
    l.GetNext();
    // DelEl, Del and Free must each clear a current node that they destroy; a walk then has to
    // restart with GetFirst.
    l.DelEl(l.current);
    EXPECT_EQ(l.current, nullptr);
    l.GetFirst();
    l.Del(0);
    EXPECT_EQ(l.current, nullptr);
    l.GetFirst();
    l.Free();
    EXPECT_EQ(l.current, nullptr);
    EXPECT_EQ(l.cached_index, -1);
}

// An element that owns a list, as an outline owns its index list.
struct Outline {
    CList<int> points;
    int extra = 0;
};

TEST(ListTest, NestedListsAreOwnedAndCopied) {
    CList<Outline> figures;
    Outline o;
    o.points.Add(1);
    o.points.Add(2);
    figures.Add(o);
    o.points.Add(3);  // the stored copy is independent
    EXPECT_EQ(figures.first->data.points.count, 2);

    // The copy is deep on both levels: adding 9 to the copied outline's points leaves the source
    // at 2 points.
    CList<Outline> copy = figures;
    copy.first->data.points.Add(9);
    EXPECT_EQ(figures.first->data.points.count, 2);
    EXPECT_EQ(copy.first->data.points.count, 3);

    CList<Outline> moved = std::move(copy);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(moved.count, 1);

    figures.GetFirst();
    figures.DeleteAndGetNext();  // frees the outline's own list (checked by ASan)
    EXPECT_EQ(figures.count, 0);

    CList1<std::string> packets;
    packets.Add("a");
    packets.Add("b");
    EXPECT_EQ(*packets.Get(1), "b");
}

TEST(MapTest, AddDelete) {
    CMap<int, std::string> m;
    m.Delete(1);  // empty
    // Add takes only the key and appends at the end, so the value is set through last. A repeated
    // key gets its own node: 1, 2, 1 makes three.
    m.Add(1);
    m.last->data = "one";
    m.Add(2);
    m.last->data = "two";
    m.Add(1);
    m.last->data = "one again";
    EXPECT_EQ(m.count, 3);
    m.Delete(1);  // the first node with the key
    EXPECT_EQ(m.count, 2);
    EXPECT_EQ(m.first->data, "two");
    m.Delete(7);
    EXPECT_EQ(m.count, 2);
    std::vector<std::string> seen;
    for (std::string* v = m.GetFirst(); v; v = m.GetNext()) seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<std::string>{"two", "one again"}));
}

std::vector<long long> keys(CMapSort<long long, int>& m) {
    std::vector<long long> out;
    for (auto* e = m.first; e; e = e->next) out.push_back(e->key);
    EXPECT_EQ((int)out.size(), m.count);
    return out;
}

TEST(MapSortTest, FindOrCreate) {
    CMapSort<long long, int> m;
    m[5] = 50;
    EXPECT_EQ(m.cursor, nullptr);
    m[3] = 30;
    // The expected orders are not ascending: 3 stays behind 5, even though 1 later goes in front
    // of both.
    EXPECT_EQ(keys(m), (std::vector<long long>{5, 3}));
    ASSERT_NE(m.cursor, nullptr);
    EXPECT_EQ(m.cursor->key, 5);

    EXPECT_EQ(m[1], 0);  // new values are zero
    EXPECT_EQ(keys(m), (std::vector<long long>{1, 5, 3}));
    // A bare lookup is enough to insert a missing key.
    m[9];
    EXPECT_EQ(keys(m), (std::vector<long long>{1, 5, 3, 9}));

    int* a = &m[3];
    int* b = &m[3];
    EXPECT_EQ(a, b);
    EXPECT_EQ(*a, 30);
    EXPECT_EQ(m.count, 4);

    CMapSort<long long, int> single;
    single[10] = 1;
    single[10];  // sets the cursor on 10
    single[4];
    EXPECT_EQ(keys(single), (std::vector<long long>{10, 4}));
}

}  // namespace
