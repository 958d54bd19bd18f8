// lib3ds on a memory stream, behind a check of everything its reader would mishandle (see
// lib3dsguard.h). The check follows lib3ds 1.3's readers chunk by chunk: the same containers,
// the same data read before each one's children, the same 32-bit cursor arithmetic, the same
// zeros past the end.
#include "io/lib3dsguard.h"

#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Elements lib3ds keeps in sorted lists (an insertion walks the list) and keyframe nodes (each
// insertion looks its parent up through every node already read and re-inserts the nodes waiting
// for it, recursively; lib3ds walks the node tree recursively).
constexpr uint32_t MAX_ELEMENTS = 16384;
constexpr uint32_t MAX_NODES = 8192;
// The depth lib3ds's recursive walks of the node tree (and of its insertions) may reach.
constexpr int MAX_NODE_DEPTH = 1024;
// The smallest key of a track (a frame and its flags).
constexpr uint32_t KEY_BYTES = 6;

// ------------------------------------------------------------------------ the stream
// The bytes as a lib3ds stream that never fails: past the end it reads zeros, as the check takes
// them. (An io error would not do: lib3ds's key readers test it after each key and, failing, drop
// the key they were reading without freeing it.) The budget is a last guard: once spent, reads
// give zeros, every chunk loop meets a chunk id of 0 and ends, and the file is refused.
struct MemoryStream {
    const unsigned char* data;
    long size, at;
    long budget;
    bool exhausted;
};

Lib3dsBool StreamError(void*) { return LIB3DS_FALSE; }

long StreamSeek(void* self, long offset, Lib3dsIoSeek origin) {
    MemoryStream* s = static_cast<MemoryStream*>(self);
    const long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? s->at : s->size;
    const int64_t target = (int64_t)base + (int64_t)offset;
    if (target < 0 || target > INT64_C(1) << 40) return -1;  // lib3ds's positions are 32-bit
    s->at = (long)target;
    return 0;
}

long StreamTell(void* self) { return static_cast<MemoryStream*>(self)->at; }

size_t StreamRead(void* self, void* buffer, size_t size) {
    MemoryStream* s = static_cast<MemoryStream*>(self);
    std::memset(buffer, 0, size);
    if ((long)size > s->budget) {
        s->exhausted = true;
        s->budget = 0;
    } else {
        s->budget -= (long)size;
        const long left = s->at < s->size ? s->size - s->at : 0;
        const size_t n = (long)size < left ? size : (size_t)left;
        if (n) std::memcpy(buffer, s->data + s->at, n);
    }
    s->at += (long)size;
    return size;
}

size_t StreamWrite(void*, const void*, size_t) { return 0; }

// ------------------------------------------------------------------------ the node tree
// lib3ds_file_insert_node replayed on the nodes' ids, parents and names: each node goes under the
// first node (depth first, in list order) of its parent's id, or to the top, in name order; then
// every top-level node waiting for its id is taken out and inserted again. Ids may repeat and
// parents may form cycles, so the replay counts its work and its depth: a file that would make
// lib3ds recurse without end, or walk a tree deeper than MAX_NODE_DEPTH, is refused.
struct TreeNode {
    uint16_t id, parentId;
    char name[64];
    TreeNode *parent, *childs, *next;
};

class NodeTree {
public:
    explicit NodeTree(size_t n) : work(4 * (uint64_t)n * (uint64_t)n + 4096) {}

    bool insert(TreeNode* node, int depth) {
        if (depth > MAX_NODE_DEPTH || !spend(1)) return false;
        TreeNode* parent = node->parentId != LIB3DS_NO_PARENT ? byId(node->parentId) : nullptr;
        if (failed) return false;
        node->parent = parent;
        TreeNode*& head = parent ? parent->childs : top;
        TreeNode *p = nullptr, *n = head;
        for (; n && std::strcmp(n->name, node->name) <= 0; p = n, n = n->next)
            if (!spend(1)) return false;
        node->next = n;
        (p ? p->next : head) = node;
        if (node->id == LIB3DS_NO_PARENT) return true;
        for (TreeNode *m = top, *following; m; m = following) {
            if (!spend(1)) return false;
            following = m->next;
            if (m->parentId != node->id) continue;
            remove(m);
            if (!insert(m, depth + 1)) return false;
        }
        return true;
    }

