// Ogre binary meshes (reader and writer) and skeletons (reader).
#include "io/ogre.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "image/dispatch.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/bytereader.h"
#include "io/bytes.h"
#include "io/exportfile.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns Ogre binary mesh files into meshes of the model, and writes the model back as such a file.
// LOAD_OGRE walks the chunks and gathers one mesh at a time in a StagedMesh, which reaches the
// model through Commit once Valid accepts it. Commit then has LOAD_SKELETON_OGRE build the bone
// tree and renumber the bones its vertices name. SAVE_OGRE goes the other way, nesting chunks with
// OgreBytes and adding a skeleton file for the first skin. rpM is shared state: the skeleton
// loader resets it, RecursPivots fills it and the loader reads it back, so two skeleton loads must
// not overlap.
CMatrix rpM[OGRE_TRACKS] = {};

namespace {

// ------------------------------------------------------------------------ mesh reading
struct Influences {
    // Slots from count up to 3 keep bone 0 and weight 0; Commit copies all four slots and stores
    // count in the vertex's tag.
    int count = 0;
    std::array<unsigned short, 4> bones{{0, 0, 0, 0}};
    std::array<float, 4> weights{{0, 0, 0, 0}};
};

struct StagedFace {
    // Corners are indices into the whole staged mesh, with the submesh's base already added.
    int v[3];
    int submesh;
};

// One mesh of the file being read, held in growing tables until it is found valid.
struct StagedMesh {
    std::vector<CVector> positions;
    std::vector<CVector2> maps;
    std::vector<Influences> skin;
    std::vector<StagedFace> faces;
    // May be smaller than the tables: a geometry that brings no positions grows them but does not
    // advance this count. Commit copies this many vertices.
    int vertexCount = 0;       // vertices of the geometries read so far
    // Added to the vertex numbers of 0x4100 assignments, which count from their own submesh's
    // first vertex; 0x7000 assignments count from the mesh's first.
    int submeshBase = 0;       // vertex count when the last submesh began
    bool overLimit = false;
    std::string skeleton;

    // Tables only grow, and stay equal in length so that one index serves all three. New vertices
    // start at zero with no influence.
    void grow(int n) {
        if (n > OGRE_MESH_LIMIT) {
            overLimit = true;
            return;
        }
        if ((int)positions.size() < n) {
            positions.resize((size_t)n, CVector{0, 0, 0});
            maps.resize((size_t)n, CVector2{0, 0});
            skin.resize((size_t)n);
        }
    }

