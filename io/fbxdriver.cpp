// FBX_Load, the single entry of FBX reading: tells the binary form from the text form by the
// file's first bytes, lets the matching reader fill the store FBX, then turns the store into the
// intermediate model (textures and materials, one mesh per model with geometry, the final
// placement passes) and empties the store.
#include "io/readers.h"

#include "core/messages.h"
#include "core/str.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/exportfile.h"
#include "io/fbxbinary.h"
#include "io/fbxtext.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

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
        if (section == 1 && Has(line, "Deformer:") && Has(line, "\"Cluster\"")) {
            FBXReadCluster(model, f, line);
            clusterSeen = true;
        }
        if (Has(line, "Pose:")) FBXReadPose(model, f, line);
        if (Has(line, "Takes:")) FBXReadTakes(model, f);
    }
    RebuildTextTextures(model);
    return clusterSeen && FBX.geometries.size() <= 1 ? 1 : 0;
}

// Binary files: embedded files beside the model, takes, and the store's textures with one
// material each (nameless textures dropped, the faces above them renumbered).
void TakeBinary(const char* path, BASIC3D* model) {
    const std::string folder = ModelFolder(path);
    for (const auto& v : FBX.videos) {
        // Only a plain name is written, so a file never writes outside the model's folder.
        if (!PlainFileName(v->fileName)) continue;
        const std::string target = folder + v->fileName;
        ExportSave(target.c_str(), "embedded file", [&](FILE* out) {
            return v->content.empty() || std::fwrite(v->content.data(), 1, v->content.size(), out) == v->content.size();
        });
    }
    model->takeCount = FBX.takeCount < MODEL_TAKES ? FBX.takeCount : MODEL_TAKES;
    for (int k = 0; k < MODEL_TAKES && k < FBX_TAKES; k++) model->takeEnd[k] = FBX.takeEnd[k];
    for (int i = 0; i < FBX.textureCount; i++) {
        const FBXTexture& t = *FBX.textures[i];
        if (t.use < 0) continue;
        if (!t.fileName[0]) {
            for (const FBXModel& m : FBX.models)
                if (CObject3D* o = ModelObject(m))
                    for (int k = 0; k < o->nFaces; k++)
                        if (o->Faces[k].nT > i) o->Faces[k].nT--;
            continue;
        }
        BASIC3D_TEXTURE* texture = model->textures.InsertLast();
        texture->id = model->materials.count;
        texture->name = BASIC3D_CopyText(t.fileName);
        BASIC3D_MATERIAL* material = model->materials.InsertLast();
        material->id = texture->id;
        material->textureIndex = texture->id;
    }
}

// Face texture numbers through the model's texture numbers, then the geometric transform.
void FaceTexturesAndGeometry(BASIC3D* model) {
    for (const FBXModel& m : FBX.models) {
        CObject3D* o = ModelObject(m);
        if (!o) continue;
        for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = 1;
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
        CMatrix R = Identity();
        R.RotationDegre(m.GeometricRotation);
        o->Apply(M, R);
    }
}

// One mesh per model with geometry, placed by its transform tree (binary) or its own
// transform (text).
void MakeMeshes(BASIC3D* model, bool skeletonOnly) {
    int counter = 0;
    for (const FBXModel& m : FBX.models) {
        CObject3D* o = ModelObject(m);
        if (!o) continue;
        const bool hasTree = m.tree >= 0 && m.tree < (int)FBX.trees.size();
        const CMatrix G = hasTree ? FBX.CalcMatrixAncestor(m.tree) : Identity();
        BASIC3D_Mesh* mesh = ADDTOBASIC3D(model, counter++, m.name, o, G);
        if (hasTree) {
            mesh->filePosition.Init(0, 0, 0);
            mesh->fileRotation.Init(0, 0, 0);
            mesh->preRotation.Init(0, 0, 0);
            mesh->fileScale.Init(1, 1, 1);
            if (m.compiled < 0) {
                const CVector t = G.getTranslation();
                mesh->filePosition = t;
                for (int k = 0; k < mesh->object->nVertices; k++) mesh->object->Vertices[k].Stok = vsub(mesh->object->Vertices[k].Stok, t);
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
        if (skeletonOnly) mesh->pivotPlaced = false;
    }
}

// The placement passes: the model's own transform, then the scene's axes (binary files turn
// by -90 degrees about X, text files mirror Y and Z).
void PlaceMeshes(BASIC3D* model, bool binary) {
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        if (!binary) {
            o->Coo = mesh->filePosition;
            o->Rot = mesh->fileRotation;
        } else if (mesh->pivotPlaced) {
            CMatrix M = Identity();
            M.RotationDegre(mesh->preRotation.x, -mesh->preRotation.y, mesh->preRotation.z);
            mesh->filePosition = vmulPoint(mesh->filePosition, M);
            mesh->fileRotation.y = -mesh->fileRotation.y;
            CMatrix S = Identity();
            S.Scaling(mesh->fileScale);
            for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok = vmulPoint(o->Vertices[k].Stok, S);
            o->Coo.Init(mesh->filePosition.x, mesh->filePosition.z, mesh->filePosition.y);
            o->Rot = mesh->fileRotation;
        }
        o->CalculateNormals(-1);
    }
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        CMatrix M = Identity();
        if (binary) M.RotationDegre(-90, 0, 0);
        else M.Scaling(1, -1, -1);
        o->Coo.y = -o->Coo.y;
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].Stok = vmulPoint(o->Vertices[k].Stok, M);
        o->CalculateNormals(-1);
    }
}

// The animation lives in the bone trees once they are made; the limbs' key lists go.
void EmptyLimbChannels(BASIC3D* model) {
    for (BASIC3D_Limb* l = model->limbs.GetFirst(); l; l = model->limbs.GetNext())
        for (auto& channel : l->channels)
            for (auto& take : channel) take.Free();
}

int Load(const char* path, BASIC3D* model) {
    char head[20] = {0};
    FILE* f = std::fopen(path, "rb");
    if (!f) return 4;
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    const bool binary = got >= 18 && !std::memcmp(head, "Kaydara FBX Binary", 18);
    model->takeCount = 0;
    FBX.Reset();
    if (binary) {
        FBX.Load(path);
        TakeBinary(path, model);
    } else {
        FILE* text = std::fopen(path, "r");
        if (!text) return 4;
        ReadText(text, model);
        std::fclose(text);
    }
    const bool skeletonOnly = !FBX.geometries.empty() && FBX.geometries[0].id == 111111;
    FaceTexturesAndGeometry(model);
    MakeMeshes(model, skeletonOnly);
    if (!model->meshes.GetFirst()) return 4;
    PlaceMeshes(model, binary);
    EmptyLimbChannels(model);
    return 0;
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
