// The glTF writer (SaveGLTF, io/exportfile.h): one object as a glTF 2.0 folder NAME/ beside the
// export path, holding scene.gltf, scene.bin and textures/diffuseK.png. The object is split into
// one mesh per texture number, in increasing order ("topo0", "topo1"...). With a bone tree the
// document also carries the bones as nodes "bone0".., one skin of the bones that move a vertex
// with their inverse bind matrices, per-vertex joints and weights and, when the editor has keys, one animation of linear translation,
// rotation and scale channels per bone.
//
// Both files go through ExportSave (temporary file and rename), so a failed export keeps the old
// ones. Vertex views shared by several accessors carry byteStride, as glTF 2.0 requires, and
// empty arrays are left out, so a faceless object still writes a valid document.
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "image/png.h"
#include "io/exportfile.h"
#include "io/skinspan.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int TREE_MOST = 1024;  // bones a document can number

// printf-style appending to a text.
void Add(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& s, const char* format, ...) {
    char line[512];
    va_list a;
    va_start(a, format);
    const int n = std::vsnprintf(line, sizeof line, format, a);
    va_end(a);
    if (n > 0) s.append(line, (size_t)std::min(n, (int)sizeof line - 1));
}

// A text as a JSON string's inside: quotes, backslashes and control characters escaped.
std::string Escaped(const std::string& t) {
    std::string out;
    for (const unsigned char c : t) {
        if (c == '"' || c == '\\') out += '\\';
        if (c < 0x20) Add(out, "\\u%04x", c);
        else out += (char)c;
    }
    return out;
}

struct Buffer {
    std::string bytes;
    void F(float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void U32(uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void U16(uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); }
    int Size() const { return (int)bytes.size(); }
};

// The bone numbering: depth-first pre-order from the root; ids index the inverse table.
struct Bones {
    std::vector<CNode*> nodes;                 // position -> node
    std::vector<int> position = std::vector<int>(TREE_MOST, -1);  // node id -> position
    bool Walk(CNode* n) {
        if (!n) return true;
        if (n->Id < 0 || n->Id >= TREE_MOST || (int)nodes.size() >= TREE_MOST || position[(size_t)n->Id] >= 0)
            return false;
        position[(size_t)n->Id] = (int)nodes.size();
        nodes.push_back(n);
        for (int s = 0; s < n->NbSons; s++)
            if (n->Sons[s] && !Walk(n->Sons[s])) return false;
        return true;
    }
    // The joint of a vertex bone id; ids no bone of this export has give joint 0.
    uint16_t Joint(unsigned short id) const {
        return id < TREE_MOST && position[id] >= 0 ? (uint16_t)position[id] : 0;
    }
};

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st;
    if (errno == EEXIST && IMAGE_WRITE_REFUSES_LINKS && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;  // a link is not followed
        return false;
    }
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Refuse(const std::string& text) { POK_INFO(text.c_str()); }

// The picture of a texture slot as PNG; a white square when the slot holds no pixels, so that
// every image the document names exists.
void SavePicture(const std::string& path, int slot) {
    const InfoTexture& t = Scene.Textures[slot];
    std::vector<unsigned char> white(4 * 4 * 4, 255);
    IMAGE_DATAS image{white.data(), 4, 4, 0, 0};
    if (t.pixels && t.width > 0 && t.height > 0) image = IMAGE_DATAS{t.pixels, t.width, t.height, 0, 0};
    SAVE_PNG(path.c_str(), &image, 2);
}

// glTF is y-up and right-handed, the scene y-down: points, offsets and turns go through a half
// turn about x, as the glTF reader turns them back (written as they stood, every model came out
// upside-down).
// A skinned object stays in the axes of its skin, as the glTF reader keeps skins (turned, a
// skin read back upside-down).
CVector FileAxes(const CVector& p, bool turn) { return turn ? CVector{p.x, -p.y, -p.z} : p; }
CQuaternion FileAxes(CQuaternion q, bool turn) {
    if (!turn) return q;
    q.y = -q.y;
    q.z = -q.z;
    return q;
}

void Quaternion(std::string& s, const CQuaternion& q) {
    Add(s, "\t\t\t%f,\n", q.x);
    Add(s, "\t\t\t%f,\n", q.y);
    Add(s, "\t\t\t%f,\n", q.z);
    Add(s, "\t\t\t%f\n", q.w);
}

void Accessor(std::string& s, int view, int offset, int type, int count, const char* kind, bool last) {
    Add(s, "\t\t{\n\t\t\t\"bufferView\": %d,\n\t\t\t\"byteOffset\": %d,\n", view, offset);
    Add(s, "\t\t\t\"componentType\": %d,\n\t\t\t\"count\": %d,\n", type, count);
    Add(s, "\t\t\t\"type\": \"%s\"\n%s", kind, last ? "\t\t}\n" : "\t\t},\n");
}

}  // namespace

