// FBX_Load, the single entry of FBX reading: tells the binary form from the text form by the
// file's first bytes, lets the matching reader fill the store FBX, then turns the store into the
// intermediate model (textures and materials, one mesh per model with geometry, the final
// placement passes) and empties the store.
#include "io/readers.h"

#include "core/messages.h"
#include "core/str.h"
#include "core/utf8.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/import.h"
#include "io/exportfile.h"
#include "io/fbxbinary.h"
#include "io/fbxtext.h"
#include "io/fbxskeleton.h"
#include "animation/bones/tree.h"
#include "animation/skinning.h"
#include "scene/zor.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One FBX import at a time: the store and the scanning globals are process-wide.
std::atomic<bool> Loading{false};

constexpr int MODEL_TEXTURE_NUMBERS = 128;

bool Has(const char* text, const char* key) { return str_match(text, key) != 0; }

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

CObject3D* ModelObject(const FBXModel& m) {
    return m.mesh >= 0 && m.mesh < (int)FBX.geometries.size() ? FBX.geometries[(size_t)m.mesh].object : nullptr;
}

// Text files: the textures that a "DiffuseColor" link marked are kept, renumbered 0, 1, 2... with
// one material each, and the models the link's material is connected to take their numbers.
void RebuildTextTextures(BASIC3D* model) {
    bool marked = false;
    for (BASIC3D_TEXTURE* t = model->textures.GetFirst(); t; t = model->textures.GetNext()) marked = marked || t->used;
    if (!marked) return;
    for (BASIC3D_TEXTURE* t = model->textures.GetFirst(); t;) {
        if (t->used) {
            t = model->textures.GetNext();
            continue;
        }
        std::free(t->name);
        t->name = nullptr;
        t = model->textures.DeleteAndGetNext();
    }
    model->materials.Free();
    int i = 0;
    for (BASIC3D_TEXTURE* t = model->textures.GetFirst(); t; t = model->textures.GetNext(), i++) {
        BASIC3D_MATERIAL* m = model->materials.InsertLast();
        m->id = i;
        m->textureIndex = i;
        t->id = i;
        const FBXLink* first = nullptr;
        for (const FBXLink& l : FBX.links)
            if (!std::strcmp(l.childName, t->fileName)) {
                first = &l;
                break;
            }
        if (!first) continue;
        const std::string parent = first->parentName;
        for (const FBXLink& l : FBX.links) {
            if (parent != l.parentName) continue;
            for (FBXModel& s : FBX.models)
                if (!std::strcmp(s.idText, l.childName) && (int)s.textureNumbers.size() < MODEL_TEXTURE_NUMBERS)
                    s.textureNumbers.push_back(i);
        }
    }
}

// The file name of a path, lower-case, as textures and embedded files are matched.
std::string BaseKey(const char* path) {
    std::string name = path;
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    for (char& c : name) c = (char)std::tolower((unsigned char)c);
    return name;
}

// The embedded files, when the import loads textures, written into the import's own folder
// (never beside the model, where they replaced the user's files of those names and followed
// links), by base name: the textures that name them read those copies, so the file named in the
// record need not exist anywhere.
std::map<std::string, std::string> EmbeddedCopies() {
    std::map<std::string, std::string> copies;  // base name -> written copy
    for (const auto& v : FBX.videos) {
        const std::string key = BaseKey(v->fileName);
        if (!IMPORT_TEXTURES || v->content.empty() || !PlainFileName(key) || copies.count(key)) continue;
        const std::string& folder = ImportScratchFolder();
        if (folder.empty()) break;
        // Named by what it holds: the texture loader goes by the extension.
        std::string file = key;
        const unsigned char* d = v->content.data();
        const bool png = v->content.size() >= 8 && !std::memcmp(d, "\x89PNG", 4), jpeg = v->content.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8;
        if (png || jpeg) file = file.substr(0, file.find_last_of('.')) + (png ? ".png" : ".jpg");
        const std::string target = folder + "/" + file;
        if (ExportSave(target.c_str(), "embedded file", [&](FILE* out) {
                return std::fwrite(v->content.data(), 1, v->content.size(), out) == v->content.size();
            }))
            copies[key] = target;
    }
    return copies;
}

// A texture named after an embedded file names its copy instead, as a whole path.
void NameCopy(BASIC3D_TEXTURE* texture, const char* file, const std::map<std::string, std::string>& copies) {
    auto copy = copies.find(BaseKey(file));
    if (copy == copies.end()) return;
    std::free(texture->name);
    texture->name = BASIC3D_CopyText(copy->second.c_str());
    texture->used = 999;
}

// The local matrix of a text file's model, row vectors: scaled, turned about x, y then z (the
// reader keeps the turn negated), moved.
CMatrix TextLocal(const FBXModel& m) {
    CMatrix M = Identity();
    const double r[3] = {-m.LclRotation.x * M_PI / 180.0, -m.LclRotation.y * M_PI / 180.0, -m.LclRotation.z * M_PI / 180.0};
    CMatrix axes[3];
    for (int k = 0; k < 3; k++) {
        axes[k] = Identity();
        const float c = (float)std::cos(r[k]), s = (float)std::sin(r[k]);
        const int i = (k + 1) % 3, j = (k + 2) % 3;  // the plane the turn about axis k moves
        axes[k].m[i][i] = c;
        axes[k].m[i][j] = s;
        axes[k].m[j][i] = -s;
        axes[k].m[j][j] = c;
    }
    CMatrix S = Identity();
    S.m[0][0] = m.LclScaling.x;
    S.m[1][1] = m.LclScaling.y;
    S.m[2][2] = m.LclScaling.z;
    M = S * axes[0] * axes[1] * axes[2];
    M.m[3][0] = m.LclTranslation.x;
    M.m[3][1] = m.LclTranslation.y;
    M.m[3][2] = m.LclTranslation.z;
    return M;
}

// Text files of the later generation keep a model's mesh in a "Geometry:" block of its own,
// joined to the model by a link: the geometry takes the model's name and its placement, composed
// with the models above it, and the model's own block (a cube standing in for a mesh) is no mesh.
// Read as they stood, the geometries were unplaced meshes all named "Geometry::" beside cubes.
void AttachTextGeometries() {
    std::map<std::string, int> byId;
    for (size_t i = 0; i < FBX.models.size(); i++)
        if (FBX.models[i].idText[0]) byId[FBX.models[i].idText] = (int)i;
    auto parentOf = [&](int child) {
        for (const FBXLink& l : FBX.links) {
            if (std::strcmp(l.childName, FBX.models[(size_t)child].idText) != 0) continue;
            auto it = byId.find(l.parentName);
            if (it != byId.end() && !FBX.models[(size_t)it->second].textGeometry) return it->second;
        }
        return -1;
    };
    for (size_t g = 0; g < FBX.models.size(); g++) {
        FBXModel& geometry = FBX.models[g];
        if (!geometry.textGeometry || !geometry.idText[0]) continue;
        const int owner = parentOf((int)g);
        if (owner < 0 || !FBX.models[(size_t)owner].textPlaceholder) continue;
        CMatrix W = Identity();
        for (int at = owner, depth = 0; at >= 0 && depth < 64; at = parentOf(at), depth++) W = W * TextLocal(FBX.models[(size_t)at]);
        if (CObject3D* o = ModelObject(geometry)) {
            for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok = vmulPoint(o->Vertices[k].Stok, W);
            o->CalculateNormals(-1);
        }
        FBXModel& model = FBX.models[(size_t)owner];
        std::memcpy(geometry.name, model.name, FBX_NAME);
        if (geometry.textureNumbers.empty()) geometry.textureNumbers = model.textureNumbers;  // linked to the model
        geometry.LclTranslation.Init(0, 0, 0);
        geometry.LclRotation.Init(0, 0, 0);
        geometry.LclScaling.Init(1, 1, 1);
        model.mesh = -1;  // the cube goes with the store
    }
}

