#include "image/textureatlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// The packer's two caller errors stop the program, as an assertion would in every build.
[[noreturn]] void packerMisuse(const char* what, int index, int count)
{
    fprintf(stderr, "TexturePacker: %s (index %d, count %d)\n", what, index, count);
    abort();
}

int roundUp128(int v)
{
    if (v <= 0)
        return 0;
    return (v + 127) / 128 * 128;
}

// A side of a free rectangle as a hash key: two coordinates along it and its position across.
struct SideKey
{
    int32_t a, b, c;
    bool operator==(const SideKey& o) const { return a == o.a && b == o.b && c == o.c; }
};

struct SideKeyHash
{
    size_t operator()(const SideKey& k) const
    {
        uint64_t h = (uint32_t)k.a;
        h = h * 0x9E3779B97F4A7C15ull ^ (uint32_t)k.b;
        h = h * 0x9E3779B97F4A7C15ull ^ (uint32_t)k.c;
        return (size_t)(h ^ h >> 29);
    }
};

enum MergeKind { NO_MERGE, ABOVE, BELOW, LEFT, RIGHT };

// How f would absorb c, tested in the order of the pairwise walk.
MergeKind mergeKind(const MyTexturePacker::FreeRect* f, const MyTexturePacker::FreeRect* c)
{
    if (f->x == c->x && f->width == c->width) {
        if (c->y + c->height == f->y)
            return ABOVE;
        if (f->y + f->height == c->y)
            return BELOW;
    } else if (f->y == c->y && f->height == c->height) {
        if (c->x + c->width == f->x)
            return LEFT;
        if (f->x + f->width == c->x)
            return RIGHT;
    }
    return NO_MERGE;
}

} // namespace

// The searches over the free rectangles, kept in step with the list:
// - a treap ordered by (y, x, newest first) whose nodes know the largest short and long side
//   below them, for the first rectangle in that order that holds a texture;
// - the rectangles by exact size, for a rectangle the texture fills;
// - the rectangles by each of their four sides, for the neighbours a rectangle can absorb.
struct MyTexturePacker::FreeIndex
{
    struct Node
    {
        FreeRect* rect;
        uint32_t priority;
        Node* left;
        Node* right;
        int32_t maxShort;
        int32_t maxLong;
    };
    Node* root = nullptr;
    std::mt19937 rng{0x5EED};
    std::set<std::tuple<int32_t, int32_t, int64_t, FreeRect*>> bySize;  // width, height, -serial
    std::unordered_multimap<SideKey, FreeRect*, SideKeyHash> tops, bottoms, lefts, rights;
    std::vector<FreeRect*> dirty;

    ~FreeIndex() { destroy(root); }

