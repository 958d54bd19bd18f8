// Writers of other programs' model formats from a BASIC3D: binary 3DS (geometry and mapping),
// the 3D Studio ASCII scene text and DirectX .x text (frames, geometry, normals, mapping, plain
// materials). Each walks the meshes that have an object, in map order.
#include "io/basic3d.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "io/bytes.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAX_3DS_COUNT = 65535;    // 16-bit vertex and face counts
constexpr int MAX_3DS_MESHES = 999999;  // the object name holds six digits

struct chunk3ds {
    uint16_t id;
    uint32_t length;
};

void writechunk(ByteWriter& w, chunk3ds c) {
    w.u16(c.id);
    w.u32(c.length);
}

std::vector<CObject3D*> Objects(BASIC3D& model, std::vector<BASIC3D_Mesh*>* meshes = nullptr) {
    std::vector<CObject3D*> list;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
        if (m->object) {
            list.push_back(m->object);
            if (meshes) meshes->push_back(m);
        }
    return list;
}

// A joint's place at rest relative to its parent's (the root's: the skin's place added).
CVector XOffset(const CNode* n, const CVector& place) {
    return n->Father ? vsub(n->Pivot, n->Father->Pivot) : vadd(n->Pivot, place);
}

// A number of a comma-separated list: never a bare integer, since readers take a comma that
// follows digits and precedes a digit for a decimal point ("1,0" read as one number).
void XNumber(FILE* f, float v, const char* after) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    std::fprintf(f, "%s%s%s", text, std::strpbrk(text, ".en") ? "" : ".0", after);
}

// A transform of the skin's right-handed axes as a DirectX matrix: rows acting on row vectors,
// z negated on both sides (the file is left-handed, as its points are written).
void XMatrix(FILE* f, const CMatrix& m, const CVector& t, const char* end) {
    const float s[4] = {1, 1, -1, 1};
    float e[16];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) e[4 * i + j] = s[i] * s[j] * m.m[i][j];
    e[3] = e[7] = e[11] = 0;
    e[12] = t.x, e[13] = t.y, e[14] = -t.z, e[15] = 1;
    for (int i = 0; i < 16; i++) XNumber(f, e[i], i < 15 ? "," : end);
}

// The turn of a joint at key k (the editor's rotation, then its quaternion), as a row matrix.
CMatrix XTurn(const CNode* n, int k) {
    CMatrix r;
    r.Id();
    r.RotationDegre(n->KeyEuler[k].x, n->KeyEuler[k].y, n->KeyEuler[k].z);
    r.Mq(n->KeyQuaternion[k]);
    return r;
}

void XBoneFrames(FILE* f, const SkinBoneOrder& bones, int i, const CVector& place, int depth) {
    const CNode* n = bones.nodes[(size_t)i];
    const std::string tab((size_t)depth, '\t');
    CMatrix I;
    I.Id();
    std::fprintf(f, "%sFrame bone%d {\n%s\tFrameTransformMatrix {\n%s\t\t", tab.c_str(), i, tab.c_str(), tab.c_str());
    XMatrix(f, I, XOffset(n, place), ";;\n");
    std::fprintf(f, "%s\t}\n", tab.c_str());
    for (int c = 0; c < n->NbSons; c++) {
        const int at = n->Sons[c] ? bones.Of((unsigned short)n->Sons[c]->Id) : -1;
        if (at > i && bones.nodes[(size_t)at]->Father == n) XBoneFrames(f, bones, at, place, depth + 1);
    }
    std::fprintf(f, "%s}\n", tab.c_str());
}