// The line pass over a text file. Returns the load result: the cluster-seen flag when the store
// holds at most one object.
int ReadText(FILE* f, BASIC3D* model) {
    int section = 0;
    bool clusterSeen = false;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        if (Has(line, "Objects:")) section = 1;
        if (Has(line, "Relations:")) section = 2;
        if (Has(line, "Connections:")) FBXReadConnections(model, f, line);
        if (section == 1 && Has(line, "\"Mesh\"")) FBXReadMesh(model, f, line);
        if (section == 1 && Has(line, "Model:"))
            for (const char* kind : {"\"LimbNode\"", "\"Limb\"", "\"Root\""})
                if (Has(line, kind)) FBXReadLimb(model, f, line);
        if (section == 1 && Has(line, "Texture:")) FBXReadTexture(model, f, line);
        const char* start = line + std::strspn(line, " \t");
        if (section == 1 && !std::strncmp(start, "Video:", 6)) FBXReadVideo(f, line);
        if (section == 1 && Has(line, "Deformer:") && Has(line, "\"Cluster\"")) {
            FBXReadCluster(model, f, line);
            clusterSeen = true;
        }
        if (Has(line, "Pose:")) FBXReadPose(model, f, line);
        if (Has(line, "Takes:")) FBXReadTakes(model, f);
    }
    RebuildTextTextures(model);
    AttachTextGeometries();
    const std::map<std::string, std::string> copies = EmbeddedCopies();
    for (BASIC3D_TEXTURE* t = model->textures.GetFirst(); t; t = model->textures.GetNext())
        if (t->name) NameCopy(t, t->name, copies);
    return clusterSeen && FBX.geometries.size() <= 1 ? 1 : 0;
}

// Binary files: embedded files, takes, and the store's textures with one material each
// (nameless textures dropped, the faces above them renumbered).
void TakeBinary(BASIC3D* model) {
    const std::map<std::string, std::string> copies = EmbeddedCopies();
    model->takeCount = FBX.takeCount < MODEL_TAKES ? FBX.takeCount : MODEL_TAKES;
    for (int k = 0; k < MODEL_TAKES && k < FBX_TAKES; k++) model->takeEnd[k] = FBX.takeEnd[k];
    for (int i = 0; i < FBX.textureCount; i++) {
        const FBXTexture& t = *FBX.textures[i];
        if (t.use < 0) continue;
        if (!t.fileName[0]) {
            FBXSuppressTextureInMeshes(i);
            continue;
        }
        BASIC3D_TEXTURE* texture = model->textures.InsertLast();
        texture->id = model->materials.count;
        texture->name = BASIC3D_CopyText(t.fileName);
        NameCopy(texture, t.fileName, copies);
        BASIC3D_MATERIAL* material = model->materials.InsertLast();
        material->id = texture->id;
        material->textureIndex = texture->id;
    }
}

// The positions' placement of a binary mesh that is made in one pass at the end (FinalPasses):
// the geometric transform, the model's transform, the move to its pivot, the file scale and the
// axis turn, each rounded as its own pass over the vertices would round it. Taken by an unskinned
// mesh that its geometry alone gives (normals left out by the compile, so nothing reads them
// before they are made again; positions read by nothing before the turn).
struct LatePlacement {
    CMatrix geometric, model, scale;
    CVector pivot;
    bool scaled = false;  // the file scale is applied (a mesh placed at its pivot)
};

// Per geometry, whether its mesh is placed late: compiled without normals, shown by one model
// only, which has a transform tree node and is no compiled whole.
std::vector<char> LateGeometries(bool binary) {
    std::vector<char> late(FBX.geometries.size(), 0);
    if (!binary) return late;
    std::vector<int> shown(FBX.geometries.size(), 0);
    for (const FBXModel& m : FBX.models)
        if (m.mesh >= 0 && m.mesh < (int)shown.size()) shown[(size_t)m.mesh]++;
    for (const FBXModel& m : FBX.models) {
        if (m.mesh < 0 || m.mesh >= (int)late.size()) continue;
        const FBXGeometry& g = FBX.geometries[(size_t)m.mesh];
        late[(size_t)m.mesh] = g.object && g.normalsLeftOut && shown[(size_t)m.mesh] == 1 && m.compiled < 0 &&
                               m.tree >= 0 && m.tree < (int)FBX.trees.size();
    }
    return late;
}

// Face texture numbers through the model's texture numbers, then the geometric transform (kept
// for the end in geometric[g] when geometry g is placed late).
void FaceTexturesAndGeometry(BASIC3D* model, const std::vector<char>& late, std::vector<CMatrix>& geometric) {
    geometric.assign(late.size(), CMatrix());
    for (const FBXModel& m : FBX.models) {
        CObject3D* o = ModelObject(m);
        if (!o) continue;
        // A geometry several models show is marked again for each (the renumbering clears marks).
        FBXGeometry& g = FBX.geometries[(size_t)m.mesh];
        if (!g.facesMarked || g.skinned)
            for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 1;
        g.facesMarked = false;
        for (size_t j = 0; j < m.textureNumbers.size(); j++)
            for (BASIC3D_TEXTURE* t = model->textures.GetFirst(); t; t = model->textures.GetNext()) {
                if (t->id != m.textureNumbers[j]) continue;
                for (int k = 0; k < o->nFaces; k++) {
                    CFace& face = o->Faces[k];
                    if (face.nT == (int)j && face.tag == 1) {
                        face.tag = 0;
                        face.nT = (short)t->id;
                    }
                }
            }
        CMatrix M = Identity();
        M.Scaling(m.GeometricScaling);
        M.RotationDegre(-m.GeometricRotation.x, -m.GeometricRotation.y, -m.GeometricRotation.z);
        M.Translation(m.GeometricTranslation);
        if (late[(size_t)m.mesh]) {
            geometric[(size_t)m.mesh] = M;
            continue;
        }
        CMatrix R = Identity();
        R.RotationDegre(m.GeometricRotation);
        o->Apply(M, R);
    }
}

// What one conversion keeps across its phases.
struct Conversion {
    BASIC3D* model = nullptr;
    bool binary = false;
    bool skeletonOnly = false;  // the binary reader's placeholder cube stands for the mesh
    int result = 0;
    int counter = 0;            // next mesh key
    int nullCount = 0;          // store models without mesh
    int loadResult = 0;         // text files: a skin was read into the only object
    CVector low = vmake(1e6f, 1e6f, 1e6f), high = vmake(-1e6f, -1e6f, -1e6f);  // limb pivots
    bool duplicate = false;     // the skinned mesh's limbs mostly share their pivots
    std::vector<CNode*> roots;  // parentless bone nodes with children
    std::vector<char> lateGeometries;     // LateGeometries
    std::vector<CMatrix> geometric;       // their geometric transforms
    std::unordered_map<BASIC3D_Mesh*, LatePlacement> late;  // the meshes placed late
    std::vector<CVector> placed;  // an unskinned mesh's final positions, its normals made from them
};

constexpr float SMALLF_ = 1e-5f;
constexpr float SMALLF3_ = 0.01f;
constexpr int TREE_NODES = 128;     // a bone tree is reduced below this many nodes
constexpr int LINKED_CHILDREN = 32;  // children of a model that become node children

BASIC3D_Limb* FirstRoot(BASIC3D_Mesh* mesh) {
    for (BASIC3D_Limb** l = mesh->limbRefs.GetFirst(); l; l = mesh->limbRefs.GetNext())
        if (!(*l)->parent) return *l;
    return nullptr;
}

std::vector<BASIC3D_Limb*> Refs(BASIC3D_Mesh* mesh) {
    std::vector<BASIC3D_Limb*> out;
    for (BASIC3D_Limb** l = mesh->limbRefs.GetFirst(); l; l = mesh->limbRefs.GetNext()) out.push_back(*l);
    return out;
}