    static void destroy(Node* t)
    {
        // Explicit stack: the treap's depth is random.
        std::vector<Node*> stack;
        if (t)
            stack.push_back(t);
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (n->left)
                stack.push_back(n->left);
            if (n->right)
                stack.push_back(n->right);
            delete n;
        }
    }

    static bool before(const FreeRect* a, const FreeRect* b)
    {
        if (a->y != b->y)
            return a->y < b->y;
        if (a->x != b->x)
            return a->x < b->x;
        return a->serial > b->serial;
    }

    static void pull(Node* n)
    {
        const FreeRect* r = n->rect;
        n->maxShort = std::min(r->width, r->height);
        n->maxLong = std::max(r->width, r->height);
        for (const Node* c : {n->left, n->right})
            if (c) {
                n->maxShort = std::max(n->maxShort, c->maxShort);
                n->maxLong = std::max(n->maxLong, c->maxLong);
            }
    }

    // l takes the nodes ordered before k (and k itself when inclusive), r the rest.
    static void split(Node* t, const FreeRect* k, bool inclusive, Node*& l, Node*& r)
    {
        if (!t) {
            l = r = nullptr;
            return;
        }
        if (before(t->rect, k) || (inclusive && t->rect == k)) {
            split(t->right, k, inclusive, t->right, r);
            l = t;
        } else {
            split(t->left, k, inclusive, l, t->left);
            r = t;
        }
        pull(t);
    }

    static Node* join(Node* a, Node* b)
    {
        if (!a)
            return b;
        if (!b)
            return a;
        if (a->priority > b->priority) {
            a->right = join(a->right, b);
            pull(a);
            return a;
        }
        b->left = join(a, b->left);
        pull(b);
        return b;
    }

    // First rectangle in (y, x, newest) order for which fits() holds; subtrees whose sides are
    // all too short for a texture of short side a and long side b are skipped.
    template <class Fits> static FreeRect* first(Node* t, int32_t a, int32_t b, const Fits& fits)
    {
        if (!t || t->maxShort < a || t->maxLong < b)
            return nullptr;
        if (FreeRect* r = first(t->left, a, b, fits))
            return r;
        if (fits(t->rect))
            return t->rect;
        return first(t->right, a, b, fits);
    }

    static void eraseOne(std::unordered_multimap<SideKey, FreeRect*, SideKeyHash>& map, const SideKey& key, FreeRect* r)
    {
        auto range = map.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == r) {
                map.erase(it);
                return;
            }
    }

    void add(FreeRect* r)
    {
        Node* n = new Node{r, (uint32_t)rng(), nullptr, nullptr, 0, 0};
        pull(n);
        Node *l, *g;
        split(root, r, false, l, g);
        root = join(join(l, n), g);
        bySize.insert(std::make_tuple(r->width, r->height, -r->serial, r));
        tops.insert({{r->x, r->width, r->y}, r});
        bottoms.insert({{r->x, r->width, r->y + r->height}, r});
        lefts.insert({{r->y, r->height, r->x}, r});
        rights.insert({{r->y, r->height, r->x + r->width}, r});
        if (!r->dirty) {
            r->dirty = true;
            dirty.push_back(r);
        }
    }

    // Before r's place or size changes, or before it is destroyed.
    void remove(FreeRect* r)
    {
        Node *l, *m, *g;
        split(root, r, false, l, m);
        split(m, r, true, m, g);
        delete m;  // r's own node: the only one equal to it
        root = join(l, g);
        bySize.erase(std::make_tuple(r->width, r->height, -r->serial, r));
        eraseOne(tops, {r->x, r->width, r->y}, r);
        eraseOne(bottoms, {r->x, r->width, r->y + r->height}, r);
        eraseOne(lefts, {r->y, r->height, r->x}, r);
        eraseOne(rights, {r->y, r->height, r->x + r->width}, r);
    }

    void forget(FreeRect* r)
    {
        if (r->dirty)
            dirty.erase(std::find(dirty.begin(), dirty.end(), r));
    }

    // The newest rectangle of exactly w x h, or null.
    FreeRect* ofSize(int32_t w, int32_t h) const
    {
        auto it = bySize.lower_bound(std::make_tuple(w, h, INT64_MIN, (FreeRect*)nullptr));
        if (it == bySize.end() || std::get<0>(*it) != w || std::get<1>(*it) != h)
            return nullptr;
        return std::get<3>(*it);
    }

    // Every rectangle f could absorb, or be absorbed by.
    template <class Visit> void partners(FreeRect* f, const Visit& visit) const
    {
        for (const auto* m : {&bottoms, &tops, &rights, &lefts}) {
            SideKey key;
            if (m == &bottoms)
                key = {f->x, f->width, f->y};
            else if (m == &tops)
                key = {f->x, f->width, f->y + f->height};
            else if (m == &rights)
                key = {f->y, f->height, f->x};
            else
                key = {f->y, f->height, f->x + f->width};
            auto range = m->equal_range(key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second != f && mergeKind(f, it->second) != NO_MERGE)
                    visit(it->second);
        }
    }
};

TexturePacker* createTexturePacker()
{
    return new MyTexturePacker();
}

void releaseTexturePacker(TexturePacker* packer)
{
    delete static_cast<MyTexturePacker*>(packer);
}

MyTexturePacker::MyTexturePacker() : index(new FreeIndex)
{
}

MyTexturePacker::~MyTexturePacker()
{
    reset();
    delete index;
}

void MyTexturePacker::reset()
{
    while (freeList) {
        FreeRect* next = freeList->next;
        delete freeList;
        freeList = next;
    }
    delete index;
    index = new FreeIndex;
    delete[] textures;
    textures = nullptr;
    textureCount = 0;
    textureIndex = 0;
    longestEdge = 0;
    totalArea = 0;
    unplacedCount = 0;
}

void MyTexturePacker::setTextureCount(int count)
{
    reset();
    if (count < 0)
        count = 0;
    textureCount = count;
    textures = new Texture[count > 0 ? count : 1]();
}