// The skin of one mesh inside its Mesh block: the header, then one SkinWeights per bone that
// moves a vertex, each with the matrix from the mesh to the bone at rest.
void XSkinWeights(FILE* f, const CObject3D* o, const SkinBoneOrder& bones, const CVector& place) {
    const size_t B = bones.nodes.size();
    std::vector<std::vector<int>> vertices(B);
    std::vector<std::vector<float>> weights(B);
    int perVertex = 0, perFace = 0;
    for (int v = 0; v < o->nVertices; v++) {
        int count = 0;
        for (int k = 0; k < 4; k++) {
            const int b = bones.Of(o->Vertices[v].Bones[k]);
            if (b < 0 || o->Vertices[v].Weights[k] <= 0) continue;
            vertices[(size_t)b].push_back(v);
            weights[(size_t)b].push_back(o->Vertices[v].Weights[k]);
            count++;
        }
        perVertex = std::max(perVertex, count);
    }
    for (int i = 0; i < o->nFaces; i++) {
        std::vector<int> seen;
        for (int v : {o->Faces[i].v0, o->Faces[i].v1, o->Faces[i].v2})
            for (int k = 0; k < 4; k++) {
                const int b = bones.Of(o->Vertices[v].Bones[k]);
                if (b >= 0 && o->Vertices[v].Weights[k] > 0 && std::find(seen.begin(), seen.end(), b) == seen.end())
                    seen.push_back(b);
            }
        perFace = std::max(perFace, (int)seen.size());
    }
    int moving = 0;
    for (const auto& list : vertices) moving += !list.empty();
    std::fprintf(f, "\t\t\tXSkinMeshHeader {\n\t\t\t\t%d;\n\t\t\t\t%d;\n\t\t\t\t%d;\n\t\t\t}\n", perVertex, perFace,
                 moving);
    CMatrix I;
    I.Id();
    for (size_t b = 0; b < B; b++) {
        const size_t n = vertices[b].size();
        if (n == 0) continue;
        std::fprintf(f, "\t\t\tSkinWeights {\n\t\t\t\t\"bone%d\";\n\t\t\t\t%d;\n", (int)b, (int)n);
        for (size_t i = 0; i < n; i++) std::fprintf(f, "\t\t\t\t%d%s\n", vertices[b][i], i + 1 < n ? "," : ";");
        for (size_t i = 0; i < n; i++) {
            std::fprintf(f, "\t\t\t\t");
            XNumber(f, weights[b][i], i + 1 < n ? ",\n" : ";\n");
        }
        std::fprintf(f, "\t\t\t\t");
        XMatrix(f, I, vscale(vadd(bones.nodes[b]->Pivot, place), -1), ";;\n");
        std::fprintf(f, "\t\t\t}\n");
    }
}

// Ticks of the animation's keys in a second: milliseconds, so a source's key times stand.
constexpr int X_TICKS = 1000;

// One animation of matrix keys per bone, a key per STEP seconds.
void XAnimation(FILE* f, const SkinBoneOrder& bones, const CVector& place, int K, double step) {
    std::fprintf(f, "AnimationSet Anim {\n");
    for (size_t b = 0; b < bones.nodes.size(); b++) {
        const CNode* n = bones.nodes[b];
        std::fprintf(f, "\tAnimation {\n\t\t{bone%d}\n\t\tAnimationKey {\n\t\t\t4;\n\t\t\t%d;\n", (int)b, K + 1);
        for (int k = 0; k <= K; k++) {
            std::fprintf(f, "\t\t\t%lld;16;", std::llround(k * step * X_TICKS));
            XMatrix(f, XTurn(n, k), vadd(XOffset(n, place), n->KeyTranslation[k]), k < K ? ";;,\n" : ";;;\n");
        }
        std::fprintf(f, "\t\t}\n\t}\n");
    }
    std::fprintf(f, "}\n");
}

}  // namespace

bool Fits3DS(const std::vector<CObject3D*>& objects) {
    if ((int)objects.size() > MAX_3DS_MESHES) {
        POK_INFO("A 3DS file holds at most 999,999 meshes: nothing was written.");
        return false;
    }
    for (const CObject3D* o : objects)
        if (o->nVertices > MAX_3DS_COUNT || o->nFaces > MAX_3DS_COUNT) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "The mesh \"%.64s\" has %d vertices and %d faces; a 3DS file holds at most 65,535 of each: "
                          "nothing was written.",
                          o->Name, o->nVertices, o->nFaces);
            POK_INFO(text);
            return false;
        }
    return true;
}

bool BASIC3D::Save3DS(const char* path) {
    std::vector<BASIC3D_Mesh*> meshList;
    const std::vector<CObject3D*> objects = Objects(*this, &meshList);
    if (!Fits3DS(objects)) return false;
    uint32_t S = 0;
    for (const CObject3D* o : objects) S += 20u * (uint32_t)o->nVertices + 8u * (uint32_t)o->nFaces + 97u;
    ByteWriter w;
    w.b.reserve(S + 18);
    writechunk(w, {0x4D4D, 12 + S});
    writechunk(w, {0x3D3D, 6 + S});
    for (size_t k = 0; k < objects.size(); k++) {
        const CObject3D* o = objects[k];
        const uint32_t n = (uint32_t)o->nVertices, f = (uint32_t)o->nFaces;
        writechunk(w, {0x4000, 20 * n + 8 * f + 97});
        char name[16];
        std::snprintf(name, sizeof name, "%06d", (int)k);
        for (char* c = name; *c == '0' && c[1]; c++) *c = 'X';
        w.text(name, 7);  // six characters and the zero byte
        writechunk(w, {0x4100, 20 * n + 8 * f + 84});
        writechunk(w, {0x4110, 12 * n + 8});
        w.u16((uint16_t)n);
        // 3DS is z-up and right-handed, the system y-down: the point turns as the 3DS reader
        // turns it back, and so do the faces.
        const CVector at = meshList[k]->position;
        for (uint32_t i = 0; i < n; i++) {
            const CVector p = vadd(o->Vertices[i].Stok, at);
            w.f32(p.x);
            w.f32(p.z);
            w.f32(-p.y);
        }
        writechunk(w, {0x4140, 8 * n + 8});
        w.u16((uint16_t)n);
        for (uint32_t i = 0; i < n; i++) {
            w.f32(o->Vertices[i].Map.x);
            w.f32(1.0f - o->Vertices[i].Map.y);
        }
        writechunk(w, {0x4120, 8 * f + 8});
        w.u16((uint16_t)f);
        for (uint32_t i = 0; i < f; i++) {
            const CFace& face = o->Faces[i];
            w.u16((uint16_t)face.v0);
            w.u16((uint16_t)face.v2);
            w.u16((uint16_t)face.v1);
            w.u16(0xFFFF);
        }
        writechunk(w, {0x4160, 54});
        const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (float a : axes) w.f32(a);
    }
    // The closing header counts its own six bytes: a length of 0 is no chunk, and readers that
    // walk the top level past the main chunk refuse the file.
    writechunk(w, {0xFFFF, 6});
    return ExportSave(path, "3DS", [&](FILE* file) { return std::fwrite(w.b.data(), 1, w.b.size(), file) == w.b.size(); });
}

