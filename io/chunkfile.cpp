// The model's own chunk file ("XXX3Dv1.1": a short header, then one packed stream of tagged
// chunks) and the three older raw single-mesh files that Load tells apart by their first bytes.
//
// The chunk reader walks the stream twice: a first walk checks every count, index and length
// against the data and builds nothing; only a stream that passes it whole is read into the model,
// so a damaged file leaves the model as it was. Chunks carry no length: a tag the reader does not
// know ends the walk as damaged.
#include "io/basic3d.h"

#include "core/messages.h"
#include "core/utf8.h"
#include "image/dispatch.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Weights checks a vertex's count against this before it fills a local array of the same size.
constexpr int CHUNK_WEIGHTS = 32;    // influences of one vertex
// Save cuts longer animations to this number, since Frames and Keys refuse a morph chunk that has
// more.
constexpr int CHUNK_FRAMES = 1024;   // morph frames of one object
// Ten bits hold 0 to 1023, so the largest packed value unpacks to the far end of the extent.
constexpr float UNPACK = 0.0009775171f;  // 1/1023 as a float
// Both bits change what ChunkWalk::Mesh expects: 8 ends the chunk after the body, and 4 adds
// weight records after the faces. Save masks them out because it writes a vertex count for each
// mesh and no weights; a bit left set would make the reader lose its place in the stream.
constexpr int CHUNK_MESH_FLAGS = 4 | 8;  // weight records, no geometry: the writer writes neither

// Tags stand in the stream as four bytes without a closing zero, so they are compared by length
// and not as C strings.
bool Tag(const char* tag, const char* name) { return std::memcmp(tag, name, 4) == 0; }

void StoreTag(CDataContainer& c, const char* tag) { c.store(tag, 4); }
// x, y, z, w is the order on file; Save uses this for both rotations of a mesh.
void StoreRotation(CDataContainer& c, const CQuaternion& q) {
    c.storeFloat(q.x);
    c.storeFloat(q.y);
    c.storeFloat(q.z);
    c.storeFloat(q.w);
}

// The mesh body of MESH, CAM_ and LIGH.
struct Body {
    // The body is read here first and copied to a mesh afterwards, so the checking walk can run
    // the same reads with no mesh at hand.
    std::string name;
    int parent = 0;
    CVector position, scale, pivot, pivotScale;
    CQuaternion rotation, pivotRotation;
};

void ReadBody(CDataReader& r, Body& b) {
    // readString hands over a malloc'd text, or null, which becomes an empty name. The order of
    // the reads below is the file format and has to match the stores in Save.
    char* name = r.readString();
    b.name = name ? name : "";
    std::free(name);
    b.parent = r.readInt();
    b.position = r.readVector();
    b.rotation = r.readQuaternion();
    b.scale = r.readVector();
    b.pivot = r.readVector();
    b.pivotRotation = r.readQuaternion();
    b.pivotScale = r.readVector();
}

// BASIC3D_Mesh::Affect: the body into the mesh, rotations normalised.
void Affect(BASIC3D_Mesh& m, const Body& b) {
    // The name is released with free, here and in the other loaders, so its replacement has to
    // come from malloc.
    std::free(m.name);
    m.name = static_cast<char*>(std::malloc(b.name.size() + 1));
    std::memcpy(m.name, b.name.c_str(), b.name.size() + 1);
    m.parent = b.parent;
    m.position = b.position;
    m.rotation = b.rotation;
    m.scale = b.scale;
    m.pivot = b.pivot;
    m.pivotRotation = b.pivotRotation;
    m.pivotScale = b.pivotScale;
    // A zero quaternion has no direction to normalise and is kept as read.
    if (m.rotation.Norme() > 0.0f) m.rotation.Normalise();
    if (m.pivotRotation.Norme() > 0.0f) m.pivotRotation.Normalise();
}

// N morph frames of V positions (packed in 10 bits an axis inside lo + extent, or plain
// vectors) become the object's keys, each vertex with its rest normal.
void ReadFrames(CDataReader& r, CObject3D* o, int N, int V, bool packed, CVector lo, CVector extent) {
    // The caller must have made sure that the object has V vertices and that N is at most
    // CHUNK_FRAMES: neither is checked here, and the vertices' normals are read by the same index
    // as the positions.
    ReleaseKeys(o);
    for (int k = 0; k < N; k++) {
        // Six floats a vertex, position then normal. An object without vertices still gets an
        // array of one record, so its frames are not null.
        float* key = new float[(size_t)(V > 0 ? V : 1) * 6];
        for (int i = 0; i < V; i++) {
            CVector p;
            if (packed) {
                // x sits in bits 20 to 29, y in 10 to 19 and z in 0 to 9. With lo -1 and extent 2,
                // a field of 0 gives -1, 1023 gives 1 and 512 gives about 0.001.
                const uint32_t q = r.readUInt();
                p.x = (float)((q >> 20) & 1023) * extent.x * UNPACK + lo.x;
                p.y = (float)((q >> 10) & 1023) * extent.y * UNPACK + lo.y;
                p.z = (float)(q & 1023) * extent.z * UNPACK + lo.z;
            } else {
                p = r.readVector();
            }
            const CVector& n = o->Vertices[i].Norm;
            float* rec = key + 6 * (size_t)i;
            rec[0] = p.x, rec[1] = p.y, rec[2] = p.z;
            rec[3] = n.x, rec[4] = n.y, rec[5] = n.z;
        }
        o->Keys[k] = key;
    }
    o->nKeys = N;
    o->Rare->KeySelected = 0;
}

