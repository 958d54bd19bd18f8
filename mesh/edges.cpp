/*
 * Stores mesh edges as pairs of vertex indices and tells which are new, repeated or met from both
 * sides. Apart from the plain appends, an add first searches the table, then appends a record,
 * marks or skips it, or, in the directed tables, moves the open partner to the closed array. Init
 * has to run before the first add. Adds may reallocate the arrays and removals shift or swap
 * records, so pointers and indices kept by a caller last only until the next such call. EdgeList2
 * finds records through a hash; the other tables scan linearly.
 */
#include "mesh/edges.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

void memcopy(void* dst, const void* src, int bytes) {
    if (bytes < 4) return;
    uint32_t* d = static_cast<uint32_t*>(dst);
    const uint32_t* s = static_cast<const uint32_t*>(src);
    int n = bytes / 4;
    for (int i = 0; i < n; i++) d[i] = s[i];
}

// Makes room for one more record at index `count` of an array of capacity *cap. Callers size
// the tables for the edges they add; one that adds more gets a larger array instead of a write
// past the end. The record at `count` may already hold user data (written before an add), so
// the whole old capacity is kept.
template <class T>
static void reserve_one(T*& list, int count, int& cap) {
    // A missing array grows too, even when cap says there is room. Capacity goes to 16 and then
    // doubles, as 5, 16, 32, and running out of memory ends the program, so callers need no check.
    if (count < cap && list) return;
    int ncap = cap < 16 ? 16 : cap * 2;
    T* n = static_cast<T*>(std::realloc(list, sizeof(T) * (size_t)ncap));
    if (!n) {
        std::fprintf(stderr, "edge table: out of memory growing to %d records\n", ncap);
        std::abort();
    }
    list = n;
    cap = ncap;
}

// The directed tables give their open and closed arrays one capacity: grow both together.
template <class T>
static void grow_both(T*& open, T*& closed, int& cap) {
    // One capacity stands for both arrays, so a full closed array enlarges the open one too, and
    // either may move.
    int ncap = cap < 16 ? 16 : cap * 2;
    T* o = static_cast<T*>(std::realloc(open, sizeof(T) * (size_t)ncap));
    if (o) open = o;
    T* c = o ? static_cast<T*>(std::realloc(closed, sizeof(T) * (size_t)ncap)) : nullptr;
    if (!o || !c) {
        std::fprintf(stderr, "edge table: out of memory growing to %d records\n", ncap);
        std::abort();
    }
    closed = c;
    cap = ncap;
}

template <class T>
static T* alloc_records(int n) {
    // One record at least, so an Init(0) table still has an array to grow from.
    return static_cast<T*>(std::malloc(sizeof(T) * (size_t)(n > 0 ? n : 1)));
}

// ---------------------------------------------------------------- EdgeList

EdgeList::~EdgeList() { Free(); }

void EdgeList::Init(int n) {
    List = alloc_records<EDGE>(n);
    nList = 0;
    nMax = n > 0 ? n : 0;
}

void EdgeList::Free() {
    std::free(List);
    List = nullptr;
}

static inline bool same_undirected(const EDGE& e, int a, int b) {
    return (e.a == a && e.b == b) || (e.a == b && e.b == a);
}

// The sum is the same in both orders and wraps instead of overflowing as signed. Equal keys do not
// prove equal edges, as 1-4 and 2-3 both give 5, so the ends are still compared.
static inline int edge_key(int a, int b) {
    return (int)((uint32_t)a + (uint32_t)b);
}

int EdgeList::WitchEdge(int a, int b) { return WitchEdge2(0, a, b); }

int EdgeList::WitchEdge2(int from, int a, int b) {
    int key = edge_key(a, b);
    for (int i = from < 0 ? 0 : from; i < nList; i++)
        if (List[i].key == key && same_undirected(List[i], a, b)) return i;
    return -1;
}

int EdgeList::WitchEdgeStrict(int a, int b) {
    for (int i = 0; i < nList; i++)
        if (List[i].a == a && List[i].b == b) return i;
    return -1;
}

int EdgeList::Next(int v) {
    for (int i = 0; i < nList; i++)
        if (List[i].mark == 0 && List[i].a == v) return i;
    return -1;
}

int EdgeList::append(int a, int b) {
    reserve_one(List, nList, nMax);
    EDGE& e = List[nList];
    e.a = a;
    e.b = b;
    e.mark = 0;
    e.key = edge_key(a, b);
    return nList++;
}