// Text files bind Transform and TransformLink only (their clusters have no bind matrix).
void BindCluster(BASIC3D_Limb* limb, const BASIC3D_Cluster* c, bool text) {
    limb->clusterIndex = c->index;
    limb->clusterSize = c->indexCount;
    if (!text) limb->clusterHasLink = c->hasLink;
    for (int k = 0; k < (text ? 2 : 3); k++) limb->matrices[k] = c->transform[k];
    limb->active = true;
}

// Whether a link may put `child` under `parent`. Limbs form a tree: a limb keeps its first parent
// (a repeated link or a second parent adds nothing) and a limb never goes under itself or under
// one of its descendants. Otherwise the recursive walks over the limbs, which stop only 512
// levels down, would take every path of a looped or shared hierarchy: twice as many per level.
bool Adopts(const BASIC3D_Limb* parent, const BASIC3D_Limb* child) {
    if (child->parent) return false;
    for (const BASIC3D_Limb* p = parent; p; p = p->parent)  // links made here close no loop: the chain ends
        if (p == child) return false;
    return true;
}

// Limbs joined into a hierarchy and bound to clusters by the store's links, by ids or by names.

void LinkLimbs(Conversion& c, BASIC3D_Mesh* mesh, bool byName) {
    BASIC3D* model = c.model;
    for (const FBXLink& l : FBX.links) {
        const int64_t C = l.childId2, P = l.parentId2;
        if (byName) {
            if (!FBX.isLink(l.childName, l.parentName)) continue;
        } else {
            if (FBX.GetLimbById(C) < 0) continue;
            if (FBX.GetLimbById(P) < 0 && FBX.GetClusterById(P) < 0) continue;
        }
        char child[FBX_CNX], parent[FBX_CNX];
        std::snprintf(child, sizeof child, "%s", l.childName);
        std::snprintf(parent, sizeof parent, "%s", l.parentName);
        str_cleancnx_cl(child);
        str_cleancnx_cl(parent);
        if (model->GetMesh(child)) continue;
        BASIC3D_Limb* A = byName ? model->GetLimb(parent) : model->GetLimbById(P);
        BASIC3D_Limb* B = byName ? model->GetLimb(child) : model->GetLimbById(C);
        auto listed = [&](bool childSide) {
            return byName ? mesh->GetLimb(childSide ? child : parent) != nullptr
                          : mesh->GetLimbById(childSide ? C : P) != nullptr;
        };
        if (A && std::strcmp(parent, "Model::Armature") != 0) {
            if (!listed(false)) mesh->limbRefs.Add(A);
            if (B) {
                if (Adopts(A, B)) {
                    A->AddChild(B);  // at most 1,024 children: further ones are refused
                    B->parent = A;
                }
                if (!listed(true)) mesh->limbRefs.Add(B);
            }
        } else {
            const BASIC3D_Cluster* cluster = byName ? mesh->GetCluster(parent) : mesh->GetClusterById(P);
            if (cluster && B) {
                BindCluster(B, cluster, !c.binary);
                if (!listed(true)) mesh->limbRefs.Add(B);
            }
        }
    }
}

// The store's clusters on the mesh, numbered in list order; text files carry Transform,
// TransformLink and the index count only.
void AddClusters(BASIC3D_Mesh* mesh, bool text) {
    for (const auto& fc : FBX.clusters) {
        BASIC3D_Cluster* cl = mesh->clusters.InsertLast();
        std::snprintf(cl->name, sizeof cl->name, "%s", fc->name);
        cl->index = mesh->clusters.count - 1;
        cl->transform[0] = fc->transform;
        cl->transform[1] = fc->transformLink;
        cl->indexCount = fc->indexCount;
        if (text) continue;
        cl->transform[2] = fc->bind;
        cl->id = fc->id;
        cl->hasLink = fc->hasLink;
    }
}

// A limb per bone model of the store.
void AddLimbs(Conversion& c) {
    for (size_t k = 0; k < FBX.models.size(); k++) {
        const FBXModel& m = FBX.models[k];
        if (m.mesh >= 0) continue;
        BASIC3D_Limb* l = c.model->limbs.InsertLast();
        std::snprintf(l->name, sizeof l->name, "%s", m.name);
        l->translation = m.LclTranslation;
        l->rotation = m.LclRotation;
        l->scaling = m.LclScaling;
        l->matrices[0] = m.clusterTransform;
        l->matrices[1] = l->matrices[2] = m.linkTransform;
        l->matrices[3] = m.bindPose;
        l->restPosition = m.takeDefaultTranslation;
        l->active = false;
        l->childCount = 0;
        l->modelIndex = (int)k;
        l->id = m.id;
        l->fallbackPivot = m.bindPosition;
    }
}

// Clusters, limbs, links and world pivots of the binary skinned mesh.
void SkinnedLimbs(Conversion& c, BASIC3D_Mesh* mesh) {
    mesh->pivotPlaced = false;
    mesh->flags = 4;
    mesh->object->Coo = mesh->object->BoundingCentered();
    AddClusters(mesh, false);
    if (!FBX.clusters.empty() || c.skeletonOnly) {
        AddLimbs(c);
        LinkLimbs(c, mesh, false);
    }
    BASIC3D_Limb* root = FirstRoot(mesh);
    if (!root) {
        LinkLimbs(c, mesh, true);
        root = FirstRoot(mesh);
    }
    recActivateN(0, root);
    if (!root) {
        c.duplicate = false;
        return;
    }
    CMatrix M = Identity();
    M.RotationDegre(mesh->preRotation.x, -mesh->preRotation.y, mesh->preRotation.z);
    recPivots(root, M);
    recPivotsDepth(root, 0);
    for (FBXModel& m : FBX.models) m.rootMark = !m.children.empty();
    for (const FBXModel& m : FBX.models)
        for (int child : m.children)
            if (child >= 0 && child < (int)FBX.models.size()) FBX.models[(size_t)child].rootMark = false;
    int roots = 0;
    for (const FBXModel& m : FBX.models) roots += m.rootMark;
    if (roots > 1) c.result |= 1;
    const std::vector<BASIC3D_Limb*> refs = Refs(mesh);
    CVector prev = vmake(0, 0, 0);
    int dup = 0;
    for (BASIC3D_Limb* L : refs) {
        if (c.skeletonOnly) {
            L->pivot = L->translation;
        } else {
            L->pivot = vmulPoint((roots == 1 ? L->matrices[1] : L->matrices[2]).Translation(), M);
            if (L->pivot.Norme() < SMALLF3_) L->pivot = L->fallbackPivot;
        }
        if (vsub(L->pivot, prev).Norme() < SMALLF_) dup++;
        prev = L->pivot;
        c.low.Init(std::min(c.low.x, L->pivot.x), std::min(c.low.y, L->pivot.y), std::min(c.low.z, L->pivot.z));
        c.high.Init(std::max(c.high.x, L->pivot.x), std::max(c.high.y, L->pivot.y), std::max(c.high.z, L->pivot.z));
    }
    c.duplicate = dup > 0.8 * (double)refs.size();
    if (c.skeletonOnly) {
        recLimbPos(0, root);
        return;
    }
    for (BASIC3D_Limb* L : refs) {
        if (L == root || L->childCount > 1) continue;
        for (BASIC3D_Limb* P : refs) {
            if (P == L || P->childCount < 1) continue;
            for (int s = 0; s < P->childCount; s++) {
                if (P->children[s] != L || L->pivot.Norme() >= SMALLF3_) continue;
                const bool bound = P->modelIndex >= 0 && P->modelIndex < (int)FBX.models.size() &&
                                   FBX.models[(size_t)P->modelIndex].hasCluster;
                if (bound) {
                    // Placed by the parent's bind matrix, scale included: a leaf under an armature
                    // scaled 100 stood 7 units from its bone where it stands 709.
                    L->pivot = vmulPoint(vmulPoint(L->translation, P->matrices[1]), M);
                    continue;
                }
                CMatrix R = Identity();
                R.RotationDegre(-L->rotation.x, -L->rotation.y, -L->rotation.z);
                L->pivot = vadd(vmulPoint(L->translation, R), P->pivot);
            }
        }
    }
}