// Bytes still unread.
long long Left(const CDataReader& r) { return (long long)r.size - r.cursor; }

// A skip past the end moves to the end and raises overrun, so callers find it with the same test
// they use after reads. Otherwise n is at most what is left, which fits the int cursor.
void Skip(CDataReader& r, long long n) {
    if (n > Left(r)) {
        r.cursor = r.size;
        r.overrun = 1;
    } else {
        r.cursor += (int)n;
    }
}

// A count of records of `each` bytes that the rest of the data can hold.
bool Fits(const CDataReader& r, long long count, long long each) { return count >= 0 && count * each <= Left(r); }

// One set of methods serves both walks. Each method reads or skips the same bytes whether model is
// null or not, and only the building depends on it. A field read in one walk alone would shift
// everything after it, so keep reads outside the tests on model and o.
class ChunkWalk {
public:
    // Null: the checking walk.
    BASIC3D* model;
    // Vertex count of every key's object as the walk goes: the model's own first.
    std::map<int, int> objects;

    // Starting from the objects already in the model lets a stream with only animation chunks, as
    // Save writes with flag 4, be checked against the meshes it is meant for.
    explicit ChunkWalk(BASIC3D* m, BASIC3D& target) : model(m) {
        for (CMapElement<int, BASIC3D_Mesh>* e = target.meshes.first; e; e = e->next)
            if (e->data.object && objects.find(e->key) == objects.end()) objects[e->key] = e->data.object->nVertices;
    }

    // The walk succeeds at ENDF or at the plain end of the data; Save writes no ENDF and relies on
    // the second. The methods return false for bad values, and overrun is tested after each chunk
    // to catch reads past the end.
    bool Walk(CDataReader& r, BASIC3D& target) {
        while (!r.eod()) {
            char tag[4];
            r.readData(tag, 4);
            if (r.overrun) return false;
            bool ok;
            if (Tag(tag, "MESH")) ok = Mesh(r);
            else if (Tag(tag, "ANI2")) ok = Frames(r, true);
            else if (Tag(tag, "ANI3")) ok = Frames(r, false);
            else if (Tag(tag, "ANIM")) ok = Keys(r);
            else if (Tag(tag, "TEX_") || Tag(tag, "TE2_")) ok = Texture(r, Tag(tag, "TE2_"));
            else if (Tag(tag, "MAT_")) ok = Material(r);
            else if (Tag(tag, "INFO")) ok = Info(r, target);
            else if (Tag(tag, "HDR_")) {
                // 24 bytes are six 32-bit values, the size of the header that Save puts after the
                // same tag at the start of the file.
                Skip(r, 24);
                ok = true;
            } else if (Tag(tag, "CAM_")) ok = Camera(r, false);
            else if (Tag(tag, "LIGH")) ok = Camera(r, true);
            else if (Tag(tag, "ENDF")) return true;
            else return false;  // without lengths nothing after an unknown tag can be found
            if (!ok || r.overrun) return false;
        }
        return true;
    }

private:
    // INFO values act on later chunks through model->info: Mesh copies the first two into extra
    // and Keys takes the third as animNamesLength. An INFO chunk therefore has to come before the
    // chunks it is meant for.
    int info[3] = {0, 0, 0};