    // Adds one influence; a vertex holds four at most and the fifth is dropped.
    void assign(uint32_t vertex, uint16_t bone, float weight) {
        // An influence can name only a vertex whose geometry has been read, so geometry must
        // precede its assignments. This test also keeps the index inside the skin table.
        if (vertex >= (uint32_t)vertexCount) return;
        Influences& s = skin[vertex];
        if (s.count >= 4) return;
        // The low byte of the bone number is what is kept.
        s.bones[(size_t)s.count] = (unsigned short)(bone & 0xFF);
        s.weights[(size_t)s.count] = weight;
        s.count++;
    }
};

// A bone assignment record (vertex, bone, weight only when the chunk is 16 bytes long).
void ReadAssignment(ByteReader& r, uint32_t length, StagedMesh& m, int base) {
    const uint32_t vertex = r.u32();
    const uint16_t bone = r.u16();
    // A length of 16 is the 6-byte header, a 4-byte vertex, a 2-byte bone and a 4-byte weight. Any
    // other length gives the bone the full weight of 1.
    const float weight = length == 16 ? r.f32() : 1.0f;
    if (!r.bad) m.assign(vertex + (uint32_t)base, bone, weight);
}

// One geometry chunk's content: its vertices are appended after the mesh's vertex count.
void ReadGeometry(ByteReader& r, StagedMesh& m) {
    const uint32_t count = r.u32();
    const int base = m.vertexCount;
    // The count is compared with the limit while still unsigned, so the conversion to int and the
    // sum that follow cannot overflow on a huge value.
    if (r.bad || count > (uint32_t)OGRE_MESH_LIMIT || base + (int)count > OGRE_MESH_LIMIT) {
        m.overLimit = true;
        return;
    }
    m.grow(base + (int)count);
    // Buffer number and float index of the position and the mapping, as the declaration gives
    // them. A source of -1 matches no buffer, since the bind numbers read below are unsigned.
    int posSource = -1, posOffset = 0, uvSource = -1, uvOffset = 0;
    int bind = -1, stride = 0;
    int positionsRead = 0;
    while (!r.bad && r.left() >= 6) {
        // Kept so that a chunk belonging to the caller can be handed back unread, header included.
        const size_t start = r.at;
        const uint16_t id = r.u16();
        r.u32();
        if (id == 0x5100) continue;  // the declaration's elements follow as chunks
        if (id == 0x5110) {
            const uint16_t source = r.u16(), type = r.u16(), semantic = r.u16(), offset = r.u16();
            r.u16();
            (void)type;
            // Semantic 1 is the position and 7 the mapping. Offsets are in bytes and become float
            // indices: the writer's mapping at byte 4 is float 1 of its buffer.
            if (semantic == 1) posSource = source, posOffset = offset / 4;
            if (semantic == 7) uvSource = source, uvOffset = offset / 4;
        } else if (id == 0x5200) {
            // The buffer's data chunk follows inside this one, so nothing is skipped here; bind
            // and stride stay set for it.
            bind = r.u16();
            stride = r.u16();
        } else if (id == 0x5210) {
            // The upper bound keeps one vertex inside the local array f below; a stride of 0 also
            // means that no buffer header came first.
            if (stride <= 0 || stride > OGRE_VERTEX_BYTES) {
                m.overLimit = true;
                return;
            }
            const int floats = stride / 4;
            // An attribute is taken when it belongs to this buffer and lies wholly inside the
            // stride. For the writer's mapping buffer of 12 bytes, floats is 3 and 1 + 2 <= 3
            // passes.
            const bool positions = bind == posSource && posOffset + 3 <= floats;
            const bool maps = bind == uvSource && uvOffset + 2 <= floats;
            // The whole buffer must be present before the first vertex is read, so the loop below
            // cannot run short halfway.
            if ((size_t)count * (size_t)stride > r.left()) {
                r.bad = true;
                return;
            }
            for (uint32_t v = 0; v < count; v++) {
                float f[OGRE_VERTEX_BYTES / 4];
                r.take(f, (size_t)floats * 4);
                // Steps over the bytes left after the last whole float: a stride of 26 reads 6
                // floats and skips 2 bytes.
                r.skip((size_t)(stride - floats * 4));
                const size_t at = (size_t)base + v;
                if (positions) m.positions[at].Init(f[posOffset], f[posOffset + 1], f[posOffset + 2]);
                if (maps) m.maps[at].Init(f[uvOffset], f[uvOffset + 1]);
            }
            if (positions) positionsRead = (int)count;
        } else {
            r.at = start;  // not part of the geometry: left for the caller
            break;
        }
    }
    // The count moves on by the vertices that really got positions. Faces that refer to a geometry
    // without them then fail in Valid.
    m.vertexCount = base + positionsRead;
}

// One submesh chunk's content: faces with their winding reversed, then its own geometry.
void ReadSubMesh(ByteReader& r, StagedMesh& m, int submesh) {
    // Set before the submesh's own geometry is read, because the 0x4100 assignments that follow
    // that geometry are counted from here.
    m.submeshBase = m.vertexCount;
    // The submesh's opening line of text is read to get past it and is not kept.
    r.line();
    const bool shared = r.u8() != 0;
    const uint32_t n = r.u32();
    const bool wide = r.u8() != 0;
    // Shared geometry comes before the submeshes: its indices count from the mesh's first vertex.
    const int base = shared ? 0 : m.vertexCount;
    // The face count is limited and the index bytes must all be present before anything is added,
    // so a false count cannot make the face table grow without end.
    if (r.bad || n / 3 > (uint32_t)OGRE_MESH_LIMIT || m.faces.size() + n / 3 > (size_t)OGRE_MESH_LIMIT ||
        (size_t)n * (wide ? 4 : 2) > r.left()) {
        m.overLimit = true;
        r.bad = true;
        return;
    }
    for (uint32_t t = 0; t < n / 3; t++) {
        int i[3];
        for (int& k : i) k = (int)(wide ? r.u32() : r.u16());
        // Corners 1 and 2 trade places. With a base of 10 the indices 0, 1, 2 become the face 10,
        // 12, 11; SAVE_OGRE makes the same swap, so a written mesh reads back with its winding.
        m.faces.push_back({{base + i[0], base + i[2], base + i[1]}, submesh});
    }
    // Indices left over after the last full triangle are still read, or the next chunk header
    // would be sought in the middle of them.
    for (uint32_t k = 0; k < n % 3; k++) wide ? (void)r.u32() : (void)r.u16();
    // A submesh on shared geometry has none of its own, and with fewer than 6 bytes left there is
    // no room for a chunk header.
    if (shared || r.left() < 6) return;
    const size_t start = r.at;
    if (r.u16() == 0x5000) {
        r.u32();
        ReadGeometry(r, m);
    } else {
        r.at = start;
    }
}

// Corners are checked here and not while reading, because a submesh's faces come before its
// geometry and the vertex count is not yet known then. Commit relies on this check and copies the
// corners as they are.
bool Valid(const StagedMesh& m) {
    if (m.overLimit || m.vertexCount < 1 || m.faces.empty()) return false;
    for (const StagedFace& f : m.faces)
        for (int v : f.v)
            if (v < 0 || v >= m.vertexCount) return false;
    return true;
}

// Frees what the mesh owns but not the mesh itself. The name is set to null so that a later
// release frees nothing twice.
void ReleaseMesh(BASIC3D_Mesh* mesh) {
    DeleteSceneMesh(mesh->object);
    DeleteSceneTree(mesh->tree);
    std::free(mesh->name);
    mesh->name = nullptr;
}

// A valid staged mesh becomes mesh `key` of the model with one compact object.
void Commit(BASIC3D* model, int key, bool animated, const StagedMesh& m, const std::string& folder) {
    BASIC3D_Mesh* mesh = model->MeshWithKey(key);
    // Whatever the key held before is freed first, since the fields below are overwritten.
    ReleaseMesh(mesh);
    char name[64];
    std::snprintf(name, sizeof name, animated ? "SKELETONMESH%d" : "MESH%d", key);
    mesh->name = BASIC3D_CopyText(name);
    mesh->parent = -1;
    mesh->fileIndex = key;
    mesh->flags = 1;
    mesh->position.Init(0, 0, 0);
    mesh->rotation.Id();
    mesh->scale.Init(1, 1, 1);

    CObject3D* o = new CObject3D;
    o->Init(m.vertexCount, (int)m.faces.size());
    // Fields that the loops below do not set start from zero.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)m.vertexCount);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * m.faces.size());
    for (int i = 0; i < m.vertexCount; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok = m.positions[(size_t)i];
        v.Map = m.maps[(size_t)i];
        const Influences& s = m.skin[(size_t)i];
        v.tag = s.count;
        for (int k = 0; k < 4; k++) {
            v.Bones[k] = s.bones[(size_t)k];
            v.Weights[k] = s.weights[(size_t)k];
        }
    }
    for (size_t f = 0; f < m.faces.size(); f++) {
        o->Faces[f].Init(m.faces[f].v[0], m.faces[f].v[1], m.faces[f].v[2]);
        // The submesh number is cut to one byte, so submesh 256 would be marked 0.
        o->Faces[f].Flag = (unsigned char)m.faces[f].submesh;
    }
    // Runs after both loops, when the points and the corners are in place.
    o->SetFaces();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    mesh->object = o;
    // Comes last because the skeleton loader rewrites the bone numbers through mesh->object, which
    // must already be set and filled. The name is joined to the folder only if PlainFileName
    // accepts it.
    if (animated && PlainFileName(m.skeleton)) mesh->tree = LOAD_SKELETON_OGRE(folder.c_str(), m.skeleton.c_str(), mesh);
}

// Does nothing when the model has no mesh under this key.
void Discard(BASIC3D* model, int key) {
    if (BASIC3D_Mesh* mesh = model->GetMeshByKey(key)) {
        ReleaseMesh(mesh);
        model->meshes.Delete(key);
    }
}

// ------------------------------------------------------------------------ skeleton reading
struct OgreKey {
    // Only the turn of a key is kept: its time is read and dropped, so keys are known by their
    // order in the track.
    CQuaternion rotation;
};

struct OgreTrack {
    std::vector<OgreKey> keys;
};

}  // namespace