// Node numbers of the bone models listed by the mesh; the node count (node 0 is the root).
int NumberNodes(BASIC3D_Mesh* mesh, const std::vector<int>& kids) {
    std::vector<char> listed(FBX.models.size(), 0);
    for (BASIC3D_Limb* l : Refs(mesh))
        if (l->modelIndex >= 0 && l->modelIndex < (int)listed.size()) listed[(size_t)l->modelIndex] = 1;
    int counter = 1;
    bool running = false;
    for (size_t m = 0; m < FBX.models.size(); m++) {
        FBX.models[m].nodeNumber = -1;
        if (kids[m] >= LINKED_CHILDREN || kids[m] < 0 || !listed[m] || counter >= MESH_NODES) continue;
        if (kids[m] > 0 || running) {
            running = true;
            FBX.models[m].nodeNumber = counter++;
        } else {
            running = false;
        }
    }
    return counter;
}

// Merges the least weighted leaf bones into their parents until the tree has fewer than 128
// nodes. The search gives up (keeping the larger tree) when no leaf can be merged at all.
int ReduceTree(Conversion& c, BASIC3D_Mesh* mesh, std::vector<int>& kids, int count) {
    CObject3D* o = mesh->object;
    auto& models = FBX.models;
    while (count >= TREE_NODES) {
        c.result |= 2;
        int bestP = -1, bestS = -1;
        int maxMerge = 0;
        for (const FBXModel& m : models) maxMerge = std::max(maxMerge, m.mergeCount);
        for (int q = 2; bestP < 0 && q <= maxMerge + 2; q++) {
            float best = 1000000;
            for (size_t p = 0; p < models.size(); p++)
                for (int s = 0; s < kids[p] && s < (int)models[p].children.size(); s++) {
                    const int ch = models[p].children[(size_t)s];
                    if (ch < 0 || ch >= (int)models.size()) continue;
                    if (kids[(size_t)ch] == 0) {
                        const float w = WeightIndex(o, models[(size_t)ch].limb);
                        if (w < best) {
                            best = w;
                            bestP = (int)p;
                            bestS = s;
                        }
                    } else if (kids[(size_t)ch] == 1 && !models[(size_t)ch].children.empty()) {
                        const int g = models[(size_t)ch].children[0];
                        if (g < 0 || g >= (int)models.size() || kids[(size_t)g] != 0 || models[(size_t)g].mergeCount >= q - 1)
                            continue;
                        const float w = WeightIndex(o, models[(size_t)g].limb);
                        if (w < best) {
                            best = w;
                            bestP = ch;
                            bestS = 0;
                        }
                    }
                }
        }
        if (bestP < 0) break;
        FBXModel& P = models[(size_t)bestP];
        const int C = P.children[(size_t)bestS];
        ReplaceIndex(o, models[(size_t)C].limb, P.limb);
        kids[(size_t)C] = -1;
        P.mergeCount++;
        P.children[(size_t)bestS] = P.children[(size_t)kids[(size_t)bestP] - 1];
        P.children.erase(P.children.begin() + (kids[(size_t)bestP] - 1));
        kids[(size_t)bestP]--;
        count = NumberNodes(mesh, kids);
    }
    return count;
}

float Sample(const std::vector<ANM>& keys, float t, float def) {
    if (keys.empty()) return def;
    if (keys.size() == 1) return keys[0].value;
    size_t i = 0;
    while (i < keys.size() && t > keys[i].time) i++;
    if (i == keys.size()) return keys.back().value;
    if (i == 0) return keys[0].value;
    const ANM &a = keys[i - 1], &b = keys[i];
    return b.time != a.time ? a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time) : b.value;
}

bool Keyed(const CNode* n) { return n->Name[0] != '!'; }