bool BASIC3D::SaveASC(const char* path) {
    const std::vector<CObject3D*> objects = Objects(*this);
    std::vector<BASIC3D_Mesh*> meshList;
    Objects(*this, &meshList);
    return ExportSave(path, "ASC", [&](FILE* f) {
        for (size_t k = 0; k < objects.size(); k++) {
            const CObject3D* o = objects[k];
            std::fprintf(f, "Named object: %c%s%c\n", 34, meshList[k]->name ? meshList[k]->name : "", 34);
            // The ASC reader turns its points into the scene's axes and its faces into the
            // scene's winding: both are turned back here (the file read back upside-down and
            // inside-out), with the digits that read the float back.
            std::fprintf(f, "Tri-mesh, Vertices: %d     Faces: %d\n", o->nVertices, o->nFaces);
            std::fprintf(f, "Vertex list\n");
            for (int i = 0; i < o->nVertices; i++) {
                const CVertex& v = o->Vertices[i];
                std::fprintf(f, "Vertex %s:\t X:%.9g\t Y:%.9g\t Z:%.9g\t U:%.9g\t V:%.9g\t\n", spaces_number(i),
                             v.Stok.x, -v.Stok.y, -v.Stok.z, v.Map.x, v.Map.y);
            }
            std::fprintf(f, "Face list\n");
            for (int i = 0; i < o->nFaces; i++) {
                const CFace& face = o->Faces[i];
                std::fprintf(f, "Face %s:\t A:%d\t B:%d\t C:%d\t AB:1\t BC:1\t CA:1\n", spaces_number(i), face.v0,
                             face.v2, face.v1);
            }
            std::fprintf(f, "\n\n");
        }
        return true;
    });
}