// Returns 0 on success and 1 when the file cannot be read or a mesh is refused. Meshes committed
// before the refused one stay in the model.
int LOAD_OGRE(const char* path, BASIC3D* model) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes)) return 1;
    const std::string folder = ModelFolder(path);
    ByteReader r(bytes.data(), bytes.size());
    int result = 0, counter = 0;
    StagedMesh* current = nullptr;
    StagedMesh staged;
    bool animated = false;
    // Closes the mesh being read, if there is one, either at the next mesh or at the end of the
    // file. Once result is 1, any later mesh is discarded too. The counter moves on in both cases,
    // so keys follow the order of meshes in the file.
    auto finish = [&]() {
        if (!current) return;
        if (result == 0 && Valid(staged)) {
            Commit(model, counter, animated, staged, folder);
        } else {
            Discard(model, counter);
            result = 1;
        }
        current = nullptr;
        counter++;
    };
    while (!r.bad && r.left() >= 2) {
        const uint16_t id = r.u16();
        // The file header has an id and a line of text but no length, so it must be handled before
        // a length is read.
        if (id == 0x1000) {
            r.line();
            continue;
        }
        // Points at the chunk's id, because lengths count the 6 header bytes: start plus length is
        // the first byte after the chunk.
        const size_t start = r.at - 2;
        const uint32_t length = r.u32();
        // A mesh chunk's length is not needed: its chunks are read one by one up to the next mesh.
        if (r.bad || length < 6 || (id != 0x3000 && length - 6 > r.left())) {
            r.bad = true;
            break;
        }
        if (id == 0x3000) {
            finish();
            // A fresh value clears the tables, the counts and the skeleton name, so nothing of the
            // previous mesh reaches this one. finish has to run before it.
            staged = StagedMesh();
            current = &staged;
            animated = r.u8() != 0;
            int submesh = 0;
            // The mesh's chunks, up to the next mesh.
            while (!r.bad && r.left() >= 6) {
                const size_t at = r.at;
                const uint16_t cid = r.u16();
                const uint32_t clen = r.u32();
                if (clen < 6 || clen - 6 > r.left()) {
                    r.bad = true;  // a chunk running past the end: the file is cut short
                    break;
                }
                if (cid == 0x3000) {
                    // The header is given back, so the outer loop meets the next mesh as a new
                    // chunk and finishes this one.
                    r.at = at;
                    break;
                }
                if (cid == 0x4000) ReadSubMesh(r, staged, submesh++);
                else if (cid == 0x4100) ReadAssignment(r, clen, staged, staged.submeshBase);
                else if (cid == 0x7000) ReadAssignment(r, clen, staged, 0);
                else if (cid == 0x5000) ReadGeometry(r, staged);
                else if (cid == 0x6000) staged.skeleton = r.line();
                else r.at = at + clen;  // bounds and whatever this reader does not use
                if (staged.overLimit) break;
            }
            if (staged.overLimit) break;
        } else if (id == 0x7000 && current) {
            ReadAssignment(r, length, staged, 0);
        } else {
            r.at = start + length;
        }
    }
    // A mesh still open when reading broke off is marked so that Valid refuses it, even if the
    // tables gathered so far look complete.
    if (current && (r.bad || staged.overLimit)) staged.overLimit = true;
    finish();
    return result;
}

