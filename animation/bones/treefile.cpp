// The byte layout of a bone tree, in scene files and in memory buffers.
//
// Current layout (little-endian; vector 12 bytes, quaternion 16 w first, matrix 64 row by row;
// N = highest node id + 1, per-node arrays in id order):
//   int32 N, int32 Skinned, vector Position, vector Shift,
//   N pivots, N Euler angles, N translations, N scales, N quaternions,
//   N link records of 520 bytes (int32 child count, int32 parent id or -1, 128 int32 child ids,
//   unused ones -1),
//   N x 1024 key Euler angles, N x 1024 key translations, N x 1024 key scales,
//   N x 1024 key quaternions, a 49,152-byte block of NUL-terminated names in id order (the rest
//   zero), N reference matrices. 49,184 + 53,896 N bytes in all.
// Older layouts (versions 1001 to 1006) keep this order with 72-byte link records (16 child ids),
// 128 or 256 keys per node, no per-node translations and scales in 1001 (nor translation and scale
// keys), and name blocks of 0, 4,096 or 6,144 bytes.
//
// Readers take nothing on trust: every length is checked against the data, N lies in 1 to 1,536,
// every id in 0 to N - 1 (parents may be -1), child counts within the record, names at most 31
// characters, and the parent ids agree with the child lists (no node its own parent or child, none
// listed by a node other than its parent, the root listed by none). A tree that fails gets nothing
// of the data and is left empty.
#include "animation/bones/treefile.h"

#include "scene/stream/myfile.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int NAME_BLOCK = 49152;
constexpr int LINK_RECORD = 520;
constexpr int OLD_LINK_RECORD = 72;

// A stream of bytes: a memory buffer of known length, or a MyFILE.
struct Source {
    const char* buffer = nullptr;
    int64_t length = 0, pos = 0;
    MyFILE* file = nullptr;

    bool read(void* dst, int64_t n) {
        if (n < 0) return false;
        if (n == 0) return true;
        if (buffer) {
            if (n > length - pos) return false;
            memcpy(dst, buffer + pos, (size_t)n);
            pos += n;
            return true;
        }
        // Myfread counts in ints: read big blocks in pieces.
        char* d = static_cast<char*>(dst);
        while (n > 0) {
            int piece = n > (1 << 30) ? (1 << 30) : (int)n;
            if (Myfread(d, 1, piece, file) != piece) return false;
            d += piece;
            n -= piece;
        }
        return true;
    }
    bool skip(int64_t n) {
        if (buffer) {
            if (n < 0 || n > length - pos) return false;
            pos += n;
            return true;
        }
        std::vector<char> scratch(4096);
        while (n > 0) {
            int64_t piece = n > 4096 ? 4096 : n;
            if (!read(scratch.data(), piece)) return false;
            n -= piece;
        }
        return true;
    }
};

struct Layout {
    bool poseTS;        // per-node translations and scales present
    int linkRecord;     // 520 or 72 bytes
    int keysStored;     // keys per node in the key blocks
    int keysCopied;     // keys per node taken into the node
    int keyStride;      // keys between two nodes' first keys in a block
    bool keysTS;        // translation and scale key blocks present
    int nameBlock;      // bytes
};

bool LayoutOf(int version, Layout* L) {
    switch (version) {
        case 0: *L = {true, OLD_LINK_RECORD, 256, 128, 128, true, 0}; return true;
        case 1001: *L = {false, OLD_LINK_RECORD, 128, 128, 128, false, 0}; return true;
        case 1002: *L = {true, OLD_LINK_RECORD, 128, 128, 128, true, 0}; return true;
        case 1003: *L = {true, OLD_LINK_RECORD, 256, 256, 256, true, 0}; return true;
        case 1004: *L = {true, OLD_LINK_RECORD, 256, 256, 256, true, 4096}; return true;
        case 1005: *L = {true, OLD_LINK_RECORD, 1024, 1024, 1024, true, 4096}; return true;
        case 1006: *L = {true, OLD_LINK_RECORD, 1024, 1024, 1024, true, 6144}; return true;
        case 1007: *L = {true, LINK_RECORD, 1024, 1024, 1024, true, NAME_BLOCK}; return true;
    }
    return false;
}

// The staged content of a tree before nodes are made.
struct Staged {
    int32_t N = 0, skinned = 0;
    CVector position, shift;
    std::vector<CVector> pivot, euler, translation, scale;
    std::vector<CQuaternion> quaternion;
    std::vector<int32_t> links;  // per node: count, parent, children (recordInts ints)
    int recordInts = 0;
    std::vector<CVector> keyEuler, keyTranslation, keyScale;  // N x keysStored
    std::vector<CQuaternion> keyQuaternion;
    std::vector<char> names;
    std::vector<CMatrix> reference;
};