bool BASIC3D::SaveX(const char* path) {
    std::vector<BASIC3D_Mesh*> meshList;
    const std::vector<CObject3D*> objects = Objects(*this, &meshList);
    const bool written = ExportSave(path, "X", [&](FILE* f) {
        const char n = 10;
        std::fprintf(f, "xof 0303txt 0032%c%c", n, n);
        const int K = KEYFRAMER_KEYNUM < 0 ? 0 : std::min(KEYFRAMER_KEYNUM, NODE_KEYS - 1);
        const BASIC3D_Mesh* skinned = nullptr;
        for (BASIC3D_Mesh* m : meshList)
            if (!skinned && m->tree && m->tree->Root) skinned = m;
        if (skinned && K > 0) std::fprintf(f, "AnimTicksPerSecond {%c\t%d;%c}%c%c", n, X_TICKS, n, n, n);
        std::fprintf(f, "Frame SCENE_ROOT {%c%c\tFrameTransformMatrix {%c", n, n, n);
        std::fprintf(f, "\t1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000;;%c", n);
        std::fprintf(f, "\t}%c%c", n, n);
        for (size_t k = 0; k < objects.size(); k++) {
            CObject3D* o = objects[k];
            // DirectX files are left-handed: the export model's right-handed, y-up points get z
            // negated and the faces' corners reversed, as the X readers take them back (the
            // model came out mirrored). The first skin stands in its own axes with its place
            // added to its points, as its bones are.
            const bool skin = meshList[k] == skinned;
            CVector place{0, 0, 0};
            CMatrix M;
            M.Id();
            if (skin) {
                CMatrix R;
                R.Id();
                R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
                place = vmulPoint(o->Coo, R.Inverse4x4());
            } else {
                M.RotationDegre(o->Rot);
                M.Translation(vmake(o->Coo.x, o->Coo.y, -o->Coo.z));
            }
            std::string frame = meshList[k]->name ? meshList[k]->name : "";
            for (char& c : frame)
                if (c == ' ') c = '_';
            std::fprintf(f, "%c\tFrame %s {%c%c\t\tFrameTransformMatrix {%c\t\t", n, frame.c_str(), n, n, n);
            for (int i = 0; i < 16; i++) std::fprintf(f, i < 15 ? "%3.3f," : "%3.3f;;", M.m[i / 4][i % 4]);
            std::fprintf(f, "%c\t\t}%c%c", n, n, n);
            const int V = o->nVertices, F = o->nFaces;
            std::fprintf(f, "\t\tMesh {%c\t\t\t%d;%c", n, V, n);
            for (int i = 0; i < V; i++) {
                const CVector p = skin ? vadd(o->Vertices[i].Stok, place) : o->Vertices[i].Stok;
                std::fprintf(f, "\t\t\t%.9g;%.9g;%.9g;%s%c", p.x, p.y, -p.z, i + 1 < V ? "," : ";", n);
            }
            std::fprintf(f, "\t\t\t%d;%c", F, n);
            for (int i = 0; i < F; i++) {
                const CFace& face = o->Faces[i];
                std::fprintf(f, "\t\t\t%d;%d,%d,%d;%s%c", 3, face.v0, face.v2, face.v1, i + 1 < F ? "," : ";", n);
            }
            std::fprintf(f, "%c\t\t\tMeshNormals {%c\t\t\t\t%d;%c", n, n, V, n);
            for (int i = 0; i < V; i++) {
                const CVector& q = o->Vertices[i].Norm;
                std::fprintf(f, "\t\t\t\t%.9g;%.9g;%.9g;%s%c", -q.x, -q.y, q.z, i + 1 < V ? "," : ";", n);
            }
            std::fprintf(f, "\t\t\t\t%d;%c", F, n);
            for (int i = 0; i < F; i++) {
                const CFace& face = o->Faces[i];
                std::fprintf(f, "\t\t\t\t%d;%d,%d,%d;%s%c", 3, face.v0, face.v2, face.v1, i + 1 < F ? "," : ";", n);
            }
            std::fprintf(f, "\t\t\t}%c%c", n, n);
            std::fprintf(f, "\t\t\tMeshTextureCoords {%c\t\t\t\t%d;%c", n, V, n);
            for (int i = 0; i < V; i++) {
                const CVector2& m = o->Vertices[i].Map;
                std::fprintf(f, "\t\t\t\t%.9g;%.9g;%s%c", m.x, m.y, i + 1 < V ? "," : ";", n);
            }
            std::fprintf(f, "\t\t\t}%c%c", n, n);
            // A negative texture number names no material: the list counts from 0.
            int top = 0;
            for (int i = 0; i < F; i++)
                if (o->Faces[i].nT > top) top = o->Faces[i].nT;
            std::fprintf(f, "\t\t\tMeshMaterialList {%c\t\t\t\t%d;%c\t\t\t\t%d;%c", n, top + 1, n, F, n);
            for (int i = 0; i < F; i++) {
                const int t = o->Faces[i].nT < 0 ? 0 : o->Faces[i].nT;
                std::fprintf(f, i + 1 < F ? "\t\t\t\t%d,%c" : "\t\t\t\t%d;%c", t, n);
            }
            std::fprintf(f, "%c", n);
            for (int i = 0; i <= top; i++)
                std::fprintf(f,
                             "\t\t\t\tMaterial {%c\t\t\t\t1.000;1.000;1.000;1.000;;%c\t\t\t\t0.000;%c"
                             "\t\t\t\t1.000;1.000;1.000;;%c\t\t\t\t0.000;0.000;0.000;;%c\t\t\t\t}%c%c",
                             n, n, n, n, n, n, n);
            std::fprintf(f, "\t\t\t}%c", n);
            if (skin) XSkinWeights(f, o, SkinBoneOrder(meshList[k]->tree), place);
            std::fprintf(f, "\t\t}%c\t}%c", n, n);
        }
        if (skinned) {
            const SkinBoneOrder bones(skinned->tree);
            CMatrix R;
            R.Id();
            R.RotationDegre(skinned->object->Rot.x, skinned->object->Rot.y, skinned->object->Rot.z);
            const CVector place = vmulPoint(skinned->object->Coo, R.Inverse4x4());
            if (!bones.nodes.empty()) XBoneFrames(f, bones, 0, place, 1);
            std::fprintf(f, "}%c", n);
            if (K > 0) XAnimation(f, bones, place, K, KeyStepSeconds(skinned->tree, 0.1));
        } else {
            std::fprintf(f, "}%c", n);
        }
        return true;
    });
    // The front end turned plain objects before the writer; the export model gets them back.
    for (CObject3D* o : objects) o->InverseOrientation();
    return written;
}