// ------------------------------------------------------------------------ skeleton
void RecursPivots(CNode* node, CMatrix parent) {
    CMatrix q;
    q.Id();
    q.Mq(node->Quaternion);
    // The node's own turn comes before those above it. Its sons receive the product, while the
    // node's own pivot uses only the parent's.
    const CMatrix m = q * parent;
    // Records the turn of everything above the node, without its own; the loader later turns key
    // axes by it.
    if (node->Id >= 0 && node->Id < OGRE_TRACKS) rpM[node->Id] = parent;
    if (node->Father) {
        CVector p = vmulDir(node->Pivot, parent);
        const CVector t = parent.Translation();
        node->Pivot.Init(p.x + t.x + node->Father->Pivot.x, p.y + t.y + node->Father->Pivot.y,
                         p.z + t.z + node->Father->Pivot.z);
    }
    for (int i = 0; i < node->NbSons && i < 16; i++) RecursPivots(node->Sons[i], m);
}

// Returns a new tree that the caller owns, or null when the file cannot be read. In that case the
// vertices keep the bone numbers of the mesh file, since their renumbering starts further down.
CTree* LOAD_SKELETON_OGRE(const char* folder, const char* name, BASIC3D_Mesh* mesh) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes((std::string(folder ? folder : "") + (name ? name : "")).c_str(), bytes)) return nullptr;
    ByteReader r(bytes.data(), bytes.size());

    // Node 0 is not in the file: it is a spare root for skeletons with several top bones. The
    // file's bones are nodes 1 and up, and handles and trackOf run parallel to nodes.
    std::vector<CNode*> nodes{new CNode(nullptr, 0)};
    nodes[0]->Pivot.Init(0, 0, 0);
    nodes[0]->Quaternion.Id();
    std::vector<int> handles{-1}, trackOf{-1};
    std::vector<std::pair<int, int>> links;
    std::vector<OgreTrack> tracks(OGRE_TRACKS);
    int track = -1, nextTrack = 1;
    bool parentSeen = false;

    // Searches from the newest bone down to node 1, so with a repeated handle the last bone wins.
    // It returns -1 for an unknown handle.
    auto nodeOfHandle = [&](int handle) {
        for (size_t i = nodes.size(); i-- > 1;)
            if (handles[i] == handle) return (int)i;
        return -1;
    };

    while (!r.bad && r.left() >= 2) {
        const uint16_t id = r.u16();
        if (id == 0x1000) {
            r.line();
            continue;
        }
        const uint32_t length = r.u32();
        // A chunk that does not fit ends the reading, and the tree is built from what came before
        // it.
        if (r.bad || length < 6 || length - 6 > r.left()) break;
        const size_t start = r.at, content = length - 6;
        switch (id) {
        case 0x4000:  // animation: its tracks follow as chunks
        case 0x5000:
            r.line();
            r.f32();
            // An animation is entered, so that its tracks are met by this same loop; a 0x5000
            // chunk is jumped over whole.
            if (id == 0x5000) r.at = start + content;
            break;
        case 0x4100:
            track = r.u16();
            // Keys that follow a track number out of range are dropped through the -1.
            if (track >= OGRE_TRACKS) track = -1;
            break;
        case 0x4110: {
            OgreKey k;
            k.rotation.Id();
            r.f32();
            if (content >= 5) {
                const float x = r.f32(), y = r.f32(), z = r.f32(), w = r.f32();
                // The file stores x, y, z, w, while Init takes w first.
                k.rotation.Init(w, x, y, z);
            }
            if (track >= 0 && tracks[(size_t)track].keys.size() < (size_t)OGRE_KEYS && !r.bad)
                tracks[(size_t)track].keys.push_back(k);
            // Moves to the chunk's end whatever was read, which passes over a move or scale after
            // the turn.
            r.at = start + content;
            break;
        }
        case 0x2000: {
            // Bones are accepted only before the first parent link and up to OGRE_BONES of them. A
            // refused bone is skipped by its name and then its content, as the length does not
            // cover the name.
            if (parentSeen || (int)nodes.size() > OGRE_BONES) {
                r.line();
                r.skip(content);
                break;
            }
            // The bone chunk's length leaves its name out: what follows the handle is the
            // content less the handle.
            r.line();
            const int handle = r.u16();
            // The writer's bones have a length of 36, so content is 30 and rest is 28: a position
            // of 12 bytes and a turn of 16, with no scale.
            const size_t rest = content >= 2 ? content - 2 : 0;
            CNode* n = new CNode(nullptr, (int)nodes.size());
            n->Quaternion.Id();
            n->Pivot.Init(0, 0, 0);
            if (rest >= 12) {
                const float x = r.f32(), y = r.f32(), z = r.f32();
                n->Pivot.Init(x, y, z);
            }
            if (rest >= 28) {
                const float x = r.f32(), y = r.f32(), z = r.f32(), w = r.f32();
                n->Quaternion.Init(w, x, y, z);
                // A zero quaternion cannot be normalised and becomes no turn at all.
                if (n->Quaternion.Norme() > 0) n->Quaternion.Normalise();
                else n->Quaternion.Id();
            }
            if (rest >= 40) r.skip(12);  // the scale, which the tree does not keep
            nodes.push_back(n);
            handles.push_back(handle);
            trackOf.push_back(-1);
            break;
        }
        case 0x3000: {
            parentSeen = true;
            const int child = r.u16(), parent = r.u16();
            links.emplace_back(child, parent);
            const int n = nodeOfHandle(child);
            // Track numbers are given out from 1 in the order of the links, not by handle. A bone
            // that is no link's child keeps -1 and gets keys without a turn.
            if (n > 0) trackOf[(size_t)n] = nextTrack++;
            r.at = start + content;
            break;
        }
        default:  // chunks this reader does not use, skipped whole
            r.at = start + content;
            break;
        }
    }

    // Parents in file order; a link that would close a loop is not made.
    for (const auto& l : links) {
        const int c = nodeOfHandle(l.first), p = nodeOfHandle(l.second);
        // Unknown handles are skipped, and the first link that gave a bone its parent stands
        // against later ones.
        if (c < 1 || p < 1 || nodes[(size_t)c]->Father) continue;
        bool loop = false;
        // Climbs from the parent to its topmost ancestor. Meeting the child on the way, or at once
        // when both are the same bone, means a loop, which would make the recursion over the tree
        // endless.
        for (CNode* a = nodes[(size_t)p]; a; a = a->Father)
            if (a == nodes[(size_t)c]) loop = true;
        if (loop) continue;
        if (nodes[(size_t)p]->Add(nodes[(size_t)c])) nodes[(size_t)c]->Father = nodes[(size_t)p];
    }

    CTree* tree = new CTree;
    tree->MakeEmpty();
    const int count = (int)nodes.size();
    tree->Palette = new CMatrix[(size_t)count];
    tree->Reference = new CMatrix[(size_t)count];
    for (int i = 0; i < count; i++) {
        tree->Palette[i].Id();
        tree->Reference[i].Id();
    }
    CObject3D* o = mesh ? mesh->object : nullptr;
    // Node 0 is the added root, so bone 0 of the file is node 1. The shift fits handles that run
    // 0, 1, 2 in file order.
    if (o)
        for (int v = 0; v < o->nVertices; v++)
            for (unsigned short& b : o->Vertices[v].Bones) b = (unsigned short)(b + 1);

    std::vector<int> orphans;
    for (int i = 1; i < count; i++)
        if (!nodes[(size_t)i]->Father) orphans.push_back(i);
    CNode* root = nodes[0];
    // A single top bone becomes the root itself, and node 0 is then unreached and deleted below.
    // With several, or with no bones at all, node 0 is the root.
    if (orphans.size() == 1) {
        root = nodes[(size_t)orphans[0]];
    } else {
        for (int i : orphans) {
            if (nodes[0]->Add(nodes[(size_t)i])) nodes[(size_t)i]->Father = nodes[0];
        }
    }
    CMatrix id;
    id.Id();
    // Clears what an earlier skeleton left, as the recursion writes only the entries of nodes it
    // reaches.
    for (CMatrix& m : rpM) m.Id();
    RecursPivots(root, id);

    for (int n = 1; n < count; n++) {
        CNode* node = nodes[(size_t)n];
        const int t = trackOf[(size_t)n];
        for (int m = 0; m < NODE_KEYS; m++) {
            node->KeyEuler[m].Init(0, 0, 0);
            node->KeyQuaternion[m].Id();
            // Keys past the end of the track, or of a bone without one, stay at the identity set
            // just above.
            if (t < 0 || t >= OGRE_TRACKS || m >= (int)tracks[(size_t)t].keys.size()) continue;
            CVector axis;
            float angle;
            tracks[(size_t)t].keys[(size_t)m].rotation.GetAxisAngle(&axis, &angle);
            // The file's turn is about the axes of the parent at rest. Its axis is turned into the
            // model's axes and the angle kept, because the rest turns are removed from the nodes
            // below.
            node->KeyQuaternion[m].AxisAngle(vmulPoint(axis, rpM[n]), angle);
        }
    }
    for (int i = 0; i < count; i++) {
        // The rest turns now live in the pivots and key axes, so keeping them here would apply
        // them twice. This must come after RecursPivots, which reads them.
        nodes[(size_t)i]->Quaternion.Id();
        // The Id must equal the index in nodes, as the walk below marks nodes through it.
        nodes[(size_t)i]->Id = i;
    }
    // Nodes the root does not reach belong to no walk of the tree: released here.
    std::vector<char> reached((size_t)count, 0);
    std::vector<CNode*> stack{root};
    while (!stack.empty()) {
        CNode* n = stack.back();
        stack.pop_back();
        reached[(size_t)n->Id] = 1;
        for (int i = 0; i < n->NbSons; i++) stack.push_back(n->Sons[i]);
    }
    for (int i = 0; i < count; i++)
        if (!reached[(size_t)i]) delete nodes[(size_t)i];  // its parent, if any, is unreached too
    tree->Root = root;
    if (o)
        for (int v = 0; v < o->nVertices; v++)
            for (unsigned short& b : o->Vertices[v].Bones) b = (unsigned short)(b * 4);
    return tree;
}