// The bone tree of the binary skinned mesh with its baked animation (one take per rotation
// curve slot), its rotations turned into quaternion keys that move the skin from the bind pose.
void BoneTree(Conversion& c, BASIC3D_Mesh* mesh) {
    auto& models = FBX.models;
    std::vector<int> kids(models.size());
    for (size_t m = 0; m < models.size(); m++) kids[m] = (int)models[m].children.size();
    int count = NumberNodes(mesh, kids);
    count = ReduceTree(c, mesh, kids, count);

    CMatrix S = Identity();
    if (FBX.nullModel >= 0 && FBX.nullModel < (int)models.size()) S.Scaling(models[(size_t)FBX.nullModel].LclScaling);
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->ResetFlags();
    mesh->tree = tree;
    std::vector<CNode*> nodes((size_t)count);
    for (int i = 0; i < count; i++) {
        nodes[(size_t)i] = new CNode(nullptr, i);
        // "!" before the default name: a node without a named bone gets no rotation keys.
        char* name = nodes[(size_t)i]->Name;
        std::memmove(name + 1, name, NODE_NAME - 2);
        name[0] = '!';
        name[NODE_NAME - 1] = 0;
        mesh->SetNode(i, nodes[(size_t)i]);
    }
    const std::vector<BASIC3D_Limb*> refs = Refs(mesh);
    for (BASIC3D_Limb* l : refs)
        l->treeNode = l->modelIndex >= 0 && l->modelIndex < (int)models.size() ? models[(size_t)l->modelIndex].nodeNumber : -1;
    for (size_t m = 0; m < models.size(); m++) {
        const int n = models[m].nodeNumber;
        if (n < 0) continue;
        CNode* N = nodes[(size_t)n];
        CVector pivot = vmake(0, 0, 0);
        if (c.duplicate) {
            pivot = models[m].bindPosition;
        } else {
            for (BASIC3D_Limb* l : refs)
                if (l->modelIndex == (int)m) {
                    pivot = l->pivot;
                    const size_t len = std::strlen(models[m].name);
                    // The name's last 17 bytes, from the start of a character.
                    const char* tail = models[m].name + (len >= 17 ? len - 17 : 0);
                    while (tail > models[m].name && ((unsigned char)*tail & 0xC0) == 0x80) tail--;
                    CopyUtf8(N->Name, sizeof N->Name, tail);
                }
        }
        N->Pivot = vsub(vmulPoint(pivot, S), mesh->object->Coo);
        for (int s = 0; s < kids[m] && s < LINKED_CHILDREN && s < (int)models[m].children.size(); s++) {
            const int ch = models[m].children[(size_t)s];
            if (ch < 0 || ch >= (int)models.size() || models[(size_t)ch].nodeNumber < 0) continue;
            CNode* child = nodes[(size_t)models[(size_t)ch].nodeNumber];
            N->Add(child);
            child->Father = N;
        }
    }
    c.roots.clear();
    CVector sum = vmake(0, 0, 0);
    for (int i = 1; i < count; i++)
        if (!nodes[(size_t)i]->Father && nodes[(size_t)i]->NbSons > 0) {
            c.roots.push_back(nodes[(size_t)i]);
            sum = vadd(sum, nodes[(size_t)i]->Pivot);
        }
    // Without a parentless node with children the root stays at the origin.
    nodes[0]->Pivot = c.roots.empty() ? vmake(0, 0, 0) : vscale(sum, 1.0f / (float)c.roots.size());
    for (int k = 0; k < mesh->object->nVertices; k++) mesh->object->Vertices[k].tag2 = 0;
    std::vector<CNode*> parentless;
    for (int i = 1; i < count; i++)
        if (!nodes[(size_t)i]->Father) parentless.push_back(nodes[(size_t)i]);
    for (CNode* n : parentless) {
        if (parentless.size() > 15) {
            int model = 0;
            for (size_t m = 0; m < models.size(); m++)
                if (models[m].nodeNumber == n->Id) {
                    model = (int)m;
                    break;
                }
            if (model >= (int)models.size() || !models[(size_t)model].rootMark) continue;
        }
        nodes[0]->Add(n);
    }
    tree->Root = nodes[0];
    std::snprintf(nodes[0]->Name, sizeof nodes[0]->Name, "Root");

    // Baking: every numbered model's rotation curves, take after take, from slot 1 on.
    int Y = 1, T = 0;
    for (const FBXModel& m : models)
        if (m.nodeNumber >= 0) T = std::max(T, m.curveCount[1]);
    const int budget = T > 0 ? std::min(128, std::max(96, NODE_KEYS / T)) : 0;
    // Each numbered node's own translation at each slot: the file's rest, or its keys.
    std::vector<std::vector<CVector>> moves((size_t)count);
    std::vector<char> turning((size_t)count, 0);
    for (const FBXModel& m : models)
        if (m.nodeNumber >= 0 && m.nodeNumber < count) moves[(size_t)m.nodeNumber].assign(NODE_KEYS, m.LclTranslation);
    for (int l = 0; l < T; l++) {
        int F = 0;
        for (const FBXModel& m : models) {
            if (m.nodeNumber < 0) continue;
            const size_t a = m.Keys(3, l).size(), b = m.Keys(4, l).size(), d = m.Keys(5, l).size();
            if (a || b || d) F = std::min(budget, std::max(F, (int)std::max(a, std::max(b, d))));
        }
        // The first take's key step, for writers to keep its time (key times in FBX units).
        float span = 0;
        for (const FBXModel& m : models)
            if (m.nodeNumber >= 0)
                for (int ch = 3; ch < 6; ch++)
                    for (const ANM& k : m.Keys(ch, l)) span = std::max(span, k.time);
        if (l == 0 && F > 1 && span > 0) tree->KeySeconds = (float)(span / FBX_TIME_UNITS / (F - 1));
        for (const FBXModel& m : models) {
            if (m.nodeNumber < 0) continue;
            if (m.Keys(3, l).empty() && m.Keys(4, l).empty() && m.Keys(5, l).empty()) continue;
            CNode* N = nodes[(size_t)m.nodeNumber];
            float tmax = 0;
            for (int ch = 3; ch < 6; ch++)
                for (const ANM& k : m.Keys(ch, l)) tmax = std::max(tmax, k.time);
            N->Matrices[2] = Identity();
            N->Matrices[2].RotationDegre(-m.PreRotation.x, -m.PreRotation.y, -m.PreRotation.z);
            N->Matrices[3] = Identity();
            N->Matrices[3].RotationDegre(m.LclRotation);
            for (int f = 0; f < F; f++) {
                const int k = Y + f;
                if (k >= NODE_KEYS) continue;
                const float t = F == 1 ? -3.0e38f : (float)f / (float)(F - 1) * tmax;
                float v[6];
                for (int ch = 0; ch < 6; ch++) v[ch] = Sample(m.Keys(ch, l), t, ch < 3 ? 0.0f : m.Default(ch, l));
                if (Keyed(N)) {
                    N->KeyEuler[k].Init(-v[3], -v[4], -v[5]);
                    N->KeyScale[k].Init(1, 1, 1);
                    N->KeyQuaternion[k].Id();
                }
                for (int ch = 0; ch < 3; ch++)
                    if (!m.Keys(ch, l).empty()) (&moves[(size_t)N->Id][(size_t)k].x)[ch] = v[ch];
                turning[(size_t)N->Id] = 1;
            }
        }
        Y = std::min(Y + F, NODE_KEYS);
    }
    FBX_nbAnim = Y;
    if (T > 0) tree->KeySlots = Y;

    tree->Palette = new CMatrix[(size_t)std::max(count, FBX_BIND_MATRICES)];
    for (int i = 0; i < std::max(count, FBX_BIND_MATRICES); i++) tree->Palette[i].Id();
    // Per slot, each node's move of the skin from the bind pose, from the nodes' whole world
    // matrices (their scales, turns, pre-rotations and translations under their parents'; the
    // rest turn for a node without keys). The turns alone carried the bind pose: the joints'
    // translation keys were lost, and a node no cluster binds (an armature above the bones),
    // bound at the identity, had its rest turn for a key, which turned every joint about its
    // far pivot (huesitos played 30,000 units away).
    std::vector<const FBXModel*> modelOf((size_t)count, nullptr);
    for (const FBXModel& m : models)
        if (m.nodeNumber >= 0 && m.nodeNumber < count && !modelOf[(size_t)m.nodeNumber]) modelOf[(size_t)m.nodeNumber] = &m;
    auto worlds = [&](int k, std::vector<CMatrix>& G) {
        std::vector<std::pair<CNode*, CMatrix>> todo{{tree->Root, Identity()}};
        while (!todo.empty()) {
            auto [n, parent] = todo.back();
            todo.pop_back();
            if (!n || n->Id < 0 || n->Id >= count) continue;
            const FBXModel* m = modelOf[(size_t)n->Id];
            CMatrix L = Identity();
            if (m) {
                L.Scaling(m->LclScaling);
                L.RotationDegre(turning[(size_t)n->Id] && Keyed(n) ? n->KeyEuler[k] : m->LclRotation);
                CMatrix pre = Identity();
                pre.RotationDegre(-m->PreRotation.x, -m->PreRotation.y, -m->PreRotation.z);
                L = L * pre;
                L.Translation(moves[(size_t)n->Id][(size_t)k]);
            }
            G[(size_t)n->Id] = L * parent;
            for (int s = 0; s < n->NbSons; s++) todo.push_back({n->Sons[s], G[(size_t)n->Id]});
        }
    };
    // Bound where a cluster binds it (its whole link matrix), else where it rests (slot 0, cleared
    // below); the move in the skin's axes (its vertices less the centre).
    std::vector<CMatrix> G((size_t)count, Identity()), from((size_t)count, Identity());
    for (CNode* n : nodes) n->KeyEuler[0] = modelOf[(size_t)n->Id] ? modelOf[(size_t)n->Id]->LclRotation : vmake(0, 0, 0);
    worlds(0, G);
    for (const FBXModel& m : models) {
        if (m.nodeNumber <= 0 || m.nodeNumber >= count) continue;
        CMatrix B = G[(size_t)m.nodeNumber];
        for (BASIC3D_Limb* l : refs)
            if (l->modelIndex == (int)(&m - &models[0]) && l->clusterIndex >= 0) {
                B = l->matrices[1];
                break;
            }
        from[(size_t)m.nodeNumber] = B.Inverse4x4();
    }
    const CVector centre = mesh->object->Coo;
    CMatrix in = Identity(), out = Identity();
    in.Translation(centre);
    out.Translation(vscale(centre, -1));
    std::vector<CMatrix> skin((size_t)count, Identity());
    for (int k = 1; k < Y; k++) {
        worlds(k, G);
        for (int i = 1; i < count; i++) skin[(size_t)i] = in * from[(size_t)i] * G[(size_t)i] * out;
        for (CNode* n : nodes) {
            // The node's move under its parent's, as a turn about its pivot and a translation.
            CMatrix M = skin[(size_t)n->Id];
            if (n->Father) M = M * skin[(size_t)n->Father->Id].Inverse4x4();
            CQuaternion q;
            q.From(M.unScale());
            if (q.Norme() > 0) q.Normalise();
            else q.Id();
            if (n->Id == 0) q.Id();
            n->KeyEuler[k].Init(0, 0, 0);
            n->KeyQuaternion[k] = q;
            n->KeyTranslation[k] = n->Id == 0 ? vmake(0, 0, 0) : vsub(vmulPoint(n->Pivot, M), n->Pivot);
            n->KeyScale[k].Init(1, 1, 1);
        }
    }
    for (CNode* n : nodes) {
        n->KeyQuaternion[0].Id();
        n->Quaternion.Id();
        n->Euler.Init(0, 0, 0);
        n->KeyEuler[0].Init(0, 0, 0);
        n->Translation.Init(0, 0, 0);
        n->KeyTranslation[0].Init(0, 0, 0);
    }
    for (FBXModel& m : models) {
        if (m.nodeNumber < 0 || m.children.empty()) continue;
        for (int ch : m.children)
            if (ch >= 0 && ch < (int)models.size() && models[(size_t)ch].nodeNumber < 0)
                models[(size_t)ch].nodeNumber = m.nodeNumber;
    }
    // Nodes left outside the tree belong to nobody else: they go now.
    std::vector<char> reached((size_t)count, 0);
    for (int i = 0; i < count; i++) {
        CNode* found = nullptr;
        tree->GetNodeById(tree->Root, &found, i);
        reached[(size_t)i] = found == nodes[(size_t)i];
    }
    for (int i = 0; i < count; i++)
        if (!reached[(size_t)i]) {
            delete nodes[(size_t)i];
            mesh->nodes[i] = nullptr;
        }
}