void EdgeList::AddEdge(int a, int b) {
    if (WitchEdge(a, b) < 0) append(a, b);
}

// A new edge returns its index, a known one -(index + 1): record 0 gives -1 and record 3 gives -4,
// so the sign alone tells the two apart.
int EdgeList::iAddEdge(int a, int b) {
    int i = WitchEdge(a, b);
    if (i >= 0) return -(i + 1);
    return append(a, b);
}

// After the triangles 0 1 2 and 0 2 3, edge 2-0 has mark 1 and the four outer edges keep mark 0,
// which are the ones Next returns.
void EdgeList::AddEdge_(int a, int b) {
    int i = WitchEdge(a, b);
    if (i >= 0) List[i].mark = 1;
    else append(a, b);
}

int EdgeList::AddEdgeR(int a, int b) { return append(a, b); }

void EdgeList::AddEdge2(int a, int b) { append(a, b); }

void EdgeList::Del(int i) {
    if (i < 0 || i >= nList) return;
    std::memmove(&List[i], &List[i + 1], sizeof(EDGE) * (size_t)(nList - i - 1));
    nList--;
}

// Removes one repeated edge per call, both records together; of three copies one remains. Del(k)
// comes first because k is above i, so i still names the right record.
void EdgeList::DelDoubleEdges() {
    for (int i = 0; i < nList; i++)
        for (int k = i + 1; k < nList; k++)
            if (same_undirected(List[k], List[i].a, List[i].b)) {
                Del(k);
                Del(i);
                return;
            }
}

// ---------------------------------------------------------------- EdgeList2

static inline uint32_t edge2_key(uint32_t a, uint32_t b) {
    uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
    return (lo << 16) + hi;
}

// The packed key is exact while both ends fit in 16 bits; past that two edges can share a key
// (0-70000 and 1-4464), so the ends decide: a record matches a query when their ends are the
// same pair in either order, and that pair (low end, high end) is the hash key.
struct EdgeList2Index {
    std::unordered_map<uint64_t, int> first;
    static uint64_t pair(uint32_t a, uint32_t b) {
        return a < b ? ((uint64_t)a << 32) | b : ((uint64_t)b << 32) | a;
    }
};

void EdgeList2::Init(int n) {
    List = alloc_records<EDGE2>(n);
    nList = 0;
    nMax = n > 0 ? n : 0;
    Index = new EdgeList2Index;
    Index->first.reserve((size_t)nMax);
}

int EdgeList2::WitchEdge(int a, int b) {
    auto it = Index->first.find(EdgeList2Index::pair((uint32_t)a, (uint32_t)b));
    return it == Index->first.end() ? -1 : it->second;
}

void EdgeList2::AddEdge(int a, int b) {
    // emplace stores nList, the index the record is about to get, and leaves an earlier entry
    // alone. Records must not be moved or have their ends changed afterwards, or the hash would
    // point at the wrong edge.
    if (!Index->first.emplace(EdgeList2Index::pair((uint32_t)a, (uint32_t)b), nList).second) return;
    reserve_one(List, nList, nMax);
    EDGE2& e = List[nList++];
    e.a = (uint32_t)a;
    e.b = (uint32_t)b;
    e.key = edge2_key((uint32_t)a, (uint32_t)b);
}

void EdgeList2::Free() {
    std::free(List);
    delete Index;
    Index = nullptr;
}

// Linear searches shared by the directed tables: the record going a -> b, or either way.
template <class T>
static int find_directed(const T* list, int n, int a, int b) {
    for (int i = 0; i < n; i++)
        if (list[i].a == a && list[i].b == b) return i;
    return -1;
}

template <class T>
static int find_either(const T* list, int n, int a, int b) {
    for (int i = 0; i < n; i++)
        if ((list[i].a == a && list[i].b == b) || (list[i].a == b && list[i].b == a)) return i;
    return -1;
}

// ---------------------------------------------------------------- EdgeListD

void EdgeListD::Init(int n) {
    List = alloc_records<EDGED>(n);
    ListD = alloc_records<EDGED>(n);
    nList = 0;
    nListD = 0;
    nMax = n > 0 ? n : 0;
}

void EdgeListD::Free() {
    std::free(List);
    std::free(ListD);
    List = nullptr;
    ListD = nullptr;
    nList = 0;
    nListD = 0;
}