// ------------------------------------------------------------------------ writing
namespace {

class OgreBytes : public ByteWriter {
public:
    // Opens a chunk; close() writes its length once its content is in.
    size_t open(uint16_t id) {
        // The position returned is that of the length field, not of the id; close needs exactly
        // this value. Chunks may nest if the inner ones are closed first.
        u16(id);
        const size_t at = b.size();
        u32(0);
        return at;
    }
    void close(size_t at) {
        // The 2 adds the id in front of the length field, so an empty chunk gets 4 + 2 = 6. The
        // bytes go in lowest first.
        const uint32_t length = (uint32_t)(b.size() - at + 2);
        for (int i = 0; i < 4; i++) b[at + (size_t)i] = (unsigned char)(length >> (8 * i));
    }
    void line(const char* s) {
        text(s, std::strlen(s));
        byte('\n');
    }
};

// The skin's place: its position turned back by its rotation, added to its points and bones.
CVector SkinPlace(const CObject3D* o) {
    // Adding the turned-back position before the rotation equals adding Coo after it, so points
    // and bones can share one offset without the file holding the object's turn.
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    return vmulPoint(o->Coo, R.Inverse4x4());
}

// The skeleton file of a skin: its bones at rest (each placed from its parent, not turned),
// their links and, with keys, one animation of a key per STEP seconds, each key's turn and move
// from the rest.
std::vector<unsigned char> OgreSkeletonBytes(const SkinBoneOrder& bones, const CVector& place, int K, double step) {
    OgreBytes w;
    w.u16(0x1000);
    w.line("[Serializer_v1.10]");
    const int B = (int)bones.nodes.size();
    // All bones are written before the first link, since the reader takes no bone after one.
    for (int i = 0; i < B; i++) {
        const CNode* n = bones.nodes[(size_t)i];
        char name[32];
        std::snprintf(name, sizeof name, "bone%d", i);
        const size_t c = w.open(0x2000);
        w.line(name);
        w.u16((uint16_t)i);
        // Undoes what RecursPivots does for unturned parents: a pivot at (0,3,0) under a father at
        // (0,2,0) is written as (0,1,0).
        const CVector at = n->Father ? vsub(n->Pivot, n->Father->Pivot) : vadd(n->Pivot, place);
        for (float f : {at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, 1.0f}) w.f32(f);
        w.close(c);
        // The length of a bone leaves its name out, as Ogre's tools write and read it.
        const uint32_t length = (uint32_t)(w.b.size() - c + 2 - std::strlen(name) - 1);
        for (int k = 0; k < 4; k++) w.b[c + (size_t)k] = (unsigned char)(length >> (8 * k));
    }
    for (int i = 0; i < B; i++) {
        const CNode* n = bones.nodes[(size_t)i];
        const int parent = n->Father ? bones.Of((unsigned short)n->Father->Id) : -1;
        // A bone whose father is absent from the order gets no link and so stands as a top bone.
        if (parent < 0) continue;
        const size_t c = w.open(0x3000);
        w.u16((uint16_t)i);
        w.u16((uint16_t)parent);
        w.close(c);
    }
    if (K > 0) {
        const size_t a = w.open(0x4000);
        w.line("Anim");
        w.f32((float)(K * step));
        for (int i = 0; i < B; i++) {
            const CNode* n = bones.nodes[(size_t)i];
            const size_t t = w.open(0x4100);
            w.u16((uint16_t)i);
            // Runs to K inclusive: with K = 10 and a step of 0.1 there are 11 keys, from 0 to 1.0
            // seconds, which matches the animation's length of K * step.
            for (int k = 0; k <= K; k++) {
                CMatrix r;
                r.Id();
                r.RotationDegre(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
                // The editor's angles are applied first and the key's quaternion after them; the
                // order matters, as turns do not commute.
                r.Mq(n->KeyQuaternion[k]);
                CQuaternion q;
                q.From(r);
                if (q.Norme() > 0) q.Normalise();
                else q.Id();
                const CVector& move = n->KeyTranslation[k];
                const size_t f = w.open(0x4110);
                for (float v : {(float)(k * step), q.x, q.y, q.z, q.w, move.x, move.y, move.z}) w.f32(v);
                w.close(f);
            }
            w.close(t);
        }
        w.close(a);
    }
    return w.b;
}

void Element(OgreBytes& w, uint16_t source, uint16_t type, uint16_t semantic, uint16_t offset) {
    const size_t c = w.open(0x5110);
    w.u16(source);
    w.u16(type);
    w.u16(semantic);
    w.u16(offset);
    w.u16(0);
    w.close(c);
}

}  // namespace

bool SAVE_OGRE(const char* path, BASIC3D* model) {
    OgreBytes w;
    w.u16(0x1000);
    w.line("[MeshSerializer_v1.40]");
    // The first skin goes with its skeleton, a file named as the mesh beside it.
    const std::string given = path;
    // For "out/ship.v2.mesh" the stem is "ship.v2" and the skeleton goes to
    // "out/ship.v2.skeleton". Only the last dot of the file name is cut, so dots in folder names
    // do no harm.
    const size_t slash = given.find_last_of('/');
    std::string stem = given.substr(slash == std::string::npos ? 0 : slash + 1);
    if (stem.find('.') != std::string::npos) stem.resize(stem.find_last_of('.'));
    const std::string skeletonName = stem + ".skeleton";
    const std::string skeletonPath = given.substr(0, slash == std::string::npos ? 0 : slash + 1) + skeletonName;
    std::vector<unsigned char> skeleton;
    int k = 0;
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        // The skeleton bytes double as the flag for the first skin: once they are filled, later
        // skinned meshes are written as plain ones. An empty stem leaves no name for a skeleton,
        // so no skin is written.
        const bool skin = skeleton.empty() && mesh->tree && mesh->tree->Root && !stem.empty();
        // Must run before Calc and NormCalc are read below.
        o->Calculate();
        std::vector<CVector> points((size_t)o->nVertices), normals((size_t)o->nVertices);
        const CVector place = skin ? SkinPlace(o) : CVector{0, 0, 0};
        for (int v = 0; v < o->nVertices; v++) {
            // A skin stands in its own axes, as its bones do; the others as the scene places them.
            points[(size_t)v] = skin ? vadd(o->Vertices[v].Stok, place) : o->Vertices[v].Calc;
            normals[(size_t)v] = skin ? o->Vertices[v].Norm : o->Vertices[v].NormCalc;
        }
        // The same order numbers the bones in the vertices here and in the skeleton file, so the
        // two files agree.
        const SkinBoneOrder bones = skin ? SkinBoneOrder(mesh->tree) : SkinBoneOrder(nullptr);
        char name[64];
        std::snprintf(name, sizeof name, "object%d", k++);
        // The model's own mesh is renamed as well: its old name is freed and replaced by the one
        // written.
        std::free(mesh->name);
        mesh->name = BASIC3D_CopyText(name);
        const size_t meshChunk = w.open(0x3000);
        w.byte(skin ? 1 : 0);
        const size_t sub = w.open(0x4000);
        w.line(name);
        // The submesh does not use shared geometry; the 1 after the index count says that its
        // indices are 32 bits wide.
        w.byte(0);
        w.u32((uint32_t)o->nFaces * 3);
        w.byte(1);
        for (int f = 0; f < o->nFaces; f++) {
            w.u32((uint32_t)o->Faces[f].v0);
            w.u32((uint32_t)o->Faces[f].v2);
            w.u32((uint32_t)o->Faces[f].v1);
        }
        const size_t geometry = w.open(0x5000);
        w.u32((uint32_t)o->nVertices);
        const size_t decl = w.open(0x5100);
        // Three buffers are declared: 0 holds position and normal, 1 colour and mapping, 2 blend
        // indices and weights. Sources, offsets and types must match what the buffer calls below
        // write.
        Element(w, 0, 2, 1, 0);
        Element(w, 0, 2, 4, 12);
        Element(w, 2, 9, 3, 0);
        Element(w, 2, 2, 2, 4);
        Element(w, 1, 11, 5, 0);
        Element(w, 1, 1, 7, 4);
        w.close(decl);
        // The size must equal the bytes the callback writes for one vertex, because readers step
        // through the data by it: 6 floats for the 24 of buffer 0.
        auto buffer = [&](uint16_t bind, uint16_t size, const auto& vertex) {
            const size_t vb = w.open(0x5200);
            w.u16(bind);
            w.u16(size);
            const size_t data = w.open(0x5210);
            for (int v = 0; v < o->nVertices; v++) vertex(o->Vertices[v]);
            w.close(data);
            w.close(vb);
        };
        buffer(0, 24, [&](const CVertex& v) {
            // The vertex's index is recovered from its address, as points and normals are parallel
            // to the object's vertex array.
            const size_t i = (size_t)(&v - o->Vertices);
            const CVector &p = points[i], &q = normals[i];
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z}) w.f32(f);
        });
        buffer(1, 12, [&](const CVertex& v) {
            w.u32(0);
            w.f32(v.Map.x);
            w.f32(v.Map.y);
        });
        // The blend indices (four bytes) and the first three weights; without bones, four
        // weights of 1 (the blend index bytes are the first float's).
        buffer(2, 16, [&](const CVertex& v) {
            if (!skin) {
                for (int i = 0; i < 4; i++) w.f32(1.0f);
                return;
            }
            for (int i = 0; i < 4; i++) {
                // A slot without weight, with an unknown bone or with a number that does not fit a
                // byte is written as index 0.
                const int h = v.Weights[i] > 0 ? bones.Of(v.Bones[i]) : -1;
                w.byte((unsigned char)(h < 0 || h > 255 ? 0 : h));
            }
            for (int i = 0; i < 3; i++) w.f32(v.Weights[i] > 0 && bones.Of(v.Bones[i]) >= 0 ? v.Weights[i] : 0.0f);
        });
        w.close(geometry);
        // A skin's vertices each name their bones and weights.
        for (int v = 0; skin && v < o->nVertices; v++)
            for (int i = 0; i < 4; i++) {
                const int h = bones.Of(o->Vertices[v].Bones[i]);
                if (h < 0 || o->Vertices[v].Weights[i] <= 0) continue;
                // Each record comes to 6 + 4 + 2 + 4 = 16 bytes, the length at which
                // ReadAssignment expects a weight.
                const size_t a = w.open(0x4100);
                w.u32((uint32_t)v);
                w.u16((uint16_t)h);
                w.f32(o->Vertices[v].Weights[i]);
                w.close(a);
            }
        w.close(sub);
        if (skin) {
            const size_t link = w.open(0x6000);
            w.line(skeletonName.c_str());
            w.close(link);
            // Keys are read up to K inclusive, so K stops at the last slot of the key arrays. A K
            // of 0 writes a skeleton without an animation.
            const int K = KEYFRAMER_KEYNUM < 0 ? 0 : std::min(KEYFRAMER_KEYNUM, NODE_KEYS - 1);
            skeleton = OgreSkeletonBytes(bones, place, K, KeyStepSeconds(mesh->tree, 0.1));
        }
        // The bounds: the box of the points and the radius of the sphere about the origin that
        // holds them (Ogre's own tools refused a mesh without them).
        CVector lo{0, 0, 0}, hi{0, 0, 0};
        float radius = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = points[(size_t)v];
            // The box starts at the first point, not at the origin: points with x from 5 to 9 must
            // not give 0 to 9. A mesh without vertices keeps a zero box.
            if (v == 0) lo = hi = p;
            lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            radius = std::max(radius, p.Norme());
        }
        const size_t bounds = w.open(0x9000);
        for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, radius}) w.f32(f);
        w.close(bounds);
        // Closed after the bounds, so that the mesh's length covers everything written for it.
        w.close(meshChunk);
    }
    const auto write = [](const std::vector<unsigned char>& bytes) {
        // The returned callback holds a reference, so the byte vector must live until ExportSave
        // returns; both vectors used are locals of this function.
        return [&bytes](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); };
    };
    // The skeleton is saved first, and if that fails the mesh is not written, so no new mesh names
    // a skeleton that could not be saved.
    if (!skeleton.empty() && !ExportSave(skeletonPath.c_str(), "Ogre skeleton", write(skeleton))) return false;
    return ExportSave(path, "Ogre mesh", write(w.b));
}