void MyTexturePacker::addTexture(int width, int height)
{
    if (textureIndex >= textureCount)
        packerMisuse("more textures added than announced", textureIndex, textureCount);
    Texture& t = textures[textureIndex++];
    t.width = width;
    t.height = height;
    t.x = 0;
    t.y = 0;
    t.longestEdge = width > height ? width : height;
    t.area = width * height;
    t.flags = 0;
    if (t.longestEdge > longestEdge)
        longestEdge = t.longestEdge;
    // The sum saturates rather than overflow on huge sets.
    const int64_t area = (int64_t)totalArea + t.area;
    totalArea = area > INT32_MAX ? INT32_MAX : (int32_t)area;
}

void MyTexturePacker::newFree(int x, int y, int width, int height)
{
    FreeRect* f = new FreeRect{freeList, x, y, width, height, nullptr, nextSerial++, false};
    if (freeList)
        freeList->previous = f;
    freeList = f;
    index->add(f);
}

void MyTexturePacker::unlinkFree(FreeRect* f)
{
    index->remove(f);
    index->forget(f);
    if (f->previous)
        f->previous->next = f->next;
    else
        freeList = f->next;
    if (f->next)
        f->next->previous = f->previous;
    delete f;
}

bool MyTexturePacker::mergeNodes()
{
    // Every pair that can merge involves a rectangle changed since the last pass that found none,
    // so the pairs are found from those. The pairwise walk would merge the rectangle that comes
    // first in the list among all pairs (the newest), with its first (newest) partner.
    FreeRect* f = nullptr;
    for (FreeRect* d : index->dirty)
        index->partners(d, [&](FreeRect* c) {
            FreeRect* newer = c->serial > d->serial ? c : d;
            if (!f || newer->serial > f->serial)
                f = newer;
        });
    if (!f) {
        for (FreeRect* d : index->dirty)
            d->dirty = false;
        index->dirty.clear();
        return false;
    }
    FreeRect* c = nullptr;
    index->partners(f, [&](FreeRect* p) {
        if (!c || p->serial > c->serial)
            c = p;
    });
    const MergeKind kind = mergeKind(f, c);
    index->remove(f);
    switch (kind) {
    case ABOVE:
        f->y = c->y;
        f->height += c->height;
        break;
    case BELOW:
        f->height += c->height;
        break;
    case LEFT:
        f->x = c->x;
        f->width += c->width;
        break;
    default:
        f->width += c->width;
    }
    unlinkFree(c);
    index->add(f);
    return true;
}

bool MyTexturePacker::placeOne(Texture& t, int sizingRule)
{
    const int W = t.width, H = t.height;
    // A rectangle the texture fills exactly is taken at once, the first in the list.
    FreeRect* best = index->ofSize(W, H);
    if (FreeRect* turned = index->ofSize(H, W))
        if (!best || turned->serial > best->serial)
            best = turned;
    int bestEdges = 2;
    if (!best) {
        auto edgesOf = [&](const FreeRect* f) {
            return W == f->width || W == f->height || H == f->width || H == f->height ? 1 : 0;
        };
        // Otherwise the fitting rectangle with the smallest y, then x, then the first in the list.
        best = FreeIndex::first(index->root, std::min(W, H), std::max(W, H), [&](const FreeRect* f) {
            const bool upright = W <= f->width && H <= f->height;
            const bool turned = H <= f->width && W <= f->height;
            if (!upright && !turned)
                return false;
            // Rule 666 never turns a texture it splits a rectangle for, so such a rectangle must
            // hold the texture as it stands (a turned-only fit would overlap its neighbours).
            return !(sizingRule == 666 && edgesOf(f) == 0 && !upright);
        });
        if (!best)
            return false;
        bestEdges = edgesOf(best);
    }

    FreeRect& f = *best;
    t.x = f.x;
    t.y = f.y;
    t.flags = PLACED;
    if (bestEdges == 2) {
        if (!(W == f.width && H == f.height))
            t.flags |= TURNED;
        unlinkFree(best);
    } else if (bestEdges == 1) {
        index->remove(best);
        if (W == f.width) {
            f.y += H;
            f.height -= H;
        } else if (H == f.height) {
            f.x += W;
            f.width -= W;
        } else if (W == f.height) {
            t.flags |= TURNED;
            f.x += H;
            f.width -= H;
        } else {
            t.flags |= TURNED;
            f.y += W;
            f.height -= W;
        }
        index->add(best);
    } else {
        const int longest = t.longestEdge;
        bool turn;
        if (longest <= f.width)
            turn = H > W;  // longer edge along the width
        else
            turn = H < W;  // longer edge upright
        if (sizingRule == 666)
            turn = false;
        if (turn)
            t.flags |= TURNED;
        const int lw = turn ? H : W;
        const int lh = turn ? W : H;
        const int x = f.x, y = f.y, w = f.width, h = f.height;
        index->remove(best);
        newFree(x, y + lh, w, h - lh);
        f.x = x + lw;
        f.y = y;
        f.width = w - lw;
        f.height = lh;
        index->add(best);
    }
    while (mergeNodes()) {
    }
    return true;
}