// The ends are swapped: QuelEdge(1, 2) looks for an open 2->1, the record that an edge 1->2 would
// close. QuelEdge0 looks in the given direction.
int EdgeListD::QuelEdge(int a, int b) { return find_directed(List, nList, b, a); }

int EdgeListD::QuelEdge0(int a, int b) { return find_directed(List, nList, a, b); }

int EdgeListD::QuelEdge2(int a, int b) { return find_either(List, nList, a, b); }

int EdgeListD::QuelEdgeD(int a, int b) { return find_either(ListD, nListD, a, b); }

int EdgeListD::QuelEdgeD2(int a, int b) { return find_directed(ListD, nListD, a, b); }

int EdgeListD::nbEdge(int a, int b) {
    int n = 0;
    for (int i = 0; i < nList; i++)
        if ((List[i].a == a && List[i].b == b) || (List[i].a == b && List[i].b == a)) n++;
    return n;
}

int EdgeListD::nbEdgeD(int a, int b) {
    int n = 0;
    for (int i = 0; i < nListD; i++)
        if ((ListD[i].a == a && ListD[i].b == b) || (ListD[i].a == b && ListD[i].b == a)) n++;
    return n;
}

int EdgeListD::Next(int v) {
    for (int i = 0; i < nList; i++)
        if (List[i].mark == 0 && List[i].a == v) return i;
    return -1;
}

int EdgeListD::Nextz(int v) {
    for (int i = 0; i < nList; i++)
        if (List[i].a == v) return i;
    return -1;
}

// Walks a chain: the record found is marked as used and its other end returned, not its index.
// With 0->1, 1->2 and 2->0 open, starting at 0 and feeding each answer back gives 1, 2, 0 and then
// -1.
int EdgeListD::Next2(int v) {
    for (int i = 0; i < nList; i++) {
        EDGED& e = List[i];
        if (e.mark != 0) continue;
        if (e.a == v) { e.mark = 1; return e.b; }
        if (e.b == v) { e.mark = 1; return e.a; }
    }
    return -1;
}

// Ends match by class, so the walk can pass between vertices that share one, such as 1 and 7 when
// cls[1] == cls[7]. The result is a vertex index, not a class, and cls must cover each index in
// the open list.
int EdgeListD::Next2(int v, const int* cls) {
    int c = cls[v];
    for (int i = 0; i < nList; i++) {
        EDGED& e = List[i];
        if (e.mark != 0) continue;
        if (cls[e.a] == c) { e.mark = 1; return e.b; }
        if (cls[e.b] == c) { e.mark = 1; return e.a; }
    }
    return -1;
}

void EdgeListD::appendOpen(int a, int b, int mark) {
    if (nList >= nMax) grow_both(List, ListD, nMax);
    EDGED& e = List[nList++];
    e.a = a;
    e.b = b;
    e.mark = mark;
}

void EdgeListD::close(int i, bool swap) {
    if (nListD >= nMax) grow_both(List, ListD, nMax);
    ListD[nListD++] = List[i];
    // Closing index 1 of A B C D leaves A D C with swap and A C D without. The swap moves a single
    // record but changes which one later searches meet first.
    if (swap) {
        if (i != nList - 1) List[i] = List[nList - 1];
    } else {
        std::memmove(&List[i], &List[i + 1], sizeof(EDGED) * (size_t)(nList - i - 1));
    }
    nList--;
}

// The result is the number of open edges, not an index. Faces 0 1 2 and 0 2 3 leave 4 open and 1
// closed, as 0->2 closes 2->0; a third use of that edge opens it again.
int EdgeListD::AddEdge(int a, int b) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i, false);
    else appendOpen(a, b, 0);
    return nList;
}

void EdgeListD::AddEdge22(int a, int b) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i, true);
    else appendOpen(a, b, 0);
}

// Once an edge is closed, further uses are ignored: 1->2, 2->1, 1->2 ends with nothing open, where
// AddEdge would leave one.
void EdgeListD::AddEdgeD(int a, int b) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i, false);
    else if (QuelEdgeD(a, b) < 0) appendOpen(a, b, 0);
}

void EdgeListD::AddEdgeD2(int a, int b) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i, true);
    else if (QuelEdgeD(a, b) < 0) appendOpen(a, b, 0);
}