bool ReadStaged(Source& s, const Layout& L, bool skipTS, Staged& t) {
    if (!s.read(&t.N, 4) || t.N < 1 || t.N > TREE_MAX_FILE_NODES) return false;
    if (!s.read(&t.skinned, 4) || !s.read(&t.position, 12) || !s.read(&t.shift, 12)) return false;
    // With a memory buffer the whole size is known now: refuse a short buffer at once.
    const int64_t N = t.N;
    if (s.buffer) {
        int64_t need = (int64_t)12 * N * (L.poseTS ? 4 : 2) + 16 * N + (int64_t)L.linkRecord * N +
                       (int64_t)L.keysStored * N * ((L.keysTS ? 36 : 12) + 16) + L.nameBlock + 64 * N;
        if (need > s.length - s.pos) return false;
    }
    t.pivot.resize(N);
    t.euler.resize(N);
    t.translation.assign(N, CVector{0, 0, 0});
    t.scale.assign(N, CVector{1, 1, 1});
    t.quaternion.resize(N);
    if (!s.read(t.pivot.data(), 12 * N) || !s.read(t.euler.data(), 12 * N)) return false;
    if (L.poseTS) {
        if (skipTS) {
            if (!s.skip(24 * N)) return false;
        } else if (!s.read(t.translation.data(), 12 * N) || !s.read(t.scale.data(), 12 * N)) {
            return false;
        }
    }
    if (!s.read(t.quaternion.data(), 16 * N)) return false;
    t.recordInts = L.linkRecord / 4;
    t.links.resize((size_t)N * t.recordInts);
    if (!s.read(t.links.data(), (int64_t)L.linkRecord * N)) return false;
    const int64_t keys = (int64_t)L.keysStored * N;
    t.keyEuler.resize(keys);
    t.keyQuaternion.resize(keys);
    if (!s.read(t.keyEuler.data(), 12 * keys)) return false;
    if (L.keysTS) {
        t.keyTranslation.resize(keys);
        t.keyScale.resize(keys);
        if (!s.read(t.keyTranslation.data(), 12 * keys) || !s.read(t.keyScale.data(), 12 * keys)) return false;
    }
    if (!s.read(t.keyQuaternion.data(), 16 * keys)) return false;
    t.names.resize(L.nameBlock);
    if (!s.read(t.names.data(), L.nameBlock)) return false;
    t.reference.resize(N);
    return s.read(t.reference.data(), 64 * N);
}

// Ids and counts of the link records within the layout, and links that make a tree: a node is
// not its own parent, and every child a record lists names that node as its parent (so no node
// lists itself, the root, or a node another one lists). With rootIsNodeZero (Read) no record
// lists node 0. Nodes that no record lists and whose parent does not list them are found by no
// walk from the root; the builder drops them.
bool LinksValid(const Staged& t, bool rootIsNodeZero) {
    const int maxChildren = t.recordInts - 2;
    auto record = [&t](int i) { return &t.links[(size_t)i * t.recordInts]; };
    bool root = false;
    for (int i = 0; i < t.N; i++) {
        const int32_t* r = record(i);
        if (r[0] < 0 || r[0] > maxChildren) return false;
        if (r[1] < -1 || r[1] >= t.N || r[1] == i) return false;
        if (r[1] == -1) root = true;
        for (int c = 0; c < r[0]; c++)
            if (r[2 + c] < 0 || r[2 + c] >= t.N) return false;
    }
    for (int i = 0; i < t.N; i++) {
        const int32_t* r = record(i);
        for (int c = 0; c < r[0]; c++) {
            const int child = r[2 + c];
            if (record(child)[1] != i || (rootIsNodeZero && child == 0)) return false;
        }
    }
    return root;
}

// Marks the nodes reachable from n (explicit stack: the depth is the data's).
void Reach(CNode* root, std::vector<char>& seen, int N) {
    std::vector<CNode*> stack{root};
    while (!stack.empty()) {
        CNode* n = stack.back();
        stack.pop_back();
        if (n->Id < 0 || n->Id >= N || seen[n->Id]) continue;
        seen[n->Id] = 1;
        for (int k = 0; k < n->NbSons; k++)
            if (n->Sons[k] != root) stack.push_back(n->Sons[k]);
    }
}