int MyTexturePacker::packTextures(int& width, int& height, bool roundHeight, bool squareStart, int sizingRule)
{
    width = 0;
    height = 0;
    const int S = totalArea;
    if (squareStart) {
        longestEdge = roundUp128(longestEdge);
        const int L = longestEdge;
        const int m = (int)sqrt((double)S);
        if (L > 0)
            width = height = (m / L + 2) * L;
    } else if (longestEdge > 0) {
        // Single precision, in the order the sizes were always computed, so atlases keep
        // their sizes to the pixel.
        const float fL = (float)longestEdge;
        const float inv = 1.0f / fL;
        const float fm = (float)(int)(1.05f * sqrtf((float)S));
        switch (sizingRule) {
        case 0:
        case 666:
            width = (int)(fm * (fL * inv));
            height = (int)(fL * (fm * inv + 1.0f));
            break;
        case 1:
            width = (int)(fL * (fm * inv + 1.0f));
            height = (int)((fL * fm) * inv);
            break;
        case 2:
            width = (int)((fL * inv) * fm);
            height = (int)((fL * fm) * inv);
            break;
        case 3:
            width = height = (int)(fL * (fm * inv + 1.0f));
            break;
        default:
            width = height = (int)fm;
            break;
        }
        // Rule 666 lays textures as they stand: the atlas must be as wide as the widest one
        // (rule 0's extra height already holds the tallest).
        if (sizingRule == 666)
            for (int i = 0; i < textureIndex; i++)
                width = std::max(width, (int)textures[i].width);
    }
    packCount = 0;
    // A packing starts from one free rectangle, every texture unplaced.
    while (freeList)
        unlinkFree(freeList);
    for (int i = 0; i < textureIndex; i++) {
        textures[i].x = textures[i].y = 0;
        textures[i].flags = 0;
    }
    newFree(0, 0, width, height);

    // Longest edge first, then the larger area, then the earlier texture. A texture that no free
    // rectangle holds is set aside; the rest still pack.
    std::vector<int> order((size_t)textureIndex);
    for (int i = 0; i < textureIndex; i++)
        order[(size_t)i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Texture &ta = textures[a], &tb = textures[b];
        if (ta.longestEdge != tb.longestEdge)
            return ta.longestEdge > tb.longestEdge;
        return ta.area > tb.area;
    });
    unplacedCount = 0;
    for (int i : order)
        if (!placeOne(textures[i], sizingRule)) {
            textures[i].flags = SET_ASIDE;
            unplacedCount++;
        }

    int bottom = 0;
    for (int i = 0; i < textureIndex; i++) {
        const Texture& t = textures[i];
        if (!(t.flags & PLACED))
            continue;
        const int end = t.y + ((t.flags & TURNED) ? t.width : t.height);
        if (end > bottom)
            bottom = end;
    }
    height = roundHeight ? roundUp128(bottom) : bottom;
    if (unplacedCount)
        return INT32_MAX;
    return (int)((int64_t)width * height - totalArea);
}

bool MyTexturePacker::getTextureLocation(int index, int& x, int& y, int& width, int& height)
{
    if (index < 0 || index >= textureCount)
        packerMisuse("texture index out of range", index, textureCount);
    const Texture& t = textures[index];
    x = t.x;
    y = t.y;
    const bool turned = (t.flags & TURNED) != 0;
    width = turned ? t.height : t.width;
    height = turned ? t.width : t.height;
    return turned;
}

bool MyTexturePacker::isTexturePlaced(int index)
{
    if (index < 0 || index >= textureCount)
        packerMisuse("texture index out of range", index, textureCount);
    return (textures[index].flags & PLACED) != 0;
}