// Nothing is closed here: an edge whose reverse is open is dropped, while a repeat in the same
// direction is stored again.
void EdgeListD::AddEdge2(int a, int b) {
    if (QuelEdge(a, b) < 0) appendOpen(a, b, 0);
}

void EdgeListD::AddEdge3(int a, int b) {
    if (QuelEdge2(a, b) < 0) appendOpen(a, b, 0);
}

void EdgeListD::AddEdge0(int a, int b, int m) { appendOpen(a, b, m); }

int EdgeListD::Elimine(int i) {
    if (nList <= 0) return 0;
    if (i < 0 || i >= nList) return nList;
    close(i, false);
    return nList;
}

void EdgeListD::Elimine2(int i) {
    if (nList <= 0 || i < 0 || i >= nList) return;
    close(i, true);
}

// ---------------------------------------------------------------- _EdgeListD

void _EdgeListD::Init(int n) {
    List = alloc_records<_EDGED>(n);
    ListD = alloc_records<_EDGED>(n);
    nList = 0;
    nListD = 0;
    nMax = n > 0 ? n : 0;
}

void _EdgeListD::Free() {
    std::free(List);
    std::free(ListD);
    List = nullptr;
    ListD = nullptr;
    nList = 0;
    nListD = 0;
}

int _EdgeListD::QuelEdge(int a, int b) { return find_directed(List, nList, b, a); }

int _EdgeListD::QuelEdge0(int a, int b) { return find_directed(List, nList, a, b); }

int _EdgeListD::QuelEdge2(int a, int b) { return find_either(List, nList, a, b); }

int _EdgeListD::QuelEdgeD(int a, int b) { return find_either(ListD, nListD, a, b); }

int _EdgeListD::Next(int v) {
    for (int i = 0; i < nList; i++)
        if (List[i].mark == 0 && List[i].a == v) return i;
    return -1;
}

int _EdgeListD::Next2(int v) {
    for (int i = 0; i < nList; i++) {
        _EDGED& e = List[i];
        if (e.mark != 0) continue;
        if (e.a == v) { e.mark = 1; return e.b; }
        if (e.b == v) { e.mark = 1; return e.a; }
    }
    return -1;
}

int _EdgeListD::Next2(int v, const int* cls) {
    int c = cls[v];
    for (int i = 0; i < nList; i++) {
        _EDGED& e = List[i];
        if (e.mark != 0) continue;
        if (cls[e.a] == c) { e.mark = 1; return e.b; }
        if (cls[e.b] == c) { e.mark = 1; return e.a; }
    }
    return -1;
}

void _EdgeListD::appendOpen(int a, int b, int mark, bool setNt, int nt) {
    if (nList >= nMax) grow_both(List, ListD, nMax);
    _EDGED& e = List[nList++];
    e.a = a;
    e.b = b;
    e.mark = mark;
    // Without setNt the field keeps whatever the memory held, so nt has a meaning only for records
    // added by AddEdgeNT.
    if (setNt) e.nt = nt;
}

void _EdgeListD::close(int i) {
    if (nListD >= nMax) grow_both(List, ListD, nMax);
    ListD[nListD++] = List[i];
    std::memmove(&List[i], &List[i + 1], sizeof(_EDGED) * (size_t)(nList - i - 1));
    nList--;
}

int _EdgeListD::AddEdge(int a, int b) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i);
    else appendOpen(a, b, 0, false, 0);
    return nList;
}

// A closing edge's nt is not stored: 1->2 with 5 followed by 2->1 with 8 gives a closed record
// holding 5.
int _EdgeListD::AddEdgeNT(int a, int b, int nt) {
    int i = QuelEdge(a, b);
    if (i >= 0) close(i);
    else appendOpen(a, b, 0, true, nt);
    return nList;
}

void _EdgeListD::AddEdge2(int a, int b) {
    if (QuelEdge(a, b) < 0) appendOpen(a, b, 0, false, 0);
}

void _EdgeListD::AddEdge3(int a, int b) {
    if (QuelEdge2(a, b) < 0) appendOpen(a, b, 0, false, 0);
}

void _EdgeListD::AddEdge0(int a, int b, int m) { appendOpen(a, b, m, false, 0); }

// An index out of range changes nothing and returns the current open count; a valid one returns
// the count after the move.
int _EdgeListD::Elimine(int i) {
    if (nList <= 0) return 0;
    if (i < 0 || i >= nList) return nList;
    close(i);
    return nList;
}