    // Deepest path of the final tree (lib3ds evaluates and frees it recursively).
    bool shallow() {
        std::vector<std::pair<TreeNode*, int>> stack;
        for (TreeNode* n = top; n; n = n->next) stack.push_back({n, 1});
        while (!stack.empty()) {
            auto [n, d] = stack.back();
            stack.pop_back();
            if (d > MAX_NODE_DEPTH || !spend(1)) return false;
            for (TreeNode* c = n->childs; c; c = c->next) stack.push_back({c, d + 1});
        }
        return true;
    }

private:
    TreeNode* top = nullptr;
    uint64_t work;
    bool failed = false;

    bool spend(uint64_t n) {
        if (work < n) failed = true;
        else work -= n;
        return !failed;
    }

    // lib3ds_file_node_by_id: each top-level node, then its subtree (each child, then the child's
    // own subtree, in list order).
    TreeNode* byId(uint16_t id) {
        for (TreeNode* t = top; t; t = t->next) {
            if (!spend(1)) return nullptr;
            if (t->id == id) return t;
            stack.clear();
            for (TreeNode* cur = t->childs;;) {
                if (!cur) {
                    if (stack.empty()) break;
                    cur = stack.back();
                    stack.pop_back();
                    continue;
                }
                if (!spend(1)) return nullptr;
                if (cur->id == id) return cur;
                stack.push_back(cur->next);
                cur = cur->childs;
            }
        }
        return nullptr;
    }
    std::vector<TreeNode*> stack;

    // lib3ds_file_remove_node: unlinked from its parent's list (or the top), fields left as they are.
    void remove(TreeNode* node) {
        TreeNode*& head = node->parent ? node->parent->childs : top;
        TreeNode* p = nullptr;
        for (TreeNode* n = head; n; p = n, n = n->next)
            if (n == node) {
                (p ? p->next : head) = n->next;
                return;
            }
    }
};

// ------------------------------------------------------------------------ the check
class Check {
public:
    Check(const unsigned char* data, long size) : data(data), size(size) {}

    // True when lib3ds_file_read reads the file to its end without failing.
    bool file();

private:
    const unsigned char* data;
    long size;
    uint64_t keys = 0;
    uint32_t elements = 0, nodes = 0, nodeNumber = 0;
    std::vector<TreeNode> tree;  // the keyframe nodes in reading order