// One mesh per model with geometry, placed by its transform tree (binary) or its own
// transform (text); the binary skinned mesh gets its limbs and bone tree.
void MakeMeshes(Conversion& c) {
    // A geometry only one model shows is handed over whole (nothing reads it after this); one
    // that several show is copied for each.
    std::vector<int> shown(FBX.geometries.size(), 0);
    for (const FBXModel& m : FBX.models)
        if (m.mesh >= 0 && m.mesh < (int)shown.size()) shown[(size_t)m.mesh]++;
    for (size_t i = 0; i < FBX.models.size(); i++) {
        const FBXModel& m = FBX.models[i];
        CObject3D* o = ModelObject(m);
        if (!o) {
            c.nullCount++;
            continue;
        }
        const bool hasTree = m.tree >= 0 && m.tree < (int)FBX.trees.size();
        const CMatrix G = hasTree ? FBX.CalcMatrixAncestor(m.tree) : Identity();
        BASIC3D_Mesh* mesh = nullptr;
        const bool late = c.lateGeometries[(size_t)m.mesh];
        if (late) {
            FBX.geometries[(size_t)m.mesh].object = nullptr;
            mesh = ADD2BASIC3DPLACED(c.model, c.counter++, m.name, o);  // transformed in FinalPasses
            LatePlacement& p = c.late[mesh];
            p.geometric = c.geometric[(size_t)m.mesh];
            p.model = G;
        } else if (shown[(size_t)m.mesh] == 1) {
            FBX.geometries[(size_t)m.mesh].object = nullptr;
            mesh = ADD2BASIC3DTAKE(c.model, c.counter++, m.name, o, G, c.binary);  // compiled with their corners set
        } else {
            mesh = ADDTOBASIC3D(c.model, c.counter++, m.name, o, G);
        }
        if (hasTree) {
            mesh->filePosition.Init(0, 0, 0);
            mesh->fileRotation.Init(0, 0, 0);
            mesh->preRotation.Init(0, 0, 0);
            mesh->fileScale.Init(1, 1, 1);
            if (m.compiled < 0) {
                const CVector t = G.getTranslation();
                mesh->filePosition = t;
                if (late) c.late[mesh].pivot = t;
                else
                    for (int k = 0; k < mesh->object->nVertices; k++)
                        mesh->object->Vertices[k].Stok = vsub(mesh->object->Vertices[k].Stok, t);
                mesh->pivotPlaced = true;
            } else {
                mesh->pivotPlaced = false;
            }
        } else {
            mesh->filePosition = m.LclTranslation;
            mesh->fileScale = m.LclScaling;
            mesh->fileRotation = m.LclRotation;
            mesh->preRotation = m.PreRotation;
            mesh->pivotPlaced = true;
            mesh->object->CalculateNormals(-1);
        }
        mesh->id = m.id;
        if (c.skeletonOnly) mesh->pivotPlaced = false;
        if (m.compiled >= 0 && c.binary) {
            SkinnedLimbs(c, mesh);
            BoneTree(c, mesh);
        }
        // The merged skin repeats the skinned meshes it was made of.
        if (m.compiled == 2) mesh->flags |= 16;
    }
}

// A split copy of the skinned mesh: its tree is a copy of the listed subtree (FBX_array_nodes),
// nodes numbered by list position, and the vertices' bone numbers renumbered the same way (a
// bone no listed node has stays unbound, 0xFFFF).
BASIC3D_Mesh* AddSplitCopy(Conversion& c, const char* name, CObject3D* object) {
    BASIC3D_Mesh* mesh = ADDTOBASIC3D(c.model, c.counter, name, object, Identity());
    mesh->preRotation.Init(0, 0, 0);
    mesh->filePosition.Init(0, 0, 0);
    mesh->fileRotation.Init(0, 0, 0);
    mesh->fileScale.Init(1, 1, 1);
    mesh->pivotPlaced = false;
    CTree* tree = new CTree;
    tree->MakeEmpty();
    mesh->tree = tree;
    const int n = nb_FBX_array_nodes;
    for (int i = 0; i < n; i++) {
        CNode* copy = new CNode(*FBX_array_nodes[i]);
        copy->Id = i;
        copy->Father = nullptr;
        mesh->SetNode(i, copy);
    }
    for (int i = 0; i < n; i++) {
        CNode* N = mesh->nodes[i];
        int kept = 0;
        for (int s = 0; s < N->NbSons; s++) {
            const int at = N->Sons[s] ? FBXListNodes(N->Sons[s]->Id) : -1;
            if (at >= 0) N->Sons[kept++] = mesh->nodes[at];  // not past the 256 listed nodes
        }
        for (int s = kept; s < N->NbSons; s++) N->Sons[s] = nullptr;
        N->NbSons = kept;
    }
    // Parents from node 0 down; copies the walk does not reach (a node listed twice) go.
    std::vector<char> reached((size_t)n, 0);
    std::vector<int> todo = {0};
    reached[0] = 1;
    while (!todo.empty()) {
        CNode* N = mesh->nodes[todo.back()];
        todo.pop_back();
        for (int s = 0; s < N->NbSons; s++) {
            CNode* child = N->Sons[s];
            if (reached[(size_t)child->Id]) continue;
            reached[(size_t)child->Id] = 1;
            child->Father = N;
            todo.push_back(child->Id);
        }
    }
    CObject3D* o = mesh->object;
    for (int k = 0; k < o->nVertices; k++)
        for (unsigned short& b : o->Vertices[k].Bones) {
            int at = -1;
            for (int i = 0; i < n && at < 0; i++)
                if ((unsigned short)FBX_array_nodes[i]->Id == b) at = i;
            b = (unsigned short)at;
        }
    tree->Root = mesh->nodes[0];
    tree->Root->Father = nullptr;
    tree->Palette = new CMatrix[(size_t)n];
    for (int i = 0; i < n; i++) tree->Palette[i].Id();
    mesh->flags = 65540 | 16;  // a copy of the merged skin
    for (int i = 0; i < n; i++)
        if (!reached[(size_t)i]) {
            delete mesh->nodes[i];
            mesh->nodes[i] = nullptr;
        }
    return mesh;
}

void FreeObject(CObject3D* o) {
    o->Free();
    delete o;
}

