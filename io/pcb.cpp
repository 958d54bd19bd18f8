// PCB files: the writer of the export front end, the reader of the import front end and the
// bone tree builder of skinned topologies.
#include "io/pcb.h"

#include "animation/bones/tree.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/utf8.h"
#include "image/dispatch.h"
#include "io/basic3d.h"
#include "io/bytes.h"
#include "io/exportfile.h"
#include "io/import.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every tag is nine characters, stored without its ending zero: Bytes::tag writes nine and
// Cursor::find compares nine. The array is addressed by position in both directions, so the order
// of the entries matters.
const char* const TAGS[6] = {"MAINCHUNK", "TEXMCHUNK", "MATLCHUNK", "TOPOCHUNK", "MESHCHUNK", "APRSCHUNK"};
constexpr uint32_t PCB_RAW_LIMIT = 1u << 30;  // an unpacked file of a gigabyte is not a model

// ------------------------------------------------------------------------ writing
class Bytes : public ByteWriter {
public:
    // The ending zero goes out too, because Cursor::str looks for it to find where the text stops.
    void str(const char* s) { text(s, std::strlen(s) + 1); }
    void tag(const char* t) { text(t, 9); }
    void vec(float x, float y, float z) {
        f32(x);
        f32(y);
        f32(z);
    }
    // An id takes 24 bytes: the value sits in the fifth of six words and the others are filled
    // with ones. Cursor::id steps over the same layout and returns just the fifth word.
    void id(int v) {
        for (int i = 0; i < 4; i++) u32(0xFFFFFFFFu);
        i32(v);
        u32(0xFFFFFFFFu);
    }
};

// ------------------------------------------------------------------------ reading
// A bounded cursor: a read past the end gives zeros and sets bad.
class Cursor {
public:
    const unsigned char* data;
    // at never passes size; left() relies on this, since an unsigned subtraction would wrap to a
    // huge number otherwise.
    size_t size, at = 0;
    bool bad = false;