int Build(CTree* tree, const Staged& t, const Layout& L, bool rootIsNodeZero) {
    const int N = t.N;
    std::vector<CNode*> nodes(N);
    for (int i = 0; i < N; i++) nodes[i] = new CNode(nullptr, i);
    CNode* root = nullptr;
    for (int i = 0; i < N; i++) {
        const int32_t* r = &t.links[(size_t)i * t.recordInts];
        if (r[1] == -1) root = nodes[i];
        else nodes[i]->Father = nodes[r[1]];
        for (int c = 0; c < r[0]; c++) nodes[i]->Add(nodes[r[2 + c]]);
    }
    if (rootIsNodeZero) root = nodes[0];
    for (int i = 0; i < N; i++) {
        CNode* n = nodes[i];
        n->Pivot = t.pivot[i];
        n->Euler = t.euler[i];
        n->Translation = t.translation[i];
        n->Scale = t.scale[i];
        n->Quaternion = t.quaternion[i];
        for (int k = 0; k < L.keysCopied; k++) {
            size_t at = (size_t)i * L.keyStride + k;
            n->KeyEuler[k] = t.keyEuler[at];
            n->KeyQuaternion[k] = t.keyQuaternion[at];
            if (L.keysTS) {
                n->KeyTranslation[k] = t.keyTranslation[at];
                n->KeyScale[k] = t.keyScale[at];
            }
        }
    }
    // Names in id order, each to its NUL, at most 31 characters kept.
    if (L.nameBlock) {
        int pos = 0;
        for (int i = 0; i < N && pos < L.nameBlock; i++) {
            int len = 0;
            while (pos + len < L.nameBlock && t.names[pos + len]) len++;
            memset(nodes[i]->Name, 0, NODE_NAME);
            memcpy(nodes[i]->Name, &t.names[pos], (size_t)(len < NODE_NAME - 1 ? len : NODE_NAME - 1));
            pos += len + 1;
        }
    }
    // Nodes the root does not reach would be found by no walk, not even CTree::Free: they go, and
    // a kept node whose recorded parent went loses it.
    std::vector<char> seen(N, 0);
    Reach(root, seen, N);
    for (int i = 0; i < N; i++)
        if (seen[i] && nodes[i]->Father && !seen[nodes[i]->Father->Id]) nodes[i]->Father = nullptr;
    for (int i = 0; i < N; i++)
        if (!seen[i]) delete nodes[i];
    tree->Root = root;
    tree->MaxId = -1;
    memset(tree->Visited, 0, sizeof(tree->Visited));
    tree->Skinned = t.skinned;
    tree->Position = t.position;
    tree->Shift = t.shift;
    tree->Palette = new CMatrix[N];
    tree->Reference = new CMatrix[N];
    for (int i = 0; i < N; i++) {
        tree->Palette[i].Id();
        tree->Reference[i] = t.reference[i];
    }
    return t.skinned == 1 ? 1 : 0;
}

// The current layout of a tree into out (TreeStoredSize bytes).
int Write(CTree* tree, char* out) {
    const int N = tree->NbNodes();
    char* p = out;
    auto put = [&p](const void* src, size_t n) {
        memcpy(p, src, n);
        p += n;
    };
    int32_t head[2] = {N, tree->Skinned};
    put(head, 8);
    put(&tree->Position, 12);
    put(&tree->Shift, 12);
    std::vector<CNode*> nodes(N, nullptr);
    for (int i = 0; i < N; i++) tree->GetNodeById(tree->Root, &nodes[i], i);
    // An id no node carries is written as a fresh node hung under node 0 (found by no walk, so a
    // reader drops it and the bytes stay the same after a round trip).
    std::unique_ptr<CNode> fresh;
    auto node = [&](int i) -> const CNode* {
        if (nodes[i]) return nodes[i];
        fresh.reset(new CNode(nullptr, i));
        return fresh.get();
    };
    auto listed = [&](const CNode* n) { return n && n->Id >= 0 && n->Id < N && nodes[n->Id] == n; };
    for (int i = 0; i < N; i++) put(&node(i)->Pivot, 12);
    for (int i = 0; i < N; i++) put(&node(i)->Euler, 12);
    for (int i = 0; i < N; i++) put(&node(i)->Translation, 12);
    for (int i = 0; i < N; i++) put(&node(i)->Scale, 12);
    for (int i = 0; i < N; i++) put(&node(i)->Quaternion, 16);
    // The links as the walks find them: a node's parent is the first node (in id order) that lists
    // it, whatever its Father says, so the records always make a tree the readers take.
    std::vector<int> parentOf(N, -1);
    for (int i = 0; i < N; i++) {
        const CNode* n = nodes[i];
        for (int c = 0; n && c < n->NbSons && c < NODE_SONS; c++) {
            const CNode* son = n->Sons[c];
            if (listed(son) && son != tree->Root && son->Id != i && parentOf[son->Id] < 0) parentOf[son->Id] = i;
        }
    }
    for (int i = 0; i < N; i++) {
        int32_t record[LINK_RECORD / 4];
        memset(record, 0xFF, sizeof(record));
        const CNode* n = nodes[i];
        // The root has no parent in the file; a node no walk reaches hangs under 0, which does not
        // list it (node 0 itself then has none).
        record[1] = n == tree->Root ? -1 : parentOf[i] >= 0 ? parentOf[i] : i == 0 ? -1 : 0;
        int count = 0;
        for (int c = 0; n && c < n->NbSons && c < NODE_SONS; c++)
            if (listed(n->Sons[c]) && parentOf[n->Sons[c]->Id] == i) record[2 + count++] = n->Sons[c]->Id;
        record[0] = count;
        put(record, LINK_RECORD);
    }
    for (int i = 0; i < N; i++) put(node(i)->KeyEuler, 12 * NODE_KEYS);
    for (int i = 0; i < N; i++) put(node(i)->KeyTranslation, 12 * NODE_KEYS);
    for (int i = 0; i < N; i++) put(node(i)->KeyScale, 12 * NODE_KEYS);
    for (int i = 0; i < N; i++) put(node(i)->KeyQuaternion, 16 * NODE_KEYS);
    char* names = p;
    memset(names, 0, NAME_BLOCK);
    int pos = 0;
    for (int i = 0; i < N; i++) {
        const char* name = node(i)->Name;
        int len = (int)strnlen(name, NODE_NAME - 1);
        if (pos + len + 1 > NAME_BLOCK) break;  // only past 1,536 nodes, which files refuse
        memcpy(names + pos, name, (size_t)len);
        pos += len + 1;
    }
    p += NAME_BLOCK;
    for (int i = 0; i < N; i++) {
        CMatrix m;
        if (tree->Reference) m = tree->Reference[i];
        else m.Id();
        put(&m, 64);
    }
    return (int)(p - out);
}

}  // namespace