    unsigned char byte(uint64_t p) const { return p < (uint64_t)size ? data[p] : 0; }
    uint32_t value(uint32_t at, int bytes) const {
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++) v |= (uint32_t)byte((uint64_t)at + (uint64_t)i) << (8 * i);
        return v;
    }
    uint16_t word(uint32_t at) const { return (uint16_t)value(at, 2); }
    uint32_t dword(uint32_t at) const { return value(at, 4); }

    // A string lib3ds reads at `at` into `room` bytes: false when it does not fit (its reader
    // then fails); `after` is the position past its NUL.
    bool string(uint32_t at, int room, uint32_t& after) const {
        for (int k = 0; k < room; k++)
            if (!byte((uint64_t)at + (uint64_t)k)) {
                after = at + (uint32_t)k + 1;
                return true;
            }
        return false;
    }
    bool string(uint32_t at, int room) const {
        uint32_t after;
        return string(at, room, after);
    }

    // The chunk a reader starts at `at` (lib3ds_chunk_read_start): false when its length is below
    // 6 (the reader fails); `end` as lib3ds computes it.
    bool enter(uint32_t at, uint32_t& end) const {
        const uint32_t length = dword(at + 2);
        end = at + length;
        return length >= 6;
    }

    // The children between `from` and `end` as lib3ds_chunk_read_next walks them, up to a child
    // of id 0: visit(id, at) for each. Refused: a child whose length would make lib3ds loop (0,
    // or wrapping the cursor) or fail the reader it goes to (below 6).
    template <class Visit>
    bool children(uint32_t from, uint32_t end, Visit visit) {
        for (uint32_t cur = from; cur < end;) {
            const uint16_t id = word(cur);
            const uint32_t length = dword(cur + 2);
            if (id == 0) return true;
            if (length < 6 || cur + length < cur) return false;
            if (!visit(id, cur)) return false;
            cur += length;
        }
        return true;
    }
    // Children read as plain values or skipped.
    bool plain(uint32_t from, uint32_t end) {
        return children(from, end, [](uint16_t, uint32_t) { return true; });
    }
    // A reader that starts a chunk, reads `data` bytes and walks children of plain values.
    bool plainReader(uint32_t at, uint32_t data) {
        uint32_t end;
        return enter(at, end) && plain(at + 6 + data, end);
    }
    bool element() { return ++elements <= MAX_ELEMENTS; }
    // An array of `bytes` at `at` lies inside the file.
    bool fits(uint32_t at, uint32_t bytes) const { return (uint64_t)at + bytes <= (uint64_t)size; }

    bool mdata(uint32_t at);
    bool namedObject(uint32_t at);
    bool mesh(uint32_t at);
    bool light(uint32_t at);
    bool material(uint32_t at);
    bool textureMap(uint32_t at);
    bool viewport(uint32_t at);
    bool background(uint32_t at);
    bool atmosphere(uint32_t at);
    bool kfdata(uint32_t at);
    bool node(uint32_t at, uint16_t tag);
};

bool Check::file() {
    uint32_t end;
    if (!enter(0, end)) return false;
    const uint16_t id = word(0);
    if (id == LIB3DS_MDATA) return mdata(0);
    if (id != LIB3DS_M3DMAGIC && id != LIB3DS_MLIBMAGIC && id != LIB3DS_CMAGIC) return false;
    const bool read = children(6, end, [this](uint16_t c, uint32_t at) {
        if (c == LIB3DS_MDATA) return mdata(at);
        if (c == LIB3DS_KFDATA) return kfdata(at);
        return true;
    });
    if (!read) return false;
    NodeTree t(tree.size());
    for (TreeNode& n : tree)
        if (!t.insert(&n, 0)) return false;
    return t.shallow();
}

bool Check::mdata(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    return children(at + 6, end, [this](uint16_t c, uint32_t child) {
        switch (c) {
        case LIB3DS_AMBIENT_LIGHT: return plainReader(child, 0);
        case LIB3DS_VIEWPORT_LAYOUT:
        case LIB3DS_DEFAULT_VIEW: return viewport(child);
        case LIB3DS_BIT_MAP:
        case LIB3DS_SOLID_BGND:
        case LIB3DS_V_GRADIENT: return background(child);
        case LIB3DS_FOG:
        case LIB3DS_LAYER_FOG:
        case LIB3DS_DISTANCE_CUE: return atmosphere(child);
        case LIB3DS_MAT_ENTRY: return element() && material(child);
        case LIB3DS_NAMED_OBJECT: return namedObject(child);
        default: return true;  // values, the shadow settings and the use flags
        }
    });
}

bool Check::namedObject(uint32_t at) {
    uint32_t end, after;
    if (!enter(at, end) || !string(at + 6, 64, after)) return false;
    return children(after, end, [this](uint16_t c, uint32_t child) {
        switch (c) {
        case LIB3DS_N_TRI_OBJECT: return element() && mesh(child);
        case LIB3DS_N_CAMERA: return element() && plainReader(child, 32);  // position, target, roll, lens
        case LIB3DS_N_DIRECT_LIGHT: return element() && light(child);
        default: return true;
        }
    });
}