    Cursor(const unsigned char* d, size_t n) : data(d), size(n) {}
    size_t left() const { return size - at; }
    // A failure is sticky: once bad is set, later reads give zeros too, so a parser may read
    // several fields and test bad afterwards. Comparing n with left() instead of adding it to at
    // keeps a huge n from overflowing. A null out moves the cursor without copying.
    bool take(void* out, size_t n) {
        if (bad || n > left()) {
            bad = true;
            at = size;
            if (out) std::memset(out, 0, n);
            return false;
        }
        if (out) std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    uint32_t u32() {
        unsigned char p[4];
        take(p, 4);
        return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
    int i32() { return (int)u32(); }
    float f32() {
        const uint32_t u = u32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    unsigned char byte() {
        unsigned char c = 0;
        take(&c, 1);
        return c;
    }
    CVector vec() {
        // x and y are read in their own declaration because C++ leaves the order of evaluating
        // function arguments open; three f32() calls in the argument list could swap the
        // coordinates.
        const float x = f32(), y = f32();
        return vmake(x, y, f32());
    }
    std::string str() {
        // The search for the ending zero stays within the data left, so the string built below is
        // known to end inside the buffer. A text without an end spoils the cursor and gives an
        // empty string.
        const void* end = bad ? nullptr : std::memchr(data + at, 0, left());
        if (!end) {
            bad = true;
            at = size;
            return "";
        }
        std::string s(reinterpret_cast<const char*>(data + at));
        at += s.size() + 1;
        return s;
    }
    int id() {
        u32(), u32(), u32(), u32();
        const int v = i32();
        u32();
        return v;
    }
    void skip(unsigned long long n) {
        // Asking take for one byte more than is left is certain to fail, which sets bad and moves
        // the cursor to the end.
        if (n > left()) take(nullptr, left() + 1);
        else at += (size_t)n;
    }
    // A count of records of at least `each` bytes that the rest of the data can hold.
    bool fits(long long count, long long each) {
        // The product is made in 64 bits, so a large count cannot wrap to a small size. This is a
        // lower bound: 3 records of at least 90 bytes need 270 bytes left, yet longer records can
        // still run out, which is why the loops test bad as well.
        if (count < 0 || (unsigned long long)count * (unsigned long long)each > left()) bad = true;
        return !bad;
    }
    // Steps over a list whose contents are dropped: tracks, each with a key count, each key a
    // number and a text. A key takes at least 5 bytes, the number and the ending zero of an empty
    // text.
    void notes() {
        const int tracks = i32();
        if (!fits(tracks, 4)) return;
        for (int t = 0; t < tracks && !bad; t++) {
            const int keys = i32();
            if (!fits(keys, 5)) return;
            for (int k = 0; k < keys && !bad; k++) {
                i32();
                str();
            }
        }
    }
    // The last place of the tag from the cursor on, the cursor after it; else the cursor at 8.
    bool find(const char* tag) {
        size_t found = SIZE_MAX;
        // Written as p + 9 <= size, not p <= size - 9, so data shorter than a tag ends the loop at
        // once instead of wrapping.
        for (size_t p = at; p + 9 <= size; p++)
            if (std::memcmp(data + p, tag, 9) == 0) found = p;
        // A missing chunk is no error: Parse skips its block, and the next search starts near the
        // beginning again.
        if (found == SIZE_MAX) {
            at = std::min<size_t>(8, size);
            return false;
        }
        at = found + 9;
        return true;
    }
};

// m holds rows of three. LOAD_PCB copies the first nine values into the texture's matrix, and
// MakeTopology applies numbers 0, 1, 3 and 4 to the texture coordinates.
struct PcbTexture {
    int id;
    std::string name;
    float m[12];
};
// diffuse, specular and bump are texture ids as the file gives them, to be matched with
// PcbTexture::id, not positions in the texture list.
struct PcbMaterial {
    int id, diffuse, specular, bump;
    CVector ambient, diffuseColor, specular3;
};
struct PcbCorner {
    int vertex;
    float u, v;
};
struct PcbFace {
    int matid, group;
    PcbCorner c[3];
};
// positions and firstBone run in parallel, one entry per vertex. firstBone is an index into bones,
// not a mesh id; BuildTree later turns it into a node number. bones stays empty unless skin is
// set.
struct PcbTopology {
    std::string name;
    int id;
    bool skin;
    std::vector<CVector> positions;
    std::vector<int> firstBone;
    std::vector<PcbFace> faces;  // the kept ones
    databones bones;
};
struct PcbMesh {
    std::string name;
    int id, father, topo;
    CVector pos, ang, scale;
    CMatrix pivot;
};
// name selects the mesh that receives the frame keys, while owner is the mesh id compared with the
// Mark of the tree nodes.
struct PcbAnim {
    std::string name;
    int owner;
    std::vector<CVector> positions;
    std::vector<CQuaternion> rotations;
};

struct PcbFile {
    bool main = false, textured = false;
    std::vector<PcbTexture> textures;
    std::vector<PcbMaterial> materials;
    std::vector<PcbTopology> topologies;
    std::vector<PcbMesh> meshes;
    std::vector<PcbAnim> anims;
};

CMatrix ReadMatrix(Cursor& c) {
    CMatrix M;
    for (int i = 0; i < 16; i++) M.m[i / 4][i % 4] = c.f32();
    return M;
}

// Every record into local form; false when one runs past the data.
bool Parse(Cursor& c, PcbFile& f) {
    // Data without the main chunk counts as parsed, with main left false; LOAD_PCB then returns 0
    // and leaves the model as it was.
    if (!c.find(TAGS[0])) return true;
    f.main = true;
    int v[16];
    for (int& x : v) x = c.i32();
    // The counts come from the main chunk, far from the records they describe, so each is checked
    // with fits before its loop. SAVE_PCB fills places 6 and 15 to match.
    const int nbTEX = v[4], nbMAT = v[5], nbTOP = v[6], nbPRS = v[7], nbMSH = v[15];
    if (c.bad) return false;

    if (c.find(TAGS[1])) {
        f.textured = true;
        if (!c.fits(nbTEX, 90)) return false;
        for (int i = 0; i < nbTEX && !c.bad; i++) {
            PcbTexture t;
            t.name = c.str();
            t.id = c.id();
            c.notes();
            const uint32_t w = c.u32(), h = c.u32();
            c.u32(), c.u32();
            for (float& x : t.m) x = c.f32();
            // A set byte means that four bytes per pixel follow. They are passed over, 262,144
            // bytes for 256 x 256, because the texture is kept by name alone.
            if (c.byte()) c.skip(4ull * w * h);
            f.textures.push_back(t);
        }
    }
    if (c.find(TAGS[2])) {
        if (!c.fits(nbMAT, 400)) return false;
        for (int i = 0; i < nbMAT && !c.bad; i++) {
            PcbMaterial m;
            c.str();
            m.id = c.id();
            c.notes();
            int maps[12];
            // All twelve ids have to be read to reach the next field, though just three of them
            // are kept.
            for (int& x : maps) x = c.id();
            m.diffuse = maps[1], m.specular = maps[2], m.bump = maps[8];
            // Fields with no use here must still be passed at their exact size: records have no
            // length of their own, so one wrong byte would shift everything that follows.
            c.skip(12 + 48 + 48);
            m.ambient = c.vec();
            m.diffuseColor = c.vec();
            m.specular3 = c.vec();
            c.vec();
            c.u32();
            c.skip(6);
            c.u32();
            c.skip(44);
            c.byte(), c.f32(), c.vec();
            const int A = c.i32(), B = c.i32();
            if (!c.fits(A, 4)) return false;
            c.skip(4ull * A);
            if (!c.fits(B, 1)) return false;
            c.skip((unsigned long long)B);
            f.materials.push_back(m);
        }
    }
    if (c.find(TAGS[3])) {
        if (!c.fits(nbTOP, 40)) return false;
        for (int i = 0; i < nbTOP && !c.bad; i++) {
            PcbTopology t;
            t.name = c.str();
            t.id = c.id();
            t.skin = c.byte() != 0;
            const int nv = c.i32(), nf = c.i32(), nbones = c.i32();
            // The clamp keeps a count above INT_MAX from turning negative in the cast. fits then
            // refuses it, as four times that many bytes is more than the unpacked limit allows.
            const int channels = (int)std::min<uint32_t>(c.u32(), INT_MAX);
            if (!c.fits(channels, 4)) return false;
            c.skip(4ull * channels);
            if (!c.fits(nv, 20) || !c.fits(nf, 132) || !c.fits(nbones, 88)) return false;
            for (int k = 0; k < nv && !c.bad; k++) {
                t.positions.push_back(c.vec());
                const uint32_t nw = c.u32();
                int first = 0;
                // Of the weights and bones just the first bone is kept. With 2 weights and 2
                // bones, 8 bytes of weights are skipped, the first bone index is read and the
                // other 4 bytes are skipped.
                if (nw >= 1 && nw <= 15) {
                    c.skip(4ull * nw);
                    const uint32_t nbid = c.u32();
                    if (nbid >= 1 && nbid <= 15) {
                        first = c.i32();
                        c.skip(4ull * (nbid - 1));
                    }
                } else {
                    // Without a usable weight list one more word is consumed, the place of the
                    // bone count; SAVE_PCB writes two zero words per vertex to fit this.
                    c.u32();
                }
                t.firstBone.push_back(first);
            }
            for (int k = 0; k < nf && !c.bad; k++) {
                PcbFace face;
                face.matid = c.id();
                face.group = c.i32();
                bool inside = true;
                for (PcbCorner& corner : face.c) {
                    const uint32_t vi = c.u32();
                    // Compared as unsigned, so a negative index becomes a huge one and fails too.
                    // The remaining corners are still read, which keeps the cursor in step for the
                    // next face.
                    inside = inside && vi < (uint32_t)nv;
                    corner.vertex = (int)vi;
                    c.skip(12 + 16);
                    const uint32_t n = c.u32();
                    corner.u = corner.v = 0.0f;
                    // A corner may carry several coordinate pairs; the first is used and the rest
                    // are skipped at 8 bytes each. With none the corner keeps 0, 0.
                    if (n >= 1 && n <= 15) {
                        corner.u = c.f32();
                        corner.v = c.f32();
                        c.skip(8ull * (n - 1));
                    }
                }
                if (inside) t.faces.push_back(face);  // a face naming a missing vertex goes
            }
            for (int k = 0; k < nbones && !c.bad; k++) {
                const int bone = c.id();
                const CMatrix M = ReadMatrix(c);
                // The test comes after the id and matrix are read, because a topology without skin
                // may hold bone records that the cursor has to pass.
                if (!t.skin) continue;
                t.bones.ids.push_back(bone);
                t.bones.flags.push_back(0);
                t.bones.matrices.push_back(M);
            }
            f.topologies.push_back(std::move(t));
        }
    }
    if (c.find(TAGS[4])) {
        if (!c.fits(nbMSH, 200)) return false;
        for (int i = 0; i < nbMSH && !c.bad; i++) {
            PcbMesh m;
            m.name = c.str();
            m.id = c.id();
            m.father = c.id();
            c.id();
            c.byte(), c.byte();
            m.pos = c.vec();
            m.ang = c.vec();
            m.scale = c.vec();
            m.pivot = ReadMatrix(c);
            c.notes();
            c.skip(3);
            m.topo = c.id();
            f.meshes.push_back(m);
        }
    }
    if (c.bad) return false;
    // The animation chunk may lie before the others, so its search starts from the beginning.
    // Moving the cursor back does not clear bad, hence the test just before.
    c.at = 0;
    if (c.find(TAGS[5])) {
        if (!c.fits(nbPRS, 60)) return false;
        for (int i = 0; i < nbPRS && !c.bad; i++) {
            PcbAnim a;
            a.name = c.str();
            c.id();
            a.owner = c.id();
            c.i32(), c.i32(), c.i32();
            const int P = c.i32(), R = c.i32(), S = c.i32();
            if (!c.fits(P, 60) || !c.fits(R, 40) || !c.fits(S, 76)) return false;
            for (int k = 0; k < P && !c.bad; k++) {
                // The leading number of a key is dropped: keys are used by their place in the
                // list, so position k and rotation k form one frame.
                c.i32();
                a.positions.push_back(c.vec());
                c.skip(20 + 24);
            }
            for (int k = 0; k < R && !c.bad; k++) {
                c.i32();
                CQuaternion q;
                // The file stores w first. The comma operator fixes the order of the four reads.
                q.w = c.f32(), q.x = c.f32(), q.y = c.f32(), q.z = c.f32();
                a.rotations.push_back(q);
                c.skip(20);
            }
            c.skip(76ull * S);
            f.anims.push_back(std::move(a));
        }
    }
    return !c.bad;
}

// The three characters after the last '.' become "PNG" (a name without one gets ".PNG").
std::string AsPNG(const std::string& name) {
    // Otherwise everything after the last dot is replaced, however long: "wood.jpeg" gives
    // "wood.PNG".
    if (std::string(getExt(name.c_str())) == "PNG") return name;
    const size_t dot = name.find_last_of('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".PNG";
}

// Builds a new object from one parsed topology, with the texture matrix of each face's material
// already applied to its coordinates. The caller owns the result; LOAD_PCB keeps one per topology
// id and gives duplicates to the meshes.
CObject3D* MakeTopology(const PcbTopology& t, const PcbFile& f) {
    CObject3D* o = new CObject3D;
    const int nv = (int)t.positions.size(), nf = (int)t.faces.size();
    o->Init(nv, nf);
    CopyUtf8(o->Name, sizeof o->Name, t.name.c_str());
    for (int i = 0; i < nv; i++) {
        CVertex& v = o->Vertices[i];
        // Clearing the whole vertex first leaves the other bones and weights at zero, so the first
        // bone alone moves it. It has to come before the assignments below.
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        v.Stok = t.positions[(size_t)i];
        v.Bones[0] = (unsigned short)t.firstBone[(size_t)i];
        v.Weights[0] = 1.0f;
    }
    for (int k = 0; k < nf; k++) {
        const PcbFace& src = t.faces[(size_t)k];
        CFace& face = o->Faces[k];
        face.Init(src.c[0].vertex, src.c[1].vertex, src.c[2].vertex);
        face.tag = src.group;
        face.nT = (short)src.matid;
        const PcbMaterial* mat = nullptr;
        // There is no break, so the last of several materials with the same id is used. A face
        // whose material is missing keeps its coordinates untransformed.
        for (const PcbMaterial& m : f.materials)
            if (m.id == src.matid) mat = &m;
        CVector2* mp[3] = {&face.mp0, &face.mp1, &face.mp2};
        for (int k3 = 0; k3 < 3; k3++) {
            float u = src.c[k3].u, w = src.c[k3].v;
            if (mat)
                for (const PcbTexture& tex : f.textures)
                    if (tex.id == mat->diffuse) {
                        // Both results are computed before u and w change, since each needs the
                        // old pair. With m[0] = m[4] = 2 and m[1] = m[3] = 0, the pair (0.25, 0.5)
                        // becomes (0.5, 1), which is stored below as (0.5, 0).
                        const float nu = u * tex.m[0] + w * tex.m[3], nw = u * tex.m[1] + w * tex.m[4];
                        u = nu, w = nw;
                    }
            mp[k3]->Init(u, 1.0f - w);
            // Faces keep coordinates per corner, but a vertex has room for one pair, so the last
            // face that uses the vertex decides it.
            o->Vertices[src.c[k3].vertex].Map = *mp[k3];
        }
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    if (!t.skin) o->InverseOrientation();
    return o;
}

}  // namespace

// Builds the whole unpacked file in memory, packs it in one go and hands it to ExportSave. The
// field order must stay in step with Parse, which has nothing but the tags to find its place
// again.
bool SAVE_PCB(const char* path, BASIC3D* model) {
    // Meshes in map order: keys other than 0 to N - 1 are written too, numbered in that order.
    std::vector<BASIC3D_Mesh*> meshes;
    for (BASIC3D_Mesh* m = model->meshes.GetFirst(); m; m = model->meshes.GetNext())
        if (m->object) meshes.push_back(m);
    const int N = (int)meshes.size();
    Bytes d;
    d.tag(TAGS[0]);
    // Places 6 and 15 are the topology and mesh counts that Parse reads. The zeros elsewhere
    // announce no textures, materials or animations, and those chunks are not written.
    for (int i = 0; i < 16; i++) d.i32(i == 6 || i == 15 ? N : 0);
    d.tag(TAGS[3]);
    for (int a = 0; a < N; a++) {
        const CObject3D* o = meshes[(size_t)a]->object;
        const CVector p = meshes[(size_t)a]->position;
        d.str(o->Name);
        d.id(a);
        d.byte(0);
        d.i32(o->nVertices);
        d.i32(o->nFaces);
        d.i32(0);
        d.u32(0);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& v = o->Vertices[i].Stok;
            // The mesh position is added to the vertices because the mesh record below carries a
            // zero position and an identity pivot. Vertex (1, 2, 3) of a mesh at (10, 0, 0) is
            // written as (11, 3, -2).
            d.vec(v.x + p.x, v.z + p.z, -(v.y + p.y));
            d.u32(0);
            d.u32(0);
        }
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            d.id(0);
            d.u32(0);
            // Exchanging the last two corners reverses the winding: a face 0, 1, 2 is written as
            // 0, 2, 1.
            for (int v : {f.v0, f.v2, f.v1}) {
                d.u32((uint32_t)v);
                d.vec(0, 0, 0);
                for (int k = 0; k < 4; k++) d.f32(1.0f);
                d.u32(1);
                d.f32(o->Vertices[v].Map.x);
                d.f32(o->Vertices[v].Map.y);
            }
        }
    }
    d.tag(TAGS[4]);
    for (int i = 0; i < N; i++) {
        d.str(meshes[(size_t)i]->object->Name);
        d.id(i);
        d.id(0);
        d.id(0);
        d.byte(0);
        d.byte(0);
        d.vec(0, 0, 0);
        d.vec(0, 0, 0);
        d.vec(1, 1, 1);
        // Numbers 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this writes the identity.
        for (int k = 0; k < 16; k++) d.f32(k % 5 == 0 ? 1.0f : 0.0f);
        d.i32(0);
        d.byte(0), d.byte(0), d.byte(0);
        // The same number was given to the topology above, which ties mesh i to topology i.
        d.id(i);
    }
    // The pack buffer is sized from zlib's bound, not fixed.
    uLongf packed = compressBound((uLong)d.b.size());
    std::vector<unsigned char> out(packed);
    // compress takes the buffer's capacity in packed and leaves the real length there, so the
    // write below uses packed and not out.size().
    if (compress(out.data(), &packed, d.b.data(), (uLong)d.b.size()) != Z_OK) {
        POK_INFO("Could not pack the PCB file.");
        return false;
    }
    return ExportSave(path, "PCB", [&](FILE* f) {
        const uint32_t lengths[2] = {(uint32_t)d.b.size(), (uint32_t)packed};
        return std::fwrite(lengths, 4, 2, f) == 2 && std::fwrite(out.data(), 1, packed, f) == packed;
    });
}

// Returns 1 when the file cannot be read, unpacked or parsed, else 0. The file is parsed
// completely into a PcbFile before the model is touched, so a damaged one leaves no half-loaded
// meshes.
int LOAD_PCB(const char* path, BASIC3D* model) {
    std::vector<unsigned char> bytes;
    if (!readFileBytes(path, bytes) || bytes.size() < 8) return 1;
    Cursor head(bytes.data(), bytes.size());
    const uint32_t raw = head.u32(), packedLength = head.u32();
    // The earlier size test keeps bytes.size() - 8 from wrapping. Deflate cannot shrink data by
    // more than about 1032 to 1, so a larger claim is refused before memory is taken for it: 1,000
    // packed bytes may announce 1,033,031 at most.
    if (packedLength > bytes.size() - 8 || raw > PCB_RAW_LIMIT || raw / 1032 > packedLength) return 1;
    // The extra byte keeps the buffer from being empty when raw is 0; the cursor below is given
    // raw and never sees it.
    std::vector<unsigned char> data((size_t)raw + 1);
    uLongf length = raw;
    if (uncompress(data.data(), &length, bytes.data() + 8, packedLength) != Z_OK || length != raw) return 1;
    bytes.clear();

    Cursor c(data.data(), raw);
    PcbFile f;
    if (!Parse(c, f)) return 1;
    if (!f.main) return 0;

    if (f.textured) {
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = 0;
        for (const PcbTexture& src : f.textures) {
            t = model->textures.InsertLast();
            t->id = src.id;
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++) t->uvMatrix.m[r][k] = src.m[r * 3 + k];
            t->name = BASIC3D_CopyText(AsPNG(src.name).c_str());
        }
    }
    for (const PcbMaterial& src : f.materials) {
        BASIC3D_MATERIAL* m = model->materials.InsertLast();
        m->id = src.id;
        // These three fields receive texture ids from the file, not positions in model->textures.
        m->textureIndex = src.diffuse;
        m->textureIndex2 = src.specular;
        m->textureIndex3 = src.bump;
        const CVector colours[3] = {src.ambient, src.diffuseColor, src.specular3};
        float* into[3] = {m->ambient, m->diffuse, m->specular};
        for (int k = 0; k < 3; k++) into[k][0] = colours[k].x, into[k][1] = colours[k].y, into[k][2] = colours[k].z;
    }
    // Topologies by id: a later one of the same id replaces the earlier.
    std::vector<std::pair<int, CObject3D*>> topologies;
    // Runs in parallel with topologies. The pointers go into f.topologies, which must not grow or
    // be reordered from here on.
    std::vector<const PcbTopology*> sources;
    for (const PcbTopology& t : f.topologies) {
        CObject3D* o = MakeTopology(t, f);
        auto same = std::find_if(topologies.begin(), topologies.end(), [&](const auto& e) { return e.first == t.id; });
        if (same != topologies.end()) {
            DeleteSceneMesh(same->second);
            // The replacement takes over the same place, so topologies and sources keep matching
            // indices.
            same->second = o;
            sources[(size_t)(same - topologies.begin())] = &t;
        } else {
            topologies.emplace_back(t.id, o);
            sources.push_back(&t);
        }
    }
    CMatrix axes;  // (x, y, z) -> (x, z, -y)
    axes.Id();
    // Points are row vectors: m[2][1] carries z into y and m[1][2] carries y negated into z, so
    // (1, 2, 3) becomes (1, 3, -2).
    axes.m[1][1] = 0, axes.m[1][2] = -1, axes.m[2][1] = 1, axes.m[2][2] = 0;
    std::vector<std::pair<int, const PcbTopology*>> placed;  // mesh key, its topology
    for (const PcbMesh& src : f.meshes) {
        auto t = std::find_if(topologies.begin(), topologies.end(), [&](const auto& e) { return e.first == src.topo; });
        if (t == topologies.end()) continue;
        // Each mesh record gets its own copy: one topology may be shown by several meshes.
        CObject3D* o = t->second->Duplicate2();
        // The pivot stands on the left and therefore acts first, in the file's own axes; the
        // change of axes follows. The product is baked into the vertices, which is why the normals
        // are computed again.
        CMatrix M = src.pivot * axes;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vmulPoint(o->Vertices[i].Stok, M);
        o->CalculateNormals(-1);
        BASIC3D_Mesh* m = model->MeshWithKey(src.id);
        DeleteSceneMesh(m->object);
        m->object = o;
        m->parent = src.father;
        m->fileIndex = src.topo;
        m->flags = 1;
        m->position.Init(src.pos.x, src.pos.z, -src.pos.y);
        m->rotation.SetEuler(src.ang.x, src.ang.y, src.ang.z);
        m->scale = src.scale;
        // The name is released with free, so whatever is stored here must come from malloc and not
        // from new.
        std::free(m->name);
        m->name = BASIC3D_CopyText(src.name.c_str());
        placed.emplace_back(src.id, sources[(size_t)(t - topologies.begin())]);
    }
    for (auto& e : topologies) DeleteSceneMesh(e.second);
    // Trees are built in a second pass because BuildTree looks up the fathers of bones among the
    // model's meshes, and a father's record may come after its child's.
    for (const auto& p : placed) {
        BASIC3D_Mesh* m = model->GetMeshByKey(p.first);
        if (!m || !m->object || !p.second->skin || m->tree) continue;
        databones record = p.second->bones;  // the builder folds ids: each mesh its own copy
        m->tree = BuildTree(record, *model, m->object);
    }
    for (const PcbAnim& a : f.anims) {
        BASIC3D_Mesh* m = model->GetMesh(a.name.c_str());
        const int P = (int)a.positions.size();
        // Positions and rotations are paired by index, so an animation with unequal counts,
        // without keys or with an unknown mesh name is left out.
        if (!m || P == 0 || P != (int)a.rotations.size()) continue;
        delete[] m->frameKeys;
        m->frameKeys = new BASIC3D_FrameKey[(size_t)P];
        m->frameKeyCount = P;
        for (int k = 0; k < P; k++) {
            const CVector& p = a.positions[(size_t)k];
            m->frameKeys[k].position.Init(p.x, p.z, -p.y);
            m->frameKeys[k].rotation = a.rotations[(size_t)k];
        }
        // The rotations also go to every tree having a node marked with the owner, since several
        // skinned meshes may have their own tree over the same bones.
        for (CMapElement<int, BASIC3D_Mesh>* e = model->meshes.first; e; e = e->next) {
            CTree* tree = e->data.tree;
            if (!tree || !tree->Root) continue;
            int count = 0;
            tree->GetNbEntries(tree->Root, &count);
            // Node ids run without gaps: BuildNodes links the nodes in the order they were
            // numbered, so counting to the number of entries reaches each one.
            for (int id = 0; id < count; id++) {
                CNode* node = nullptr;
                tree->GetNodeById(tree->Root, &node, id);
                if (!node || node->Mark != a.owner) continue;
                // Nodes receive rotations with a zero translation; the positions go to the mesh's
                // frame keys alone. Keys from NODE_KEYS on are not stored in the node.
                for (int k = 0; k < P && k < NODE_KEYS; k++) {
                    node->KeyTranslation[k].Init(0, 0, 0);
                    node->KeyQuaternion[k] = a.rotations[(size_t)k];
                }
            }
        }
    }
    return 0;
}

// ------------------------------------------------------------------------ bone tree
namespace {

// Working state of one BuildTree call. The hierarchy is not in the bone record: it comes from the
// parent of the mesh whose key is the bone's id. The record is held by reference, so folding its
// ids changes what Father and IsBone answer.
class TreeBuilder {
public:
    databones& r;
    BASIC3D& model;
    int n;
    // stage[d] lists the bones at depth d below the root as indices into the record, not as ids,
    // and is filled before any id is folded.
    std::vector<int> stage[PCB_DEPTHS];
    // tagos[s] is the bone id of the node in slot s. It is used to translate vertex bones; slot 0,
    // the root, is never entered.
    int tagos[PCB_SLOTS];
    std::vector<CNode*> nodes;
    // The next free node; slot 0 is taken by the root. After BuildNodes it equals the number of
    // linked nodes.
    int pos = 1;