int64_t TreeStoredSize(int N) { return 49184 + (int64_t)53896 * N; }

int CTree::Store(char* buffer) { return Write(this, buffer); }

void CTree::Save(FILE* f) {
    if (!Root) return;
    std::vector<char> bytes((size_t)TreeStoredSize(NbNodes()));
    int n = Store(bytes.data());
    fwrite(bytes.data(), 1, (size_t)n, f);
}

int CTree::Load(MyFILE* f, int version) {
    Layout L;
    Staged t;
    Source s;
    s.file = f;
    MakeEmpty();
    if (!f || !LayoutOf(version, &L) || !ReadStaged(s, L, false, t) || !LinksValid(t, false)) return 0;
    return Build(this, t, L, false);
}

int64_t TreeLoadBytes(CTree* tree, const char* buffer, int64_t length, int version) {
    Layout L;
    Staged t;
    Source s;
    s.buffer = buffer;
    s.length = length;
    tree->MakeEmpty();
    if (!buffer || !LayoutOf(version, &L) || !ReadStaged(s, L, false, t) || !LinksValid(t, false)) return -1;
    Build(tree, t, L, false);
    return s.pos;
}

bool CTree::Read(char* buffer, int length) {
    Layout L;
    LayoutOf(1007, &L);
    Staged t;
    Source s;
    s.buffer = buffer;
    s.length = length;
    MakeEmpty();
    if (!buffer || !ReadStaged(s, L, true, t) || !LinksValid(t, true)) return false;
    return Build(this, t, L, true) == 1;
}

bool CTree::ValidZor() {
    int N = NbNodes();
    if (N > TREE_MAX_FILE_NODES) return false;
    for (int i = 0; i < N; i++) {
        CNode* n = Node(i);
        if (n && n->NbSons > NODE_SONS) return false;
    }
    return true;
}

bool CTree::Sanitize(int* map) {
    int N = NbNodes();
    if (N <= 0) return false;
    std::vector<CNode*> found(N, nullptr);
    int next = 0;
    for (int id = 0; id < N; id++) {
        found[id] = Node(id);
        if (found[id]) map[id] = next++;
    }
    if (next == N) return false;
    for (int id = 0; id < N; id++) {
        CNode* n = found[id];
        if (!n) continue;
        for (int k = 0; k < n->NbSons; k++) {
            CNode* same = Node(n->Sons[k]->Id);
            if (same) n->Sons[k] = same;
        }
    }
    for (int id = 0; id < N; id++)
        if (found[id]) found[id]->Id = map[id];
    MaxId = -1;
    return true;
}

void* memread(void* dst, int size, int count, const char* src, int* pos) {
    size_t n = (size_t)size * count;
    memcpy(dst, src + *pos, n);
    *pos += (int)n;
    return dst;
}

void* memwrite(const void* src, int size, int count, char* dst, int* pos) {
    size_t n = (size_t)size * count;
    memcpy(dst + *pos, src, n);
    *pos += (int)n;
    return dst;
}