// lib3ds takes each face's points (of the last point list and face list it read) to compute the
// face normals, and each material-group index to name a face, without a bound. Its arrays must
// lie inside the file: a count read from damaged data would make it read far past the end.
bool Check::mesh(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    uint32_t points = 0, faces = 0, faceData = 0;
    const bool read = children(at + 6, end, [&](uint16_t c, uint32_t child) {
        const uint32_t count = word(child + 6);
        switch (c) {
        case LIB3DS_POINT_ARRAY: points = count; return fits(child + 8, 12 * count);
        case LIB3DS_POINT_FLAG_ARRAY: return fits(child + 8, 2 * count);
        case LIB3DS_TEX_VERTS: return fits(child + 8, 8 * count);
        case LIB3DS_FACE_ARRAY: break;
        default: return true;
        }
        uint32_t faceEnd;
        if (!enter(child, faceEnd) || !fits(child + 8, 8 * count)) return false;
        faces = count;
        faceData = child + 8;
        if (!faces) return true;
        return children(child + 8 + 8 * faces, faceEnd, [this, count](uint16_t g, uint32_t group) {
            uint32_t p;
            switch (g) {
            case LIB3DS_SMOOTH_GROUP: return fits(group + 6, 4 * count);
            case LIB3DS_MSH_BOXMAP:  // six map names
                p = group + 6;
                for (int k = 0; k < 6; k++)
                    if (!string(p, 64, p)) return false;
                return true;
            case LIB3DS_MSH_MAT_GROUP: {
                if (!string(group + 6, 64, p)) return false;
                const uint32_t n = word(p);
                if (!fits(p + 2, 2 * n)) return false;
                for (uint32_t i = 0; i < n; i++)
                    if (word(p + 2 + 2 * i) >= count) return false;
                return true;
            }
            default: return true;
            }
        });
    });
    if (!read) return false;
    for (uint32_t f = 0; f < faces; f++)
        for (uint32_t k = 0; k < 3; k++)
            if (word(faceData + 8 * f + 2 * k) >= points) return false;
    return true;
}

bool Check::light(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    return children(at + 6 + 12, end, [this](uint16_t c, uint32_t child) {  // after the position
        if (c != LIB3DS_DL_SPOTLIGHT) return true;
        uint32_t spotEnd;
        if (!enter(child, spotEnd)) return false;
        // After the target, hot spot and fall-off.
        return children(child + 6 + 20, spotEnd, [this](uint16_t s, uint32_t p) {
            return s != LIB3DS_DL_SPOT_PROJECTOR || string(p + 6, 64);
        });
    });
}

bool Check::material(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    return children(at + 6, end, [this](uint16_t c, uint32_t child) {
        switch (c) {
        case LIB3DS_MAT_NAME: return string(child + 6, 64);
        case LIB3DS_MAT_AMBIENT:
        case LIB3DS_MAT_DIFFUSE:
        case LIB3DS_MAT_SPECULAR:
        case LIB3DS_MAT_SHININESS:
        case LIB3DS_MAT_SHIN2PCT:
        case LIB3DS_MAT_TRANSPARENCY:
        case LIB3DS_MAT_XPFALL:
        case LIB3DS_MAT_SELF_ILPCT:
        case LIB3DS_MAT_REFBLUR: return plainReader(child, 0);  // a colour or a percentage
        case LIB3DS_MAT_TEXMAP:
        case LIB3DS_MAT_TEXMASK:
        case LIB3DS_MAT_TEX2MAP:
        case LIB3DS_MAT_TEX2MASK:
        case LIB3DS_MAT_OPACMAP:
        case LIB3DS_MAT_OPACMASK:
        case LIB3DS_MAT_BUMPMAP:
        case LIB3DS_MAT_BUMPMASK:
        case LIB3DS_MAT_SPECMAP:
        case LIB3DS_MAT_SPECMASK:
        case LIB3DS_MAT_SHINMAP:
        case LIB3DS_MAT_SHINMASK:
        case LIB3DS_MAT_SELFIMAP:
        case LIB3DS_MAT_SELFIMASK:
        case LIB3DS_MAT_REFLMAP:
        case LIB3DS_MAT_REFLMASK: return textureMap(child);
        default: return true;
        }
    });
}