    TreeBuilder(databones& record, BASIC3D& m) : r(record), model(m), n((int)record.ids.size()) {
        for (int& t : tagos) t = INT_MIN;
    }

    bool IsBone(int id) const { return std::find(r.ids.begin(), r.ids.end(), id) != r.ids.end(); }
    // The father id of bone i's mesh; INT_MIN when the mesh is missing.
    int Father(int i) const {
        const BASIC3D_Mesh* m = model.GetMeshByKey(r.ids[(size_t)i]);
        return m ? m->parent : INT_MIN;
    }

    // Counts the descendants of father: one with two children, one of which has a child, gives 3.
    // The depth limit ends the recursion even if the parents form a loop, and a bone that is its
    // own father is passed over.
    int CountNodes(int depth, int father) {
        if (depth >= PCB_DEPTHS) return 0;
        int count = 0;
        for (int j = 0; j < n && count < PCB_TREE_NODES; j++)
            if (Father(j) == father && r.ids[(size_t)j] != father) count += 1 + CountNodes(depth + 1, r.ids[(size_t)j]);
        return count;
    }

    void BuildStageNodes(int depth, int father) {
        if (depth >= PCB_DEPTHS) return;
        std::vector<int> found;
        for (int j = 0; j < n; j++)
            if (Father(j) == father && r.ids[(size_t)j] != father && (int)stage[depth].size() < PCB_PER_DEPTH) {
                stage[depth].push_back(j);
                found.push_back(j);
            }
        // Deeper levels wait until all children here are entered, and only bones that found room
        // in the stage are followed.
        for (int j : found) BuildStageNodes(depth + 1, r.ids[(size_t)j]);
    }