    bool Mesh(CDataReader& r) {
        const int flags = r.readInt();
        const int key = r.readInt();
        Body b;
        ReadBody(r, b);
        if (r.overrun) return false;
        BASIC3D_Mesh* m = nullptr;
        // Body and flags are set even when no geometry follows; the mesh then keeps the object it
        // had.
        if (model) {
            m = model->MeshWithKey(key);
            m->flags = flags;
            m->extra[0] = model->info[0];
            m->extra[1] = model->info[1];
            Affect(*m, b);
        }
        if (flags & 8) return true;
        const int V = r.readInt();
        // A negative count, -1 from Save, means that no geometry follows, and then there is no
        // face count to read either.
        if (V < 0) return !r.overrun;
        const int F = r.readInt();
        // A vertex takes 20 bytes (three position floats, two map floats) and so does a face (five
        // ints). A V of 1000 with fewer than 20000 bytes left is refused here, before Init
        // allocates anything for it.
        if (r.overrun || !Fits(r, V, 20) || !Fits(r, F, 20)) return false;
        CObject3D* o = nullptr;
        if (model) {
            o = new CObject3D;
            o->Coo = b.position;
            o->Rot.Init(0, 0, 0);
            o->Init(V, F);
        }
        for (int i = 0; i < V; i++) {
            const CVector p = r.readVector();
            const CVector2 map = r.readMap();
            // The checking walk has no object, but it must still read the vertex to move the
            // cursor.
            if (!o) continue;
            CVertex& v = o->Vertices[i];
            v.Stok = p;
            v.Map = map;
            v.Diffuse.Init(1, 1, 1, 1);
        }
        for (int i = 0; i < F; i++) {
            int abc[3];
            for (int& k : abc) k = r.readInt();
            r.readInt();
            const int t = r.readInt();
            // Indices are tested in both walks before a face is made from them, since the normals
            // computed below go through them to the vertices.
            for (int k : abc)
                if (k < 0 || k >= V) return Drop(o);
            if (!o) continue;
            CFace& f = o->Faces[i];
            f.Init(abc[0], abc[1], abc[2]);
            f.nT = (short)t;
        }
        if (flags & 4 && !Weights(r, V, o)) return Drop(o);
        if (r.overrun) return Drop(o);
        // The count is recorded once the whole chunk has passed. A second MESH with the same key
        // overwrites it, so later frames are measured against the object they will really meet.
        objects[key] = V;
        if (!o) return true;
        o->SetFaces();
        if (model->smoothing) o->CalculateNormalsSmoothingGroups2();
        else o->CalculateNormalsSmoothingGroups();
        for (int i = 0; i < F; i++) {
            o->Faces[i].tag = 0;
            o->Faces[i].Flag = 0;
        }
        o->nKeys = 0;
        DeleteSceneMesh(m->object);  // a replaced object is released
        m->object = o;
        return true;
    }

    // Until the end of Mesh the new object belongs to no mesh, so each failure after its creation
    // has to release it through here. In the checking walk o is null.
    static bool Drop(CObject3D* o) {
        DeleteSceneMesh(o);
        return false;
    }

    // The weight records of a skinned mesh: per vertex its influences, then T 8-byte records
    // skipped.
    bool Weights(CDataReader& r, int V, CObject3D* o) {
        // Only the sign of W matters: below zero nothing follows, otherwise there is one record
        // for each of the V vertices, whatever W says.
        const int W = r.readInt();
        if (W < 0) return !r.overrun;
        // The closing parentheses zero-initialise plain members, so vertices not reached when the
        // data breaks off do not hold random counts.
        if (o) o->WeightRecords = new CVertexWeights[V > 0 ? V : 1]();
        for (int i = 0; i < V; i++) {
            const int c = r.readInt();
            // An influence takes 24 bytes: 12 for its position and 12 for key, index and weight.
            // The upper bound must be tested before the loops below, which write c entries into an
            // array of CHUNK_WEIGHTS.
            if (r.overrun || c < 0 || c > CHUNK_WEIGHTS || !Fits(r, c, 24)) return false;
            CVector at[CHUNK_WEIGHTS];
            // All positions of a vertex come first and then all its key, index and weight triples,
            // so the positions wait in an array until their triples arrive.
            for (int k = 0; k < c; k++) at[k] = r.readVector();
            for (int k = 0; k < c; k++) {
                const int key = r.readInt();
                const int index = r.readInt();
                const float weight = r.readFloat();
                if (!o) continue;
                CWeightInfluence& w = o->WeightRecords[i].Influences[k];
                w.Position = at[k];
                w.Key = (uint16_t)key;
                w.Index = (uint16_t)index;
                w.Weight = weight;
            }
            if (o) o->WeightRecords[i].Count = (uint16_t)c;
        }
        const int T = r.readInt();
        if (T >= 0) {
            if (!Fits(r, T, 8)) return false;
            Skip(r, 8LL * T);
        }
        return !r.overrun;
    }

    // ANI2 (packed positions) and ANI3 (plain vectors).
    bool Frames(CDataReader& r, bool packed) {
        const int key = r.readInt();
        const int N = r.readInt();
        r.readInt();
        const int flags = r.readInt();
        if (r.overrun) return false;
        // Without bit 0x40 the chunk ends after its four ints and the model is left alone.
        if (!(flags & 0x40)) return true;
        const int L = r.readInt();
        const int V = r.readInt();
        if (r.overrun || L < 0 || !Fits(r, L, 1)) return false;
        // The extra byte stays zero and closes the text, whether or not the file's names end in
        // one. The names are held here until the old ones are released.
        std::vector<char> names((size_t)L + 1, 0);
        if (L > 0) r.readData(names.data(), L);
        CVector lo = vmake(0, 0, 0), hi = lo;
        if (packed) {
            lo = r.readVector();
            hi = r.readVector();
        }
        if (r.overrun || N < 0 || N > CHUNK_FRAMES || V < 0) return false;
        const long long each = packed ? 4 : 12;
        // The product is taken in 64 bits: 1024 frames of 3 million vertices already exceed a
        // 32-bit int. The limits on N and V just above keep it from being negative.
        if (N > 0 && !Fits(r, (long long)N * V, each)) return false;
        const auto known = objects.find(key);
        const bool usable = known != objects.end();
        // Frames of another vertex count than the object's would be read past its vertices.
        if (usable && N > 0 && V != known->second) return false;
        BASIC3D_Mesh* m = model ? model->MeshWithKey(key) : nullptr;
        CObject3D* o = m ? m->object : nullptr;
        // The checking walk ends up here for each chunk because it has no object; the reading walk
        // does so when the key has no geometry. The positions are stepped over so that the next
        // tag is found.
        if (!usable || !o) {
            Skip(r, (long long)N * V * each);
            return !r.overrun;
        }
        // The two corners of the box become corner and extent. For ANI3 both are zero and unused.
        ReadFrames(r, o, N, V, packed, lo, vsub(hi, lo));  // releases the old keys and names first
        std::free(o->KeyNames);
        o->KeyNames = static_cast<char*>(std::malloc((size_t)L + 1));
        std::memcpy(o->KeyNames, names.data(), (size_t)L + 1);
        m->animNamesLength = L;
        m->animFrames = N;
        return !r.overrun;
    }