bool SaveGLTF(const char* path, CObject3D* object, CTree* tree) {
    if (!path || !object) return false;
    const std::string given = path;
    const size_t cut = given.find_last_of("/\\");
    const std::string D = cut == std::string::npos ? "." : given.substr(0, cut);
    std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
    if (name.find('.') != std::string::npos) name.resize(name.find_last_of('.'));
    if (name.empty()) {
        Refuse("Could not write " + given + ": the export name is empty.");
        return false;
    }
    const std::string folder = D + "/" + name;

    // Meshes by texture number; numbers outside the scene's texture slots are refused.
    std::vector<char> used(SCENE_TEXTURES, 0);
    for (int k = 0; k < object->nFaces; k++) {
        const int t = object->Faces[k].nT;
        if (t < 0 || t >= SCENE_TEXTURES) {
            Refuse("Could not write " + given + ": face " + std::to_string(k) + " names texture " + std::to_string(t) +
                   ", outside 0 to " + std::to_string(SCENE_TEXTURES - 1) + ".");
            return false;
        }
        used[(size_t)t] = 1;
    }
    std::vector<int> textures;
    for (int t = 0; t < SCENE_TEXTURES; t++)
        if (used[(size_t)t]) textures.push_back(t);
    const int E = (int)textures.size();

    Bones bones;
    const bool skinned = tree && tree->Root && E > 0;
    const bool turnAxes = !skinned;
    if (skinned && !bones.Walk(tree->Root)) {
        Refuse("Could not write " + given + ": the bone tree has more than 1024 nodes, or node ids outside 0 to 1023.");
        return false;
    }
    const int N = (int)bones.nodes.size();
    // The skin's joints, in bone order: the bones that move a vertex and those on the tree's
    // paths between them (io/skinspan.h: every bone of the source's skin, a joint between two
    // that holds no vertex of its own too; the plain limbs above and below them were joints too,
    // and readers counted bones no vertex follows); all of them when none moves any.
    std::vector<int> joints, jointOf((size_t)N, -1);
    if (skinned) {
        std::vector<char> moves(TREE_MOST, 0);
        for (int v = 0; v < object->nVertices; v++)
            for (int k = 0; k < 4; k++)
                if (object->Vertices[v].Weights[k] > 0) moves[(size_t)bones.nodes[bones.Joint(object->Vertices[v].Bones[k])]->Id] = 1;
        const std::vector<char> span = SkinSpan(tree->Root, moves);
        for (int i = 0; i < N; i++)
            if (span[(size_t)bones.nodes[(size_t)i]->Id]) jointOf[(size_t)i] = (int)joints.size(), joints.push_back(i);
        if (joints.empty())
            for (int i = 0; i < N; i++) jointOf[(size_t)i] = i, joints.push_back(i);
    }
    const int J = (int)joints.size();
    const auto joint = [&](unsigned short id) {
        const int j = jointOf[bones.Joint(id)];
        return (uint16_t)(j < 0 ? 0 : j);
    };
    // A skin's vertices and joints are in the object's own axes, its position added to them all
    // (left out, a skinned model lost its offset; on a node above the joints, readers that keep
    // a skin's bind pose lose it).
    CVector place{0, 0, 0};
    if (skinned) {
        CMatrix R;
        R.Id();
        R.RotationDegre(object->Rot.x, object->Rot.y, object->Rot.z);
        place = vmulPoint(object->Coo, R.Inverse4x4());
    }
    const CVector noParent{-place.x, -place.y, -place.z};  // a root joint's offset takes the position
    const int K = !skinned ? 0 : KEYFRAMER_KEYNUM < 0 ? 0 : KEYFRAMER_KEYNUM > NODE_KEYS - 1 ? NODE_KEYS - 1 : KEYFRAMER_KEYNUM;
    const int per = skinned ? 5 : 3;  // accessors of one mesh

    if (!MakeFolder(folder) || (E > 0 && !MakeFolder(folder + "/textures"))) {
        Refuse("Could not write " + given + ": the folder " + folder + " cannot be made (" + std::strerror(errno) + ").");
        return false;
    }

    Buffer b;
    std::string acc;
    std::vector<int> tags((size_t)object->nVertices);
    for (int k = 0; k < E; k++) {
        // Number the vertices of this mesh's faces in vertex order.
        std::vector<int> number((size_t)object->nVertices, -1);
        for (int f = 0; f < object->nFaces; f++) {
            const CFace& face = object->Faces[f];
            if (face.nT == textures[(size_t)k])
                for (int v : {face.v0, face.v1, face.v2}) number[(size_t)v] = 0;
        }
        std::vector<int> order;
        for (int v = 0; v < object->nVertices; v++)
            if (number[(size_t)v] == 0) {
                number[(size_t)v] = (int)order.size();
                order.push_back(v);
            }
        const int V = (int)order.size();
        float lo[3] = {1000000, 1000000, 1000000}, hi[3] = {-1000000, -1000000, -1000000};
        for (int v : order) {
            const CVector p = vadd(FileAxes(object->Vertices[v].Stok, turnAxes), place);
            const float c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; i++) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
        }
        Add(acc, "\t\t{\n\t\t\t\"bufferView\": 0,\n\t\t\t\"byteOffset\": %d,\n", b.Size());
        Add(acc, "\t\t\t\"componentType\": %d,\n\t\t\t\"count\": %d,\n", 5126, V);
        Add(acc, "\t\t\t\"min\": [ %5.16f, %5.16f, %5.16f ],\n", lo[0], lo[1], lo[2]);
        Add(acc, "\t\t\t\"max\": [ %5.16f, %5.16f, %5.16f ],\n", hi[0], hi[1], hi[2]);
        Add(acc, "\t\t\t\"type\": \"VEC3\"\n\t\t},\n");
        for (int v : order) {
            const CVector p = vadd(FileAxes(object->Vertices[v].Stok, turnAxes), place);
            b.F(p.x), b.F(p.y), b.F(p.z);
        }
        Accessor(acc, 1, b.Size(), 5126, V, "VEC2", false);
        for (int v : order) {
            const CVector2& m = object->Vertices[v].Map;
            b.F(m.x), b.F(m.y);  // glTF's rows run top first, as the scene's textures do
        }
        if (skinned) {
            Accessor(acc, 3, b.Size(), 5123, V, "VEC4", false);
            for (int v : order)
                for (int s = 0; s < 4; s++)
                    b.U16(object->Vertices[v].Weights[s] > 0 ? joint(object->Vertices[v].Bones[s]) : 0);
            Accessor(acc, 4, b.Size(), 5126, V, "VEC4", false);
            for (int v : order)
                for (float w : object->Vertices[v].Weights) b.F(w);
        }
        int F = 0;
        for (int f = 0; f < object->nFaces; f++) F += object->Faces[f].nT == textures[(size_t)k];
        Accessor(acc, 2, b.Size(), 5125, 3 * F, "SCALAR", !skinned && k == E - 1);
        for (int f = 0; f < object->nFaces; f++) {
            const CFace& face = object->Faces[f];
            if (face.nT != textures[(size_t)k]) continue;
            // Faces of kind 0 wind the other way in the scene than glTF's counter-clockwise
            // front faces (they were written inside out).
            const bool kind0 = object->Status == 0;
            for (int v : {face.v0, kind0 ? face.v2 : face.v1, kind0 ? face.v1 : face.v2})
                b.U32((uint32_t)number[(size_t)v]);
        }
        // The object's tags keep the last mesh's numbering (-666 elsewhere).
        for (int v = 0; v < object->nVertices; v++) tags[(size_t)v] = number[(size_t)v] >= 0 ? number[(size_t)v] : -666;
    }
    if (skinned) {
        Accessor(acc, 5, b.Size(), 5126, J, "MAT4", K == 0);
        for (int i : joints) {
            const CNode* n = bones.nodes[(size_t)i];
            CMatrix m;
            m.Id();
            const CVector at = vadd(FileAxes(n->Pivot, turnAxes), place);
            m.Translation(-at.x, -at.y, -at.z);
            for (int i = 0; i < 16; i++) b.F(m.m[i / 4][i % 4]);
        }
        if (K > 0) {
            Add(acc, "\t\t{\n\t\t\t\"bufferView\": 6,\n\t\t\t\"byteOffset\": %d,\n", b.Size());
            Add(acc, "\t\t\t\"componentType\": %d,\n\t\t\t\"count\": %d,\n", 5126, K + 1);
            // The source's key times are kept (huesitos' 1.56 s take played for 4 s).
            const double step = KeyStepSeconds(tree, 0.1);
            Add(acc, "\t\t\t\"min\": [ 0.0 ],\n\t\t\t\"max\": [ %.9g ],\n", (double)(float)(K * step));
            Add(acc, "\t\t\t\"type\": \"SCALAR\"\n\t\t},\n");
            for (int m = 0; m <= K; m++) b.F((float)(m * step));
            for (int i = 0; i < N; i++) {
                const CNode* n = bones.nodes[(size_t)i];
                const CVector parent = n->Father ? n->Father->Pivot : noParent;
                Accessor(acc, 7, b.Size(), 5126, K + 1, "VEC3", false);
                for (int m = 0; m <= K; m++) {
                    const CVector t = FileAxes(vsub(vadd(n->Pivot, n->KeyTranslation[m]), parent), turnAxes);
                    b.F(t.x), b.F(t.y), b.F(t.z);
                }
                Accessor(acc, 8, b.Size(), 5126, K + 1, "VEC4", false);
                for (int m = 0; m <= K; m++) {
                    CMatrix r;
                    r.Id();
                    r.RotationDegre(n->KeyEuler[m].x, n->KeyEuler[m].y, n->KeyEuler[m].z);
                    r.Mq(n->KeyQuaternion[m]);
                    CQuaternion q;
                    q.From(r);
                    q = FileAxes(q, turnAxes);
                    b.F(q.x), b.F(q.y), b.F(q.z), b.F(q.w);
                }
                Accessor(acc, 9, b.Size(), 5126, K + 1, "VEC3", i == N - 1);
                for (int m = 0; m <= K; m++) b.F(1.0f), b.F(1.0f), b.F(1.0f);
            }
        }
    }
    for (int v = 0; v < object->nVertices && E > 0; v++) object->Vertices[v].tag = tags[(size_t)v];

    const char* const GENERATOR = "\"Kestomar glTF export, 2026\"";
    std::string d = "{\n";
    if (E > 0) d += "\t\"accessors\": [\n" + acc + "\t],\n";
    d += "\t\"asset\": {\n\t\t\"extras\": {\n";
    Add(d, "\t\t\"author\": %s,\n", GENERATOR);
    d += "\t\t\"license\": \"CC-BY-4.0 (https://creativecommons.org/licenses/by/4.0/)\",\n";
    d += "\t\t\"title\": \"" + Escaped(name) + "\"\n\t\t},\n";
    Add(d, "\t\t\"generator\": %s,\n", GENERATOR);
    d += "\t\t\"version\": \"2.0\"\n\t},\n";
    if (E > 0) {
        // Every view spans the buffer; the vertex views, shared by the meshes' accessors, give
        // their element size as byteStride.
        const int views = skinned ? (K > 0 ? 10 : 6) : 3;
        const int stride[5] = {12, 8, 0, 8, 16};
        d += "\t\"bufferViews\": [\n";
        for (int v = 0; v < views; v++) {
            Add(d, "\t\t{\n\t\t\t\"buffer\": 0,\n\t\t\t\"byteLength\": %d,\n\t\t\t\"byteOffset\": 0,\n", b.Size());
            if (v < 5 && stride[v] > 0) Add(d, "\t\t\t\"byteStride\": %d,\n", stride[v]);
            if (v < 5) Add(d, "\t\t\t\"name\": \"floatBufferViews\",\n\t\t\t\"target\": %d\n", v == 2 ? 34963 : 34962);
            else d += "\t\t\t\"name\": \"floatBufferViews\"\n";
            d += v == views - 1 ? "\t\t}\n" : "\t\t},\n";
        }
        d += "\t],\n";
        Add(d, "\t\"buffers\": [\n\t\t{\n\t\t\t\"byteLength\": %d,\n\t\t\t\"uri\": \"scene.bin\"\n\t\t}\n\t],\n", b.Size());
        d += "\t\"images\": [\n";
        for (int k = 0; k < E; k++) {
            SavePicture(folder + "/textures/diffuse" + std::to_string(k) + ".png", textures[(size_t)k]);
            Add(d, "\t\t{\n\t\t\t\"uri\": \"textures/diffuse%d.png\"\n%s", k, k == E - 1 ? "\t\t}\n" : "\t\t},\n");
        }
        d += "\t],\n\t\"materials\": [\n";
        for (int k = 0; k < E; k++) {
            d += "\t\t{\n\t\t\t\"doubleSided\": false,\n\t\t\t\"name\": \"None\",\n";
            d += "\t\t\t\t\"pbrMetallicRoughness\": {\n\t\t\t\t\t\"baseColorTexture\": {\n";
            Add(d, "\t\t\t\t\t\t\"index\": %d,\n\t\t\t\t\t\t\"texCoord\": 0\n\t\t\t\t}\n\t\t\t}\n", k);
            d += k == E - 1 ? "\t\t}\n" : "\t\t},\n";
        }
        d += "\t],\n\t\"meshes\": [\n";
        for (int k = 0; k < E; k++) {
            Add(d, "\t\t{\n\t\t\"name\": \"topo%d\",\n\t\t\"primitives\": [\n\t\t{\n\t\t\t\"attributes\": {\n", k);
            Add(d, "\t\t\t\"POSITION\": %d,\n", per * k);
            if (skinned) Add(d, "\t\t\t\"JOINTS_0\": %d,\n\t\t\t\"WEIGHTS_0\": %d,\n", per * k + 2, per * k + 3);
            Add(d, "\t\t\t\"TEXCOORD_0\": %d\n\t\t\t},\n", per * k + 1);
            Add(d, "\t\t\t\"indices\": %d,\n\t\t\t\"material\": %d\n\t\t}\n\t\t]\n", per * k + per - 1, k);
            d += k == E - 1 ? "\t\t}\n" : "\t\t},\n";
        }
        d += "\t],\n";
    }

    // Nodes: the root turned by the object's rotation; the bones; one (or, skinned, two) per mesh.
    // A skin is not turned: a viewer drew it turned by the root, as its joints take their
    // parents' turns, while its vertices and joints are already in its own axes.
    CQuaternion turn;
    turn.SetEuler(-object->Rot.x, -object->Rot.y, -object->Rot.z);
    turn = FileAxes(turn, turnAxes);
    if (skinned) {
        turn.x = turn.y = turn.z = 0;
        turn.w = 1;
    }
    std::vector<int> children;
    if (skinned) children.push_back(1);
    for (int k = 0; k < E; k++) children.push_back(skinned ? N + 1 + 2 * k : 1 + k);
    d += "\t\"nodes\": [\n\t\t{\n";
    if (!children.empty()) {
        d += "\t\t\t\"children\":[\n";
        for (size_t i = 0; i < children.size(); i++) Add(d, "\t\t\t\t%d%s\n", children[i], i + 1 < children.size() ? "," : "");
        d += "\t\t],\n";
    }
    d += "\t\t\t\"name\": \"root\",\n\t\t\t\"rotation\": [\n";
    Quaternion(d, turn);
    d += "\t\t\t]\n";
    d += E > 0 ? "\t\t},\n" : "\t\t}\n";
    for (int i = 0; i < N; i++) {
        const CNode* n = bones.nodes[(size_t)i];
        d += "\t\t{\n";
        std::vector<int> sons;
        for (int s = 0; s < n->NbSons; s++)
            if (n->Sons[s]) sons.push_back(bones.position[(size_t)n->Sons[s]->Id] + 1);
        if (!sons.empty()) {
            d += "\t\t\t\"children\": [ ";
            for (size_t s = 0; s < sons.size(); s++) Add(d, s + 1 < sons.size() ? "%d, " : "%d ", sons[s]);
            d += "],\n";
        }
        const CVector parent = n->Father ? n->Father->Pivot : noParent;
        const CVector offset = FileAxes(vsub(n->Pivot, parent), turnAxes);
        Add(d, "\t\t\t\"name\": \"bone%d\",\n\t\t\t\"translation\": [\n", i);
        Add(d, "\t\t\t%.9g,\n\t\t\t%.9g,\n\t\t\t%.9g\n\t\t\t],\n", offset.x, offset.y, offset.z);
        d += "\t\t\t\"rotation\": [\n\t\t\t0,\n\t\t\t0,\n\t\t\t0,\n\t\t\t1\n\t\t\t],\n";
        d += "\t\t\t\"scale\": [\n\t\t\t1,\n\t\t\t1,\n\t\t\t1\n\t\t\t]\n\t\t},\n";
    }
    for (int k = 0; k < E; k++) {
        const char* close = k == E - 1 ? "\t\t}\n" : "\t\t},\n";
        if (!skinned) {
            Add(d, "\t\t{\n\t\t\t\"mesh\": %d,\n\t\t\t\"name\": \"topo%d\"\n%s", k, k, close);
            continue;
        }
        CQuaternion q;
        q.x = q.y = q.z = 0;
        q.w = 1;
        Add(d, "\t\t{\n\t\t\t\"children\": [ %d ],\n\t\t\t\"name\": \"topo%d\",\n\t\t\t\"rotation\": [\n", N + 2 + 2 * k, k);
        Quaternion(d, q);
        d += "\t\t\t]\n\t\t},\n";
        Add(d, "\t\t{\n\t\t\t\"mesh\": %d,\n\t\t\t\"skin\": 0,\n\t\t\t\"name\": \"topo%d\"\n%s", k, k, close);
    }
    d += "\t],\n";
    if (skinned) {
        Add(d, "\t\"skins\": [\n\t\t{\n\t\t\"inverseBindMatrices\": %d,\n\t\t\"joints\": [\n", per * E);
        for (int j = 0; j < J; j++) Add(d, "\t\t\t\t%d%s\n", joints[(size_t)j] + 1, j + 1 < J ? "," : "");
        d += "\t\t],\n\t\t\t\"skeleton\": 1\n\t\t}\n\t],\n";
    }
    if (skinned && K > 0) {
        const int times = per * E + 1;
        const char* const paths[3] = {"translation", "rotation", "scale"};
        d += "\t\"animations\": [\n\t\t{\n\t\t\"channels\": [\n";
        for (int i = 0; i < N; i++)
            for (int c = 0; c < 3; c++) {
                Add(d, "\t\t\t{\n\t\t\t\"sampler\": %d,\n\t\t\t\"target\": {\n\t\t\t\t\"node\": %d,\n", 3 * i + c, i + 1);
                Add(d, "\t\t\t\t\"path\": \"%s\"\n\t\t\t\t}\n", paths[c]);
                d += i == N - 1 && c == 2 ? "\t\t\t}\n" : "\t\t\t},\n";
            }
        d += "\t\t],\n\t\t\"name\": \"Anim\",\n\t\t\"samplers\": [\n";
        for (int i = 0; i < N; i++)
            for (int c = 0; c < 3; c++) {
                Add(d, "\t\t\t{\n\t\t\t\"input\": %d,\n\t\t\t\"interpolation\": \"LINEAR\",\n", times);
                Add(d, "\t\t\t\"output\": %d\n", times + 1 + 3 * i + c);
                d += i == N - 1 && c == 2 ? "\t\t\t}\n" : "\t\t\t},\n";
            }
        d += "\t\t\t]\n\t\t}\n\t],\n";
    }
    d += "\t\"scene\": 0,\n\t\"scenes\": [\n\t\t{\n\t\t\t\"name\": \"Scene\",\n\t\t\t\"nodes\": [ 0 ]\n\t\t}\n\t]";
    if (E > 0) {
        d += ",\n\t\"samplers\": [\n\t{\n\t\t\"magFilter\": 9729,\n\t\t\"minFilter\": 9987,\n";
        d += "\t\t\"wrapS\": 10497,\n\t\t\"wrapT\": 10497\n\t}\n\t],\n\t\"textures\": [\n";
        for (int k = 0; k < E; k++)
            Add(d, "\t\t{\n\t\t\t\"sampler\": 0,\n\t\t\t\"source\": %d\n%s", k, k == E - 1 ? "\t\t}\n" : "\t\t},\n");
        d += "\t]";
    }
    d += "\n}\n";

    const auto write = [](const std::string& bytes) {
        return [&bytes](FILE* f) { return bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, f) == 1; };
    };
    if (E > 0 && !ExportSave((folder + "/scene.bin").c_str(), "glTF buffer", write(b.bytes))) return false;
    return ExportSave((folder + "/scene.gltf").c_str(), "glTF", write(d));
}