    // Must run after folding. Folded bones carry the id of a kept one, and the flag test stops
    // them from producing a second node for it. Siblings get consecutive slots before the
    // recursion goes deeper.
    void BuildNodes(int depth, CNode* parent, int father) {
        if (depth >= PCB_DEPTHS) return;
        std::vector<std::pair<int, CNode*>> made;
        for (int j = 0; j < n; j++) {
            if (Father(j) != father || r.flags[(size_t)j] || r.ids[(size_t)j] == father) continue;
            if (pos >= (int)nodes.size() || pos >= PCB_SLOTS) return;
            CNode* node = nodes[(size_t)pos];
            node->Father = parent;
            parent->Add(node);
            const CMatrix& B = r.matrices[(size_t)j];
            // Row 3 of the bone matrix is its translation, and (x, y, z) becomes (x, -z, y): (1,
            // 2, 3) gives a pivot of (1, -3, 2).
            node->SetPivot(B.m[3][0], -B.m[3][2], B.m[3][1]);
            node->Mark = r.ids[(size_t)j];
            tagos[pos] = r.ids[(size_t)j];
            pos++;
            made.emplace_back(j, node);
        }
        for (const auto& e : made) BuildNodes(depth + 1, e.second, r.ids[(size_t)e.first]);
    }
};

}  // namespace

// Picks the root, decides how many levels to keep, folds deeper bones into their kept ancestors,
// links the nodes and rewrites the vertices' bones. It changes the ids and flags of record and the
// Bones[0] of object, which may be null. The caller owns the tree; null means no bones, mismatched
// matrices or no root.
CTree* BuildTree(databones& record, BASIC3D& model, CObject3D* object) {
    const int n = (int)record.ids.size();
    if (n == 0 || record.matrices.size() != record.ids.size()) return nullptr;
    record.flags.assign((size_t)n, 0);
    TreeBuilder b(record, model);
    int root = -1;
    // The root is a bone with a mesh whose father is not a bone. With several such bones the last
    // one is taken. This has to happen before folding, while the ids are still the original ones.
    for (int i = 0; i < n; i++)
        if (model.GetMeshByKey(record.ids[(size_t)i]) && !b.IsBone(b.Father(i))) root = i;
    if (root < 0) return nullptr;
    const int rootId = record.ids[(size_t)root];

    const int count = std::min(1 + b.CountNodes(1, rootId), PCB_TREE_NODES);
    b.stage[0].push_back(root);
    b.BuildStageNodes(1, rootId);
    int total = 1, m = 0;
    for (int d = 1; d < PCB_DEPTHS; d++) {
        // Whole levels are kept until the total passes 20. With 4, 10, 9 and 8 bones at depths 1
        // to 4, the total grows to 5, 15 and 24; depth 3 is kept in full and depth 4 is folded.
        total += (int)b.stage[d].size();
        m = d;
        if (total > 20) break;
    }
    std::vector<int> kept;
    for (int d = 0; d <= m; d++)
        for (int j : b.stage[d]) kept.push_back(record.ids[(size_t)j]);
    // Folding: a bone outside the kept set takes its father's id until it reaches one; a chain
    // is at most n long, so n passes end every loop.
    for (int pass = 0; pass <= n; pass++) {
        bool changed = false;
        for (int l = 0; l < n; l++) {
            if (std::find(kept.begin(), kept.end(), record.ids[(size_t)l]) != kept.end()) continue;
            const int father = b.Father(l);
            record.flags[(size_t)l] = 1;
            // A bone with no mesh, or one that is its own father, cannot move up. It stays flagged
            // with its id and does not count as a change, so it cannot keep the passes going.
            if (father == INT_MIN || father == record.ids[(size_t)l]) continue;
            // If 9 has father 8, 8 has father 5 and 5 is kept, the entry of bone 9 becomes 8 in
            // one pass and 5 in the next.
            record.ids[(size_t)l] = father;
            changed = true;
        }
        if (!changed) break;
    }

    CTree* tree = new CTree;
    tree->MakeEmpty();
    for (int i = 0; i < count; i++) b.nodes.push_back(new CNode(nullptr, i));
    CNode* top = b.nodes[0];
    const CMatrix& B = record.matrices[(size_t)root];
    top->Father = nullptr;
    top->SetPivot(B.m[3][0], -B.m[3][2], B.m[3][1]);
    top->Mark = rootId;
    tree->Root = top;
    b.BuildNodes(1, top, rootId);
    for (size_t i = (size_t)b.pos; i < b.nodes.size(); i++) delete b.nodes[i];  // never linked

    for (int v = 0; object && v < object->nVertices; v++) {
        unsigned short& bone = object->Vertices[v].Bones[0];
        // The vertex holds an index into the record, whose id may have been folded. If entry 7 now
        // reads 5 and tagos[3] is 5, the vertex gets slot 3. An index past the record or an id
        // without a node leaves slot 0, the root.
        const int e = bone < n ? record.ids[bone] : INT_MIN;
        int slot = 0;
        for (int s = 1; s < b.pos; s++)
            if (b.tagos[s] == e) slot = s;
        bone = (unsigned short)slot;
    }
    // Vertices now hold slots below b.pos, so both arrays need at least that many matrices, even
    // where the kept total is smaller.
    const int matrices = std::max(total + 1, b.pos);
    tree->Palette = new CMatrix[(size_t)matrices];
    tree->Reference = new CMatrix[(size_t)matrices];
    for (int i = 0; i < matrices; i++) {
        tree->Palette[i].Id();
        tree->Reference[i].Id();
    }
    return tree;
}