    // ANIM comes in two forms: with bit 0x40 it holds plain morph frames like ANI3 but without a
    // names text, otherwise a list of position and rotation keys.
    bool Keys(CDataReader& r) {
        const int key = r.readInt();
        const int N = r.readInt();
        r.readInt();
        const int flags = r.readInt();
        if (r.overrun || N < 0) return false;
        if (flags & 0x40) {
            const int H = r.readInt();
            const int V = r.readInt();
            if (r.overrun || V < 0 || N > CHUNK_FRAMES || (N > 0 && !Fits(r, (long long)N * V, 12))) return false;
            const auto known = objects.find(key);
            // As in Frames, another vertex count than the object's would read normals past its
            // vertices.
            if (known != objects.end() && N > 0 && V != known->second) return false;
            BASIC3D_Mesh* m = model ? model->MeshWithKey(key) : nullptr;
            CObject3D* o = m ? m->object : nullptr;
            if (!o) {
                Skip(r, (long long)N * V * 12);
                return !r.overrun;
            }
            m->animNamesLength = H;
            ReadFrames(r, o, N, V, false, vmake(0, 0, 0), vmake(0, 0, 0));
            m->animFrames = N;
            return !r.overrun;
        }
        // Each record starts with a 4-byte frame number. Bit 1 adds a rotation (4 + 16 = 20), bit
        // 2 a position (4 + 12 = 16), neither adds both (32). With both bits set bit 1 wins, and
        // hasRotation and hasPosition below have to agree with that.
        const long long each = (flags & 1) ? 20 : (flags & 2) ? 16 : 32;
        if (!Fits(r, N, each)) return false;
        BASIC3D_Mesh* m = model ? model->MeshWithKey(key) : nullptr;
        if (m) m->animNamesLength = model->info[2];
        for (int i = 0; i < N; i++) {
            const int frame = r.readInt();
            CVector p = vmake(0, 0, 0);
            CQuaternion q;
            q.Id();
            const bool hasRotation = !(flags & 2) || (flags & 1);
            const bool hasPosition = !(flags & 1);
            if (hasPosition) p = r.readVector();
            if (hasRotation) q = r.readQuaternion();
            if (!m) continue;
            BASIC3D_Key* k = nullptr;
            // Keys are matched by frame number, so a chunk of rotations and a later chunk of
            // positions for the same frame fill one key, and a repeated frame overwrites the part
            // it carries.
            for (BASIC3D_Key* e = m->keys.GetFirst(); e; e = m->keys.GetNext())
                if (e->frame == frame) {
                    k = e;
                    break;
                }
            if (!k) {
                k = m->keys.InsertLast();
                k->frame = frame;
            }
            if (hasRotation) {
                if (!k->rotation) k->rotation = new CQuaternion;
                *k->rotation = q;
                if (k->rotation->Norme() > 0.0f) k->rotation->Normalise();
            } else if (!k->rotation) {
                k->rotation = new CQuaternion;
                k->rotation->Id();
            }
            if (hasPosition) {
                if (!k->position) k->position = new CVector;
                *k->position = p;
            } else if (!k->position) {
                k->position = new CVector(vmake(0, 0, 0));
            }
        }
        return !r.overrun;
    }