// Binary files: with one skeleton root, a copy of the skinned mesh whose vertices that name no
// node are bound to the nearest branching node; with several roots, one copy per source object
// and the root its vertices share.
void SplitCopies(Conversion& c) {
    BASIC3D_Mesh* skinned = nullptr;
    for (BASIC3D_Mesh* m = c.model->meshes.GetFirst(); m; m = c.model->meshes.GetNext())
        if (m->flags & 4) skinned = m;
    if (!c.binary || !skinned || !skinned->object || c.roots.empty()) return;
    const size_t j = c.roots.size();
    int meshes = 0;
    for (BASIC3D_Mesh* m = c.model->meshes.GetFirst(); m; m = c.model->meshes.GetNext()) meshes++;
    char name[1200];
    if (j == 1 && !(c.result & 1)) {
        nb_FBX_array_nodes = 0;
        FBXListRecursNodes(c.roots[0]);
        // The copy is made only when some influence would stay unbound.
        if (nb_FBX_array_nodes == 0 || !FBXUnboundInfluences(skinned->object, &FBX)) return;
        CObject3D* obj = skinned->object->Duplicate2();
        ReaffectNodes(obj, &FBX);
        for (int k = 0; k < obj->nVertices; k++) {
            CVertex& v = obj->Vertices[k];
            if (!v.tag2) continue;
            float best = 1e7f;
            int id = 0;
            for (int i = 0; i < nb_FBX_array_nodes; i++) {
                const CNode* node = FBX_array_nodes[i];
                const float d = vsub(v.Stok, node->Pivot).Norme();
                if (node->NbSons >= 2 && d < best) {
                    best = d;
                    id = node->Id;
                }
            }
            for (unsigned short& b : v.Bones) b = (unsigned short)id;
        }
        std::snprintf(name, sizeof name, "*CORECTED %s", skinned->name);
        AddSplitCopy(c, name, obj);
        FreeObject(obj);
        return;
    }
    if (!(c.result & 1) || meshes != (int)j + 1) return;
    CObject3D* obj = skinned->object->Duplicate2();
    ReaffectNodes(obj, &FBX);
    for (int q = 0; q + 1 < (int)FBX.geometries.size(); q++) {
        for (int k = 0; k < obj->nVertices; k++) obj->Vertices[k].tag = 0;
        CNode* sel = nullptr;
        for (CNode* R : c.roots)
            if (Shared(obj, R, q)) sel = R;
        if (!sel) continue;
        for (int k = 0; k < obj->nFaces; k++) {
            CFace& f = obj->Faces[k];
            f.tag = obj->Vertices[f.v0].tag || obj->Vertices[f.v1].tag || obj->Vertices[f.v2].tag ? 1 : 0;
        }
        CObject3D* sub = obj->DuplicateSelected2(1);
        if (!sub) continue;
        const char* model = "";
        for (const FBXModel& m : FBX.models)
            if (m.mesh == q) model = m.name;
        // A copy whose object no model names is called "*TREE".
        std::snprintf(name, sizeof name, model[0] ? "*TREE %s" : "*TREE", model);
        nb_FBX_array_nodes = 0;
        FBXListRecursNodes(sel);
        AddSplitCopy(c, name, sub);
        FreeObject(sub);
        c.counter++;
    }
    FreeObject(obj);
}

// Text files: the clusters, limbs (with their key lists) and links of the skin go on the first
// mesh, which the cluster reader weighted.
void TextSkin(Conversion& c) {
    BASIC3D_Mesh* mesh = c.model->meshes.GetFirst();
    if (c.binary || !mesh || c.nullCount >= TREE_NODES || !(c.loadResult & 1) || FBX.clusters.empty()) return;
    mesh->flags = 4;
    AddClusters(mesh, true);
    AddLimbs(c);
    BASIC3D_Limb* l = c.model->limbs.GetFirst();
    for (FBXModel& m : FBX.models) {
        if (m.mesh >= 0 || !l) continue;
        for (int t = 0; t < MODEL_TAKES && t < FBX_SLOTS; t++)
            for (int ch = 0; ch < FBX_CHANNELS && ch < LIMB_CHANNELS; ch++)
                if (t < m.SlotCount(ch)) FBXCopyANMList(&l->channels[ch][t], &m.Slot(ch, t).keys);
        l = c.model->limbs.GetNext();
    }
    LinkLimbs(c, mesh, true);
    recActivate(FirstRoot(mesh));
}

// The bone tree of a text skinned mesh: unweighted leaf limbs pruned, coincident limbs merged,
// up to four influences a vertex (their weights summed to 1), one node per remaining limb numbered
// from the root.
void TextTree(BASIC3D* model, BASIC3D_Mesh* mesh) {
    while (cleanstuffs(mesh) >= 0) {
    }
    reaffectnodes(model, mesh);
    CObject3D* o = mesh->object;
    for (int k = 0; k < o->nVertices; k++) KeepInfluences(o->Vertices[k], nullptr);
    const std::vector<BASIC3D_Limb*> refs = Refs(mesh);
    BASIC3D_Limb* root = FirstRoot(mesh);
    const int n = (int)refs.size();
    // A skin without root limb, or with more limbs than a mesh names nodes, stays a plain mesh.
    if (!root || n > MESH_NODES) {
        mesh->flags = 1;
        return;
    }
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->ResetFlags();
    mesh->tree = tree;
    for (int i = 0; i < n; i++) mesh->SetNode(i, new CNode(nullptr, i));
    CMatrix M = Identity();
    M.RotationDegre(mesh->preRotation.x, -mesh->preRotation.y, mesh->preRotation.z);
    recPivots(root, M);
    for (BASIC3D_Limb* L : refs) L->pivot = vmulPoint(L->matrices[1].Translation(), M);
    int next = 1;
    for (BASIC3D_Limb* L : refs) {
        L->oldClusterIndex = L->clusterIndex;
        L->clusterIndex = L == root ? 0 : next++;
    }
    tree->Root = mesh->nodes[0];
    tree->Root->Father = nullptr;
    for (BASIC3D_Limb* L : refs) mesh->nodes[L->clusterIndex]->SetPivot(L->pivot.x, L->pivot.y, L->pivot.z);
    int map[FBX_BIND_MATRICES] = {0};
    for (BASIC3D_Limb* L : refs) {
        CNode* N = mesh->nodes[L->clusterIndex];
        for (int s = 0; s < L->childCount; s++) {
            const BASIC3D_Limb* child = L->children[s];
            if (child && child->clusterIndex >= 0 && child->clusterIndex < n) N->Add(mesh->nodes[child->clusterIndex]);
        }
        N->SetId(L->clusterIndex);
        if (L->parent && L->parent->clusterIndex >= 0 && L->parent->clusterIndex < n) N->Father = mesh->nodes[L->parent->clusterIndex];
        // Cluster numbers past the map have no vertex to renumber (the map has 256 entries).
        if (L->oldClusterIndex >= 0 && L->oldClusterIndex < FBX_BIND_MATRICES) map[L->oldClusterIndex] = L->clusterIndex;
    }
    tree->Palette = new CMatrix[(size_t)n];
    tree->Reference = new CMatrix[(size_t)n];
    for (int i = 0; i < n; i++) {
        tree->Palette[i].Id();
        tree->Reference[i].Id();
    }
    for (int k = 0; k < o->nVertices; k++)
        for (int s = 0; s < 2; s++) {
            const int b = o->Vertices[k].Bones[s];
            o->Vertices[k].Bones[s] = (unsigned short)(b < FBX_BIND_MATRICES ? map[b] : 0);
        }
    // Limbs that reaffectnodes left outside the tree keep their nodes out of it: those go.
    for (int i = 0; i < n; i++) {
        CNode* found = nullptr;
        tree->GetNodeById(tree->Root, &found, i);
        if (found != mesh->nodes[i]) {
            delete mesh->nodes[i];
            mesh->nodes[i] = nullptr;
        }
    }
}