bool Check::textureMap(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    return children(at + 6, end, [this](uint16_t c, uint32_t child) {
        return c != LIB3DS_MAT_MAPNAME || string(child + 6, 64);
    });
}

bool Check::viewport(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    if (word(at) == LIB3DS_VIEWPORT_LAYOUT) return plain(at + 6 + 14, end);  // after seven words
    return plain(at + 6, end);
}

bool Check::background(uint32_t at) {
    switch (word(at)) {
    case LIB3DS_BIT_MAP: return string(at + 6, 64);
    case LIB3DS_SOLID_BGND: return plainReader(at, 0);
    default: return plainReader(at, 4);  // the gradient's middle position
    }
}

bool Check::atmosphere(uint32_t at) { return plainReader(at, 16); }  // four values of each kind

bool Check::kfdata(uint32_t at) {
    uint32_t end;
    if (!enter(at, end)) return false;
    nodeNumber = 0;  // each keyframe block numbers its nodes from 0
    return children(at + 6, end, [this](uint16_t c, uint32_t child) {
        switch (c) {
        case LIB3DS_KFHDR: return string(child + 8, 13);  // after the revision
        case LIB3DS_VIEWPORT_LAYOUT:
        case LIB3DS_DEFAULT_VIEW: return viewport(child);
        case LIB3DS_AMBIENT_NODE_TAG:
        case LIB3DS_OBJECT_NODE_TAG:
        case LIB3DS_CAMERA_NODE_TAG:
        case LIB3DS_TARGET_NODE_TAG:
        case LIB3DS_LIGHT_NODE_TAG:
        case LIB3DS_SPOTLIGHT_NODE_TAG:
        case LIB3DS_L_TARGET_NODE_TAG: return node(child, c);
        default: return true;
        }
    });
}

// A node's names, its id and parent (for the tree replay) and its key tracks. A key reader allocates each key
// before reading it: a key count the file cannot hold would make lib3ds allocate keys until memory
// runs out, and a morph key whose name does not fit its 11 bytes is dropped without being freed.
bool Check::node(uint32_t at, uint16_t tag) {
    uint32_t end;
    if (++nodes > MAX_NODES || !enter(at, end)) return false;
    // lib3ds makes nodes zeroed: a node without a header has parent id 0.
    TreeNode n = {(uint16_t)nodeNumber++, 0, {0}, nullptr, nullptr, nullptr};
    const bool read = children(at + 6, end, [&](uint16_t c, uint32_t child) {
        uint32_t p;
        if (c == LIB3DS_NODE_ID) n.id = word(child + 6);
        if (c == LIB3DS_NODE_HDR) {
            if (!string(child + 6, 64, p)) return false;
            for (uint32_t k = 0; k + child + 6 < p; k++) n.name[k] = (char)byte((uint64_t)child + 6 + k);
            n.parentId = word(p + 4);
        }
        if (c == LIB3DS_INSTANCE_NAME && tag == LIB3DS_OBJECT_NODE_TAG) return string(child + 6, 64);
        if (c < LIB3DS_POS_TRACK_TAG || c > LIB3DS_HIDE_TRACK_TAG) return true;
        const int32_t count = (int32_t)dword(child + 16);
        if (count <= 0) return true;
        const uint64_t first = (uint64_t)child + 20;
        const uint64_t room = first < (uint64_t)size ? (uint64_t)size - first : 0;
        keys += (uint64_t)count;
        if ((uint64_t)count > room / KEY_BYTES || keys > (uint64_t)size / KEY_BYTES) return false;
        if (c != LIB3DS_MORPH_TRACK_TAG) return true;
        p = (uint32_t)first;
        for (int32_t k = 0; k < count; k++) {
            const uint16_t flags = word(p + 4);
            p += 6;
            for (int bit = 0; bit < 5; bit++) p += (flags >> bit) & 1 ? 4 : 0;  // tension ... ease from
            if (!string(p, 11, p)) return false;
        }
        return true;
    });
    if (!read) return false;
    tree.push_back(n);
    return true;
}