    bool Texture(CDataReader& r, bool second) {
        const int id = r.readInt();
        char* name = r.readString();
        // TEX_ carries just id and name, so these defaults stand for it; TE2_ replaces them all.
        int tiling[2] = {8, 8};
        float mapping[4] = {0, 0, 1, 1};
        CMatrix uv;
        uv.Id();
        if (second) {
            tiling[0] = r.readInt();
            tiling[1] = r.readInt();
            for (float& f : mapping) f = r.readFloat();
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++) uv.m[i][j] = r.readFloat();
        }
        // The name belongs to whoever holds it last: a texture that is added keeps it, and in the
        // checking walk or after an overrun it has to be freed here.
        if (!model || r.overrun) {
            std::free(name);
            return !r.overrun;
        }
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = id;
        t->name = name;
        t->tiling[0] = tiling[0];
        t->tiling[1] = tiling[1];
        std::memcpy(t->mapping, mapping, sizeof mapping);
        t->uvMatrix = uv;
        return true;
    }

    bool Material(CDataReader& r) {
        BASIC3D_MATERIAL m;
        // The record is the struct's own memory, as Save writes it. Changing the size or member
        // order of BASIC3D_MATERIAL therefore changes the file format.
        r.readData(&m, (int)sizeof m);
        if (r.overrun) return false;
        if (model) *model->materials.InsertLast() = m;
        return true;
    }

    bool Info(CDataReader& r, BASIC3D&) {
        for (int& v : info) v = r.readInt();
        if (model) std::memcpy(model->info, info, sizeof info);
        return !r.overrun;
    }

    bool Camera(CDataReader& r, bool light) {
        // The two kinds differ before and after the shared body: a light has its key right after
        // the flags, while a camera has an int and a float in between. The tail is 12 bytes for a
        // camera, and 20 for a light plus an int when bit 0x40 is set.
        const int flags = r.readInt();
        int key;
        if (light) {
            key = r.readInt();
        } else {
            r.readInt();
            r.readFloat();
            key = r.readInt();
        }
        Body b;
        ReadBody(r, b);
        if (light) {
            if (flags & 0x40) r.readInt();
            Skip(r, 20);
        } else {
            Skip(r, 12);
        }
        if (r.overrun) return false;
        if (model) {
            // Only flags and body are stored; the values around them are passed over and an object
            // the mesh already has is kept.
            BASIC3D_Mesh* m = model->MeshWithKey(key);
            m->flags = flags;
            Affect(*m, b);
        }
        return true;
    }
};

// The first three bytes are not compared, so any prefix is accepted where Save writes "XXX".
bool IsChunkFile(const std::vector<unsigned char>& b) { return b.size() >= 9 && std::memcmp(&b[3], "3Dv1.1", 6) == 0; }