// The final passes: the model's own transform, skin influences reduced to the two strongest and
// renumbered to nodes, then the scene's axes (binary files turn by -90 degrees about X, text
// files, and binary ones that say they are y-up, mirror Y and Z; skinned meshes turn instead and
// the tree's root moves under the skin).
void FinalPasses(Conversion& c) {
    BASIC3D* model = c.model;
    // A file that says it is y-up (as nearly all are) gets the half turn of the other y-up
    // formats; a z-up one, and a binary file that says nothing, the quarter turn (always turned,
    // a y-up model came in lying on its back).
    const bool yUp = c.binary ? FBX.upAxis == 1 : FBX.upAxis != 2;
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        if (!c.binary) {
            o->Coo = mesh->filePosition;
            o->Rot = mesh->fileRotation;
        } else if (mesh->pivotPlaced) {
            CMatrix M = Identity();
            M.RotationDegre(mesh->preRotation.x, -mesh->preRotation.y, mesh->preRotation.z);
            mesh->filePosition = vmulPoint(mesh->filePosition, M);
            if (!yUp) mesh->fileRotation.y = -mesh->fileRotation.y;
            CMatrix S = Identity();
            S.Scaling(mesh->fileScale);
            const auto late = c.late.find(mesh);
            if (late != c.late.end()) {
                late->second.scale = S;
                late->second.scaled = true;
            } else {
                for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok = vmulPoint(o->Vertices[k].Stok, S);
            }
            if (yUp) o->Coo = mesh->filePosition;
            else o->Coo.Init(mesh->filePosition.x, mesh->filePosition.z, mesh->filePosition.y);
            o->Rot = mesh->fileRotation;
        } else if (mesh->flags & 4) {
            if (c.skeletonOnly && mesh->tree) {
                const float size = 0.05f * vsub(c.high, c.low).Norme();
                if (CObject3D* body = GeneratePuppet(mesh->tree, size)) {
                    DeleteSceneMesh(mesh->object);
                    mesh->object = o = body;
                    o->InverseOrientation();
                    o->Coo.Init(0, 0, 0);
                }
            }
            // The skin keeps the centre its vertices were moved from, turned with them below
            // (zeroed, every skinned model came in at the origin).
            o->Rot.Init(0, 0, 0);
        }
        // An unskinned mesh without morph keys has its normals made from its final positions
        // below, and nothing reads them before: made here they were only overwritten.
        if ((mesh->flags & 4) || o->nKeys > 0) o->CalculateNormals(-1);
    }
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        if (!(mesh->flags & 4) || !mesh->object) continue;
        if (c.binary && !(mesh->flags & 0x10000) && !c.skeletonOnly) ReaffectNodes(mesh->object, &FBX);
        if (!c.binary) TextTree(model, mesh);
    }
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        if (!(mesh->flags & 4)) {
            // The half turn takes the placement along: its position and the y and z turns.
            CMatrix M = Identity();
            if (yUp) {
                M.Scaling(1, -1, -1);
                o->Coo.Init(o->Coo.x, -o->Coo.y, -o->Coo.z);
                o->Rot.Init(o->Rot.x, -o->Rot.y, -o->Rot.z);
            } else {
                M.RotationDegre(-90, 0, 0);
                o->Coo.y = -o->Coo.y;
            }
            // The placed positions are kept aside as they are written, and the normals are made
            // from that copy.
            std::vector<CVector>& placed = c.placed;
            placed.resize((size_t)std::max(o->nVertices, 0));
            const auto late = c.late.find(mesh);
            if (late != c.late.end()) {
                const LatePlacement& p = late->second;
                for (int k = 0; k < o->nVertices; k++) {
                    CVector& v = o->Vertices[k].Stok;
                    v = vsub(vmulPoint(vmulPoint(v, p.geometric), p.model), p.pivot);
                    if (p.scaled) v = vmulPoint(v, p.scale);
                    v = vmulPoint(v, M);
                    placed[(size_t)k] = v;
                }
            } else {
                for (int k = 0; k < o->nVertices; k++) placed[(size_t)k] = o->Vertices[k].Stok = vmulPoint(o->Vertices[k].Stok, M);
            }
            CalculateNormalsAt(o, placed.data());
            continue;
        }
        if (!(mesh->flags & 0x10000)) mesh->flags = 5 | (mesh->flags & 16);
        if (c.binary) {
            o->Rot.Init(0, 0, -180);
            o->Coo.Init(-o->Coo.x, -o->Coo.y, o->Coo.z);  // the half turn about z of its vertices
        } else {
            o->Coo = o->BoundingCentered();
            o->Rot.Init(0, 0, -90);
        }
        o->Calculate();
        CMatrix place = Identity();
        place.RotationDegre(o->Rot);
        place.m[3][0] += o->Coo.x;
        place.m[3][1] += o->Coo.y;
        place.m[3][2] += o->Coo.z;
        const CMatrix inverse = place.Inverse4x4();
        CVector mean = vmake(0, 0, 0);
        float top = -100000;
        for (int k = 0; k < o->nVertices; k++) {
            mean = vadd(mean, o->Vertices[k].Calc);
            top = std::max(top, o->Vertices[k].Calc.y);
        }
        if (o->nVertices > 0) mean = vscale(mean, 1.0f / (float)o->nVertices);
        if (mesh->tree && mesh->tree->Root) mesh->tree->Root->Pivot = vmulPoint(vmake(mean.x, top, mean.z), inverse);
        o->CalculateNormals(-1);
        if (!c.binary && mesh->tree && mesh->tree->Root) {
            recursCoordinates(mesh->tree->Root, Identity(), o->Coo);
            for (int t = 0; t < model->takeCount && t < MODEL_TAKES; t++)
                FBXCompileANMMesh(model, mesh, t, mesh->nodes, t * FBX_SAMPLES);
        }
        mesh->clusters.Free();
        mesh->limbRefs.Free();
    }
}

// The animation lives in the bone trees once they are made; the limbs' key lists go.
void EmptyLimbChannels(BASIC3D* model) {
    for (BASIC3D_Limb* l = model->limbs.GetFirst(); l; l = model->limbs.GetNext())
        for (auto& channel : l->channels)
            for (auto& take : channel) take.Free();
}

// Whether every node of a text file closes: braces outside quoted strings and ';' comments
// balance at the end. A file cut short (a copy or download that stopped) ends inside a node.
bool TextNodesClose(FILE* f) {
    long depth = 0;
    bool quoted = false, comment = false;
    // By blocks: a getc per byte, locked in a process with threads, cost about 10 ns a byte,
    // a third of a text file's whole import.
    std::vector<char> block(1 << 16);
    for (size_t got; (got = std::fread(block.data(), 1, block.size(), f)) > 0;)
        for (size_t i = 0; i < got; i++) {
            const char ch = block[i];
            if (ch == '\n') quoted = comment = false;  // a string or comment never runs past its line
            else if (comment) continue;
            else if (ch == '"') quoted = !quoted;
            else if (quoted) continue;
            else if (ch == ';') comment = true;
            else if (ch == '{') depth++;
            else if (ch == '}' && --depth < 0) return false;
        }
    return depth == 0;
}

int Load(const char* path, BASIC3D* model) {
    char head[20] = {0};
    FILE* f = std::fopen(path, "rb");
    if (!f) return 4;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    bool binary = got >= 18 && !std::memcmp(head, "Kaydara FBX Binary", 18);
    model->takeCount = 0;
    FBX.Reset();
    // Every mesh's normals are made from its final positions in FinalPasses, and an unskinned
    // one's are not read before.
    FBX.remakesNormals = true;
    // An FBX 7 text skin goes through the binary reader as records.
    if (!binary) {
        f = std::fopen(path, "rb");
        if (!f) return 4;
        const bool closes = TextNodesClose(f);
        std::fclose(f);
        if (!closes) {
            // The nodes before the cut passed for the whole file: without its connections a
            // model and its geometry gave two meshes, more than the whole file's one.
            POK_INFO("This FBX document is cut short or damaged: its nodes do not close.");
            return 4;
        }
    }
    std::vector<unsigned char> records;
    if (!binary && FBXTextSkinRecords(path, records)) binary = true;
    Conversion c;
    c.model = model;
    c.binary = binary;
    if (binary) {
        if (records.empty()) FBX.Load(path);
        else FBX.LoadBytes(records, path);
        TakeBinary(model);
    } else {
        FILE* text = std::fopen(path, "r");
        if (!text) return 4;
        c.loadResult = ReadText(text, model);
        std::fclose(text);
    }
    c.skeletonOnly = !FBX.geometries.empty() && FBX.geometries[0].id == 111111;
    c.lateGeometries = LateGeometries(binary);
    FaceTexturesAndGeometry(model, c.lateGeometries, c.geometric);
    MakeMeshes(c);
    if (!model->meshes.GetFirst()) return 4;
    SplitCopies(c);
    TextSkin(c);
    FinalPasses(c);
    EmptyLimbChannels(model);
    return c.result;
}

}  // namespace

int FBX_Load(const char* path, BASIC3D* model) {
    if (Loading.exchange(true)) {
        POK_INFO("An FBX import is already running.");
        return 4;
    }
    const int result = path && model ? Load(path, model) : 4;
    FBX.Reset();
    Loading = false;
    return result;
}