// lib3ds evaluates a repeating track at a frame after its last key by wrapping the frame into the
// keys' span; when no key interval holds the wrapped frame (all keys on one frame, or frames so
// far apart that the float arithmetic misses), it reads past the last key. At frame 0 the wrap
// is taken only when no interval holds 0 and the first key is not after it: such a track is
// evaluated without repeating (its last key).
template <class Track>
void EvaluableAtZero(Track& t) {
    if (!(t.flags & LIB3DS_REPEAT) || !t.keyL || !t.keyL->next) return;
    const Lib3dsFloat at = 0.0f;
    if (at < (Lib3dsFloat)t.keyL->tcb.frame) return;
    for (auto* k = t.keyL; k->next; k = k->next)
        if (at >= (Lib3dsFloat)k->tcb.frame && at < (Lib3dsFloat)k->next->tcb.frame) return;
    t.flags &= ~(Lib3dsDword)LIB3DS_REPEAT;
}

void EvaluableAtZero(Lib3dsFile* file) {
    std::vector<Lib3dsNode*> stack;
    for (Lib3dsNode* n = file->nodes; n; n = n->next) stack.push_back(n);
    while (!stack.empty()) {
        Lib3dsNode* n = stack.back();
        stack.pop_back();
        for (Lib3dsNode* c = n->childs; c; c = c->next) stack.push_back(c);
        Lib3dsNodeData& d = n->data;
        switch (n->type) {
        case LIB3DS_AMBIENT_NODE: EvaluableAtZero(d.ambient.col_track); break;
        case LIB3DS_OBJECT_NODE:
            EvaluableAtZero(d.object.pos_track);
            EvaluableAtZero(d.object.rot_track);
            EvaluableAtZero(d.object.scl_track);
            break;
        case LIB3DS_CAMERA_NODE:
            EvaluableAtZero(d.camera.pos_track);
            EvaluableAtZero(d.camera.fov_track);
            EvaluableAtZero(d.camera.roll_track);
            break;
        case LIB3DS_TARGET_NODE: EvaluableAtZero(d.target.pos_track); break;
        case LIB3DS_LIGHT_NODE:
            EvaluableAtZero(d.light.pos_track);
            EvaluableAtZero(d.light.col_track);
            EvaluableAtZero(d.light.hotspot_track);
            EvaluableAtZero(d.light.falloff_track);
            EvaluableAtZero(d.light.roll_track);
            break;
        case LIB3DS_SPOT_NODE: EvaluableAtZero(d.spot.pos_track); break;
        default: break;
        }
    }
}

}  // namespace

Lib3dsFile* Read3DSBytes(const unsigned char* data, size_t size) {
    if (!size || size > (size_t)INT32_MAX) return nullptr;
    Check check(data, (long)size);
    if (!check.file()) return nullptr;
    // A sound parse reads each byte a few times; the budget ends one the check did not foresee.
    MemoryStream s = {data, (long)size, 0, 64 * (long)size + 65536, false};
    Lib3dsIo* io = lib3ds_io_new(&s, StreamError, StreamSeek, StreamTell, StreamRead, StreamWrite);
    if (!io) return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    const bool read = file && lib3ds_file_read(file, io) && !s.exhausted;
    lib3ds_io_free(io);
    if (read) {
        EvaluableAtZero(file);
        return file;
    }
    if (file) lib3ds_file_free(file);
    return nullptr;
}