// Building the value from single bytes works at any address and with any byte order of the
// machine; fields of the raw files need not be aligned.
uint32_t U32(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t U16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
// Going through 16 bits restores the sign: bytes FF FF give 65535 in U16 and -1 here.
int16_t S16(const unsigned char* p) { return (int16_t)U16(p); }
float F32(const unsigned char* p) {
    const uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The one mesh of an older raw file, key 0: the object and the plain transform.
void PlaceRawMesh(BASIC3D& model, CObject3D* o, const char* name) {
    // The raw formats have no textures or groups that LoadRaw reads, so each face starts from
    // zero. nFaces must already be final, because faces past it are not set.
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.nT = 0;
        f.tag = 0;
        f.Flag = 0;
        f.ref = 0;
    }
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    o->SetFaces();
    o->CalculateNormals(-1);
    CopyUtf8(o->Name, sizeof o->Name, name);
    BASIC3D_Mesh* m = model.MeshWithKey(0);
    std::free(m->name);
    m->name = BASIC3D_CopyText(name);
    // The model takes over o here; an object already at key 0 is released first.
    DeleteSceneMesh(m->object);
    m->object = o;
    m->flags = 1;
    m->extra[0] = m->extra[1] = 0;
    m->position.Init(0, 0, 0);
    m->rotation.Id();
    m->scale.Init(1, 1, 1);
    m->pivot.Init(0, 0, 0);
    m->pivotRotation.Id();
    m->pivotScale.Init(1, 1, 1);
}

// Older raw files: a float file ("3Dv1.0"), a packed 16-bit file ('B', '!', 0) or a polygon
// 16-bit file. Every count is checked against the file's size before anything is made.
bool LoadRaw(BASIC3D& model, const std::vector<unsigned char>& b) {
    const size_t size = b.size();
    const unsigned char* p = b.data();
    if (size >= 6 && std::memcmp(p, "3Dv1.0", 6) == 0) {
        if (size < 18) return false;
        const uint32_t V = U32(p + 10), F = U32(p + 14);
        // Layout: 18 bytes of header with V at 10 and F at 14, then 20 bytes a vertex and 12 a
        // face. V = 4 and F = 2 need 80 + 24 = 104 bytes after the header. The sum is made in 64
        // bits because 32 could wrap round to a small number and pass.
        if ((unsigned long long)V * 20 + (unsigned long long)F * 12 > size - 18) return false;
        const unsigned char* at = p + 18;
        // Faces are checked before the object is made, so a refusal has nothing to release. As the
        // comparison is unsigned, an index written as -1 is a huge number and fails too.
        for (uint32_t i = 0; i < F; i++)
            for (int k = 0; k < 3; k++)
                if (U32(at + 20ull * V + 12ull * i + 4 * k) >= V) return false;
        CObject3D* o = new CObject3D;
        o->Init((int)V, (int)F);
        for (uint32_t i = 0; i < V; i++, at += 20) {
            o->Vertices[i].Stok.Init(F32(at), F32(at + 4), F32(at + 8));
            o->Vertices[i].Map.Init(F32(at + 12), F32(at + 16));
        }
        for (uint32_t i = 0; i < F; i++, at += 12) o->Faces[i].Init((int)U32(at), (int)U32(at + 4), (int)U32(at + 8));
        PlaceRawMesh(model, o, "OBJECT");
        return true;
    }
    if (size >= 3 && p[0] == 'B' && p[1] == '!' && p[2] == 0) {
        if (size < 8) return false;
        const int V = U16(p + 4), F = U16(p + 6);
        // Layout: 8 bytes of header, 16 bytes a vertex, then 16 bytes a face with its three
        // indices at offsets 2, 4 and 6.
        const size_t faces = 8 + 16 * (size_t)V;
        const size_t end = faces + 16 * (size_t)F;
        if (end > size) return false;
        for (int i = 0; i < F; i++)
            for (int k = 0; k < 3; k++)
                if (U16(p + faces + 16 * (size_t)i + 2 + 2 * k) >= V) return false;
        // Whatever follows the faces is taken as morph frames of V vertex records each. With 100
        // vertices a frame is 1600 bytes, so 5000 bytes left over make 3 frames and the remaining
        // 200 are ignored. V = 0 is set apart to avoid dividing by zero.
        const int frames = V > 0 ? (int)std::min<size_t>((size - end) / (16 * (size_t)V), CHUNK_FRAMES) : 0;
        CObject3D* o = new CObject3D;
        o->Init(V, F);
        // Coordinates are 16-bit numbers with 8 bits of fraction: 384 becomes 1.5. y changes sign,
        // here and in the polygon file below.
        auto vertex = [](const unsigned char* r) { return vmake(S16(r) / 256.0f, -S16(r + 2) / 256.0f, S16(r + 4) / 256.0f); };
        for (int i = 0; i < V; i++) {
            const unsigned char* r = p + 8 + 16 * (size_t)i;
            o->Vertices[i].Stok = vertex(r);
            o->Vertices[i].Map.Init(r[12] / 255.0f, r[13] / 255.0f);
        }
        for (int i = 0; i < F; i++) {
            const unsigned char* r = p + faces + 16 * (size_t)i;
            o->Faces[i].Init(U16(r + 2), U16(r + 4), U16(r + 6));
        }
        for (int k = 0; k < frames; k++) {
            // The array is zeroed because only positions are written; the normal part of each
            // record stays zero.
            float* key = new float[(size_t)V * 6]();
            for (int i = 0; i < V; i++) {
                const CVector q = vertex(p + end + (16 * (size_t)V) * k + 16 * (size_t)i);
                key[6 * i] = q.x, key[6 * i + 1] = q.y, key[6 * i + 2] = q.z;
            }
            o->Keys[k] = key;
        }
        o->nKeys = frames;
        o->Rare->KeySelected = 0;
        PlaceRawMesh(model, o, frames > 0 ? "MORPH" : "OBJECT");
        return true;
    }
    // This last format has no signature, so any file that matched nothing above is tried as one.
    // The size and index checks are what turns other data away.
    if (size < 4) return false;
    const int V = U16(p), P = U16(p + 2);
    // Layout: V and P as 16-bit values, 6 bytes a vertex, then 12 bytes a polygon with its corner
    // count at 0 and four indices from offset 4.
    const size_t polygons = 4 + 6 * (size_t)V;
    if (polygons + 12 * (size_t)P > size) return false;
    int triangles = 0;
    for (int i = 0; i < P; i++) {
        const unsigned char* r = p + polygons + 12 * (size_t)i;
        const int n = U16(r);
        // The fourth index is read, and so has to be valid, only when the corner count is above 3.
        for (int k = 0; k < (n > 3 ? 4 : 3); k++)
            if (U16(r + 4 + 2 * k) >= V) return false;
        triangles += n > 3 ? 2 : 1;
    }
    CObject3D* o = new CObject3D;
    // Room is made for two triangles a polygon, the most it can give; nFaces is cut to the real
    // number once they are filled.
    o->Init(V, 2 * P);
    for (int i = 0; i < V; i++) {
        const unsigned char* r = p + 4 + 6 * (size_t)i;
        o->Vertices[i].Stok.Init(S16(r) / 256.0f, -S16(r + 2) / 256.0f, S16(r + 4) / 256.0f);
        o->Vertices[i].Map.Init(0, 0);
    }
    int f = 0;
    for (int i = 0; i < P; i++) {
        const unsigned char* r = p + polygons + 12 * (size_t)i;
        const int a = U16(r + 4), bb = U16(r + 6), c = U16(r + 8);
        o->Faces[f++].Init(a, bb, c);
        // A quad is split along its first diagonal: corners 0, 1, 2, 3 give triangles 0, 1, 2 and
        // 0, 2, 3.
        if (U16(r) > 3) o->Faces[f++].Init(a, c, U16(r + 10));
    }
    o->nFaces = triangles;
    PlaceRawMesh(model, o, "OBJ94");
    return true;
}

bool LoadChunks(BASIC3D& model, const std::vector<unsigned char>& b) {
    // The first block starts at 37: 9 bytes of signature, 4 of tag and 24 of header, whose values
    // are not used here. Its two lengths bring the minimum to 45.
    if (!IsChunkFile(b) || b.size() < 45 || std::memcmp(&b[9], "HDR_", 4) != 0) return false;
    const char* at = reinterpret_cast<const char*>(b.data()) + 37;
    const int available = (int)std::min<size_t>(b.size() - 37, 0x7fffffff);
    std::vector<char> stream;
    int used = 0;
    // Each block starts with its packed length P and unpacked length U. The unpacked blocks are
    // joined before the walk, so a chunk may run from the first into the second.
    for (int block = 0; block < 2; block++) {
        if (available - used < 8) {
            if (block == 0) return false;
            break;  // a file that ends after block 1 has an empty block 2
        }
        int32_t P, U;
        std::memcpy(&P, at + used, 4);
        std::memcpy(&U, at + used + 4, 4);
        // An empty block is stepped over by hand instead of being unpacked. Its P still has to fit
        // the file, or used would run past the end.
        if (P == 0 || U == 0) {
            if (P < 0 || U < 0 || (long long)P > available - used - 8) return false;
            used += 8 + P;
            continue;
        }
        CDataReader r;
        const int n = r.getLZ(at + used, available - used);
        // The unpacked size must equal the U that the block states; a mismatch counts as damage.
        if (n < 0 || r.size != U) return false;
        stream.insert(stream.end(), r.data, r.data + r.size);
        used += n;
    }
    CDataReader check, read;
    check.get(stream.data(), (int)stream.size());
    read.get(stream.data(), (int)stream.size());
    ChunkWalk dry(nullptr, model);
    if (!dry.Walk(check, model)) return false;
    // The second walk gets its own map built from the still unchanged model. The first walk's map
    // already holds the counts of meshes further on in the stream, which would not fit chunks that
    // come before them.
    ChunkWalk wet(&model, model);
    return wet.Walk(read, model);
}

}  // namespace

char BASIC3D_temp_str[64];

// Numbers from 0 to 9999 come out four characters wide: 7 gives "   7" and 42 gives "  42". The
// text lies in one shared buffer, so the next call overwrites it.
const char* spaces_number(int n) {
    const char* form = n <= 9 ? "   %d" : n <= 99 ? "  %d" : n <= 999 ? " %d" : "%d";
    std::snprintf(BASIC3D_temp_str, sizeof BASIC3D_temp_str, form, n);
    return BASIC3D_temp_str;
}

// The answer is 1 for any file that opens but lacks the chunk signature, even one shorter than
// nine bytes, and 0 for a chunk file or one that cannot be opened.
int testobj3Dold(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    unsigned char head[9] = {0};
    const size_t n = std::fread(head, 1, 9, f);
    std::fclose(f);
    return n == 9 && std::memcmp(head + 3, "3Dv1.1", 6) == 0 ? 0 : 1;
}

// Takes chunk files alone; Load also tries the raw formats.
bool BASIC3D::LoadBASIC3D(const char* path) {
    std::vector<unsigned char> b;
    return readFileBytes(path, b) && LoadChunks(*this, b);
}

bool BASIC3D::Load(const char* path) {
    std::vector<unsigned char> b;
    if (!readFileBytes(path, b)) return false;
    if (IsChunkFile(b)) return LoadChunks(*this, b);
    return LoadRaw(*this, b);
}

// Bit 1 of flags picks the fast packer, bit 2 leaves out the morph frames, and bit 4 leaves out
// meshes, textures and materials, so that 4 alone saves just the animation.
bool BASIC3D::Save(const char* path, int flags) {
    CDataContainer c;
    int meshCount = 0;
    for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next) {
        // Counted before the test, so the header gives the model's number of meshes even when none
        // are written.
        meshCount++;
        if (flags & 4) continue;
        const BASIC3D_Mesh& m = e->data;
        StoreTag(c, "MESH");
        c.storeInt(m.flags & ~CHUNK_MESH_FLAGS);
        c.storeInt(e->key);
        c.storeString(m.name ? m.name : "");
        c.storeInt(m.parent);
        c.storeVector(m.position);
        StoreRotation(c, m.rotation);
        c.storeVector(m.scale);
        c.storeVector(m.pivot);
        StoreRotation(c, m.pivotRotation);
        c.storeVector(m.pivotScale);
        const CObject3D* o = m.object;
        if (!o) {
            c.storeInt(-1);  // no geometry follows
            continue;
        }
        c.storeInt(o->nVertices);
        c.storeInt(o->nFaces);
        for (int i = 0; i < o->nVertices; i++) {
            c.storeVector(o->Vertices[i].Stok);
            c.storeMap(o->Vertices[i].Map);
        }
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            c.storeInt(f.v0);
            c.storeInt(f.v1);
            c.storeInt(f.v2);
            // Fills the int that the reader passes over between the indices and the texture.
            c.storeInt(0);
            c.storeInt((int)f.nT);
        }
    }
    if (!(flags & 2))
        for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next) {
            CObject3D* o = e->data.object;
            if (!o || o->nKeys <= 0) continue;
            const int N = std::min(o->nKeys, CHUNK_FRAMES), V = o->nVertices;
            const int L = o->KeyNames ? anim_stringlen(o) : 0;
            StoreTag(c, "ANI2");
            c.storeInt(e->key);
            c.storeInt(N);
            c.storeInt(0);
            c.storeInt(0x40);
            c.storeInt(L);
            c.storeInt(V);
            if (L > 0) c.store(o->KeyNames, L);
            // The box starts inside out, so the first position within these limits sets both
            // corners. Null frames are not measured.
            CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
            for (int k = 0; k < N; k++)
                for (int i = 0; i < V && o->Keys[k]; i++) {
                    const float* r = o->Keys[k] + 6 * (size_t)i;
                    lo.Init(std::min(lo.x, r[0]), std::min(lo.y, r[1]), std::min(lo.z, r[2]));
                    hi.Init(std::max(hi.x, r[0]), std::max(hi.y, r[1]), std::max(hi.z, r[2]));
                }
            // Half a percent of the size is added on each side, which keeps the outermost
            // positions off the ends of the ten-bit range: 0 to 10 becomes -0.05 to 10.05.
            const CVector margin = vscale(vsub(hi, lo), 0.005f);
            lo = vsub(lo, margin);
            hi = vadd(hi, margin);
            c.storeVector(lo);
            c.storeVector(hi);
            const CVector extent = vsub(hi, lo);
            auto pack = [](float v, float low, float range) -> uint32_t {
                // On an axis where nothing moves the extent is zero; 0 is stored without dividing
                // and unpacks to lo, the exact value.
                if (!(range > 0.0f)) return 0;
                // The fraction is cut off, so a position comes back less than one step low. In the
                // box -0.05 to 10.05, 5 gives 511.5, is stored as 511 and reads back as about
                // 4.995. The clamp on the next line keeps a value from spilling into the bits of
                // the next axis.
                const float q = (v - low) / range * 1023.0f;
                return q <= 0.0f ? 0u : q >= 1023.0f ? 1023u : (uint32_t)q;
            };
            for (int k = 0; k < N; k++)
                for (int i = 0; i < V; i++) {
                    const float* r = o->Keys[k] ? o->Keys[k] + 6 * (size_t)i : nullptr;
                    // A missing frame is written as the rest position, because the reader expects
                    // N times V values without gaps.
                    const CVector p = r ? vmake(r[0], r[1], r[2]) : o->Vertices[i].Stok;
                    c.storeUInt(pack(p.x, lo.x, extent.x) << 20 | pack(p.y, lo.y, extent.y) << 10 |
                                pack(p.z, lo.z, extent.z));
                }
        }
    if (!(flags & 4)) {
        for (CElement<BASIC3D_TEXTURE>* e = textures.first; e; e = e->next) {
            StoreTag(c, "TEX_");
            c.storeInt(e->data.id);
            c.storeString(e->data.name ? e->data.name : "");
        }
        for (CElement<BASIC3D_MATERIAL>* e = materials.first; e; e = e->next) {
            StoreTag(c, "MAT_");
            c.store(&e->data, (int)sizeof e->data);
        }
    }
    // A model with nothing to write skips the packer and leaves both lengths zero, which
    // LoadChunks accepts as an empty block.
    const int U = c.getLength();
    int P = 0;
    const char* packed = nullptr;
    if (U > 0) {
        if (flags & 1) c.compressFast();
        else c.compress();
        P = c.getLZLength();
        packed = c.getLZData();
        if (P < 0 || !packed) {
            POK_INFO("Could not pack the model.");
            return false;
        }
    }
    return ExportSave(path, "model", [&](FILE* f) {
        // Six values fill the 24 bytes that LoadChunks steps over to reach the first block at 37.
        const uint32_t header[6] = {(uint32_t)meshCount, 0, 0, 0, (uint32_t)materials.count, (uint32_t)textures.count};
        const uint32_t lengths[4] = {(uint32_t)P, (uint32_t)(P ? U : 0), 0, 0};
        bool ok = std::fwrite("XXX3Dv1.1HDR_", 1, 13, f) == 13;
        ok = ok && std::fwrite(header, 4, 6, f) == 6;
        // The first length pair goes before the packed data and the second, both zero, after it as
        // an empty second block. With 100 packed bytes the file is 37 + 8 + 100 + 8 = 153 bytes
        // long.
        ok = ok && std::fwrite(lengths, 4, 2, f) == 2;
        ok = ok && (P == 0 || std::fwrite(packed, 1, (size_t)P, f) == (size_t)P);
        return ok && std::fwrite(lengths + 2, 4, 2, f) == 2;
    });
}
