// The import front end's second stage into the edited scene: the selected meshes of Import become
// world objects (with their skeleton), added objects (with their per-frame keys) or one merged
// object, their textures are loaded into scene slots and faces point at those slots; the import
// is recorded as "IMPORT3D" macro lines with undo snapshots, and Import is freed.
#include "io/import.h"

#include "animation/anim.h"
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/importstages.h"
#include "io/readers.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

int IMPORT_TO_ADDED = 0;
// On at start: an import brings the pictures its materials name, as `model convert --textures`
// does (off, a textured model came in with the default texture alone).
int IMPORT_TEXTURES = 1;
int IMPORT_MERGEALL = 0;
int PRESERVE_TEXTURE_INDEX = 0;
int TAG_MULTISELECT = 0;
unsigned char TRANSLATE_OBJ = 0;
char local_path[1024] = {0};

namespace {

constexpr int SCENE_NODES = 1024;  // a world object's node table (ZOR::Nodes)

// The candidate extensions of a texture file, in the order they are tried.
const char* const TEXTURE_EXTENSIONS[] = {".png", ".tiff", ".tif", ".jp2", ".j2k", ".jpg", ".jpeg",
                                          ".tga", ".pcx", ".lbm", ".dds", ".bmp", ".tga.png"};

// Looks materials and textures up by id (the last of a repeated id, as the model's lookups do).
struct ModelIndex {
    std::unordered_map<int, BASIC3D_MATERIAL*> materials;
    std::unordered_map<int, BASIC3D_TEXTURE*> textures;

    explicit ModelIndex(BASIC3D& m) {
        for (CElement<BASIC3D_MATERIAL>* e = m.materials.first; e; e = e->next) materials[e->data.id] = &e->data;
        for (CElement<BASIC3D_TEXTURE>* e = m.textures.first; e; e = e->next) textures[e->data.id] = &e->data;
    }
    BASIC3D_MATERIAL* material(int id) const {
        auto it = materials.find(id);
        return it == materials.end() ? nullptr : it->second;
    }
    BASIC3D_TEXTURE* texture(int id) const {
        auto it = textures.find(id);
        return it == textures.end() ? nullptr : it->second;
    }
};

void SetLocalPath(const char* path) {
    const char* sep = nullptr;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') sep = p;
    // A bare file name lies in the current folder (not at the root the "%s/%s" join would give).
    if (!sep) std::snprintf(local_path, sizeof local_path, ".");
    else if (sep == path) local_path[0] = 0;
    else std::snprintf(local_path, sizeof local_path, "%.*s", (int)(sep - path), path);
}

void Slashes(std::string& s) {
    for (char& c : s)
        if (c == '\\') c = '/';
}

// The first candidate file that opens: the name with each extension in turn, then the same
// names ignoring case. Empty when none opens.
std::string TextureFile(const BASIC3D_TEXTURE& t) {
    const std::string name = t.name ? t.name : "";
    std::string file;
    if (t.used == 999) {
        file = name;
    } else {
        std::string s = name;
        Slashes(s);
        file = std::string(local_path) + "/" + s;
        if (!fexist(file.c_str())) {
            size_t cut = name.find_last_of("/\\");
            file = std::string(local_path) + "/" + (cut == std::string::npos ? name : name.substr(cut + 1));
        }
    }
    Slashes(file);
    const size_t dot = file.find_last_of('.');
    const size_t slash = file.find_last_of('/');
    if (dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash)) file.resize(dot);
    for (const char* e : TEXTURE_EXTENSIONS)
        if (fexistcase((file + e).c_str())) return file + e;
    char found[2048];
    for (const char* e : TEXTURE_EXTENSIONS)
        if (FindFileIgnoringCase((file + e).c_str(), found, sizeof found)) return found;
    return "";
}

// A slot of the temporary scene a scene-file reader left, copied into a new slot of the scene.
int SlotFromTemporaryScene(const BASIC3D_TEXTURE& t) {
    ZOR& z = Scene;
    const int slot = z.GetIndexTextureNotUsed();
    int source = -1;
    if (slot < 0 || !t.name || std::sscanf(t.name, "%d", &source) != 1 || source < 0 || source >= SCENE_TEXTURES)
        return -1;
    TemporaryZORImport->UnpackTexture(source);
    const InfoTexture& s = TemporaryZORImport->Textures[source];
    if (!s.pixels || s.width <= 0 || s.height <= 0) return -1;
    LoadTexturePTR(slot, s.pixels, s.width, s.height, 100, 0, 0, 0, 0);
    return slot;
}

// Step 7: the needed textures of the model into scene slots; the first slot loaded is the
// fallback of materials whose texture is missing (-1 while none).
int LoadTextures(BASIC3D& model) {
    int fallback = -1;
    SetCompressTexture(1);
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) {
        if (!t->needed) continue;
        int slot;
        if (TemporaryZORImport) {
            slot = SlotFromTemporaryScene(*t);
        } else if (t->name && std::strcmp(t->name, "BLENDER") == 0) {
            slot = AddTexture("BLENDER", 100, 0, 0, 0, 0);
        } else {
            const std::string file = TextureFile(*t);
            slot = file.empty() ? -1 : AddTexture(file.c_str(), 100, 0, 0, 0, 0);
        }
        if (slot < 0) {
            t->alpha = false;
            t->number = 0;
            continue;
        }
        BumpMapZero(slot);
        t->number = slot;
        if (fallback < 0) fallback = slot;
    }
    SetCompressTexture(0);
    Scene.WaitThreads();
    return fallback;
}

// Face texture numbers become scene slots (or, without texture import, 0 or the material
// number). A negative number already names a slot.
void MapFaceTextures(CObject3D* o, CObject3D* faces, const ModelIndex& index, int fallback, bool second) {
    const int spare = fallback >= 0 ? fallback : 0;  // no slot loaded: slot 0
    for (int i = 0; i < faces->nFaces; i++) {
        CFace& f = faces->Faces[i];
        const int t = f.nT;
        if (t < 0) {
            f.nT = (short)(-t - 1);
            continue;
        }
        const BASIC3D_MATERIAL* m = index.material(t);
        if (!m) continue;
        if (m->textureIndex >= 0) {
            if (IMPORT_TEXTURES) {
                const BASIC3D_TEXTURE* tex = index.texture(m->textureIndex);
                f.nT = (short)(tex ? tex->number : spare);
            } else if (!PRESERVE_TEXTURE_INDEX) {
                f.nT = 0;
            }
        }
        if (second && m->textureIndex2 >= 0) {
            o->Env = 1;
            if (IMPORT_TEXTURES) {
                const BASIC3D_TEXTURE* tex = index.texture(m->textureIndex2);
                f.nT2 = (short)(tex ? tex->number : spare);
            } else if (!PRESERVE_TEXTURE_INDEX) {
                f.nT2 = 0;
            }
        }
    }
}

// The placement of a new world or added object when it copies the current world object's.
bool CurrentWorldPosition(CVector& p) {
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (c < 0 || c >= z.NbWorldObjects || !z.WorldObjects[c]) return false;
    p = z.WorldObjects[c]->Coo;
    return true;
}

// The face tags cleared, and the vertex tags the texture step left as its markers (-1 on every
// vertex of an untextured mesh, which marked them all).
void ClearMarks(CObject3D* o) {
    CleanTags(o);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
}

// Settings every object this import creates gets: no morph keys on added objects, the changed
// flag, the scene's level, cleared tags.
void Settle(CObject3D* o, bool dropKeys) {
    if (dropKeys) ReleaseKeys(o);
    ResetWO(o);
    o->Group = Scene.SceneId;
    ClearMarks(o);
}

// The skeleton of world object n, rebuilt from the reader's tree: nodes copied by id through the
// object's node table, the root moved to id 0 (bone indices swapped with it), parents linked,
// palettes made, the skin checked; the reader's tree is released.
void RebuildSkeleton(int n, CTree* source, bool skinCheck) {
    ZOR& z = Scene;
    CObject3D* o = z.WorldObjects[n];
    CNode** table = z.Nodes[n];
    int count = 0;
    source->GetNbEntries(source->Root, &count);
    if (count > SCENE_NODES) {
        char text[160];
        std::snprintf(text, sizeof text, "The bones tree has %d node ids: only ids 0 to 1023 are kept.", count);
        POK_INFO(text);
        count = SCENE_NODES;
    }
    const int root = source->Root->Id;
    const float keySeconds = source->KeySeconds;
    const int keySlots = source->KeySlots;
    if (root < 0 || root >= count) {
        POK_INFO("The bones tree's root lies past the node table: the object is imported without it.");
        DeleteSceneTree(source);
        return;
    }
    for (int i = 0; i < count; i++) table[i] = new CNode(nullptr, i);
    for (int i = 0; i < count; i++) {
        CNode* s = nullptr;
        source->GetNodeById(source->Root, &s, i);
        if (!s) continue;
        CNode* d = table[i];
        d->Pivot = s->Pivot;
        std::memcpy(d->Name, s->Name, sizeof d->Name);
        d->SetId(s->Id);
        d->SetQuaternion(s->Quaternion);
        d->SetEuler(s->Euler.x, s->Euler.y, s->Euler.z);
        std::memcpy(d->KeyQuaternion, s->KeyQuaternion, sizeof d->KeyQuaternion);
        std::memcpy(d->KeyEuler, s->KeyEuler, sizeof d->KeyEuler);
        std::memcpy(d->KeyTranslation, s->KeyTranslation, sizeof d->KeyTranslation);
        std::memcpy(d->KeyScale, s->KeyScale, sizeof d->KeyScale);
        for (int c = 0; c < s->NbSons && c < NODE_SONS; c++)
            if (s->Sons[c] && s->Sons[c]->Id >= 0 && s->Sons[c]->Id < count) d->Add(table[s->Sons[c]->Id]);
    }
    z.NbNodes[n] = (int16_t)count;
    DeleteSceneTree(source);  // the table holds everything the scene keeps of it

    if (root > 0) {
        table[root]->Id = 0;
        table[0]->Id = root;
        std::swap(table[0], table[root]);
        for (int v = 0; v < o->nVertices; v++)
            for (unsigned short& b : o->Vertices[v].Bones) {
                if (b == 0) b = (unsigned short)root;
                else if (b == root) b = 0;
            }
    }

    SELECTED_TEMP_NODE = -1;
    CTree* tree = new CTree;
    tree->MakeEmpty();
    tree->KeySeconds = keySeconds;
    tree->KeySlots = keySlots;
    DeleteSceneTree(z.WorldTrees[n]);
    z.WorldTrees[n] = tree;
    std::vector<CNode*> nodes((size_t)count);
    for (int i = 0; i < count; i++) {
        const CNode* s = table[i];
        CNode* d = nodes[(size_t)i] = new CNode(nullptr, i);
        d->Pivot = s->Pivot;
        std::memcpy(d->Name, s->Name, sizeof d->Name);
        d->SetQuaternion(s->Quaternion);
        d->Euler = s->Euler;
        d->Scale = s->Scale;
        d->Translation = s->Translation;
        std::memcpy(d->KeyQuaternion, s->KeyQuaternion, sizeof d->KeyQuaternion);
        std::memcpy(d->KeyEuler, s->KeyEuler, sizeof d->KeyEuler);
        std::memcpy(d->KeyTranslation, s->KeyTranslation, sizeof d->KeyTranslation);
        std::memcpy(d->KeyScale, s->KeyScale, sizeof d->KeyScale);
    }
    bool manySons = false;
    for (int i = 0; i < count; i++) {
        const CNode* s = table[i];
        for (int c = 0; c < s->NbSons; c++) {
            const int id = s->Sons[c]->Id;
            // A node has one parent, and the root none: a second link would make a cycle.
            if (id <= 0 || id >= count || nodes[(size_t)id]->Father) continue;
            if (nodes[(size_t)i]->Add(nodes[(size_t)id])) nodes[(size_t)id]->Father = nodes[(size_t)i];
        }
        if (nodes[(size_t)i]->NbSons >= 16) manySons = true;
    }
    tree->Root = nodes[0];
    tree->Palette = new CMatrix[(size_t)count];
    tree->Reference = new CMatrix[(size_t)count];
    for (int i = 0; i < count; i++) {
        tree->Palette[i].Id();
        tree->Reference[i].Id();
    }
    // Nodes the root does not reach are in none of the tree's walks (nor in its release).
    std::vector<char> reached((size_t)count, 0);
    std::vector<CNode*> stack{nodes[0]};
    reached[0] = 1;
    while (!stack.empty()) {
        CNode* p = stack.back();
        stack.pop_back();
        for (int c = 0; c < p->NbSons; c++)
            if (!reached[(size_t)p->Sons[c]->Id]) {
                reached[(size_t)p->Sons[c]->Id] = 1;
                stack.push_back(p->Sons[c]);
            }
    }
    for (int i = 1; i < count; i++)
        if (!reached[(size_t)i]) delete nodes[(size_t)i];
    if (skinCheck) Sanitizer(o, tree);
    tree->Position = o->Coo;

    for (int i = 0; i < count; i++) {
        delete table[i];
        table[i] = nullptr;
    }
    z.NbNodes[n] = 0;

    CMatrix m;
    m.Id();
    m.Translation(tree->Position);
    z.CalcApproxCubes(tree, m, o, 1.0f);
    if (o->Buffer2 == o->Buffer) o->Buffer2 = nullptr;
    ReleaseSceneBuffer(o->Buffer);
    ReleaseSceneBuffer(o->Buffer2);
    tree->Skinned = 1;
    tree->ReadKey(0);
    if (manySons) POK_INFO("This bones tree contains nodes with more than 16 sons.");
}

struct Run {
    std::string ext;
    ModelIndex index;
    int fallback;
    int frames;           // largest per-frame key count of the selected meshes
    CGenerator* builder;
    CVector base;
    CObject3D* lastHandled = nullptr;

    Run(const std::string& e, BASIC3D& m, int fb, int fr, CGenerator* b, CVector p)
        : ext(e), index(m), fallback(fb), frames(fr), builder(b), base(p) {}
};

// Negated morph-key y and z (the file's axes), the result matrix (not for FBX), normals.
// The base name an added import replaces: the mesh name cut at its last '_' (index above 0).
std::string BaseName(const char* name) {
    if (TRANSLATE_OBJ || !name) return "";
    const char* u = std::strrchr(name, '_');
    if (!u || u == name) return "";
    return std::string(name, (size_t)(u - name));
}

void AsAdded(Run& r, BASIC3D_Mesh& mesh) {
    ZOR& z = Scene;
    CObject3D* o = mesh.object;
    backup_undo(-777, 0);
    TOGGLE_ADDED = 1;
    const std::string base = BaseName(mesh.name);
    bool replaced = false;
    for (int i = 0; !base.empty() && i < z.NbAddedObjects; i++) {
        if (!z.AddedObjects[i] || base != z.AddedObjects[i]->Name) continue;
        DeleteSceneMesh(z.AddedObjects[i]);
        CObject3D* c = o->Duplicate2();
        c->SubObject = o->SubObject;  // the form object moves with the copy
        o->SubObject = nullptr;
        z.AddedObjects[i] = c;
        WorldObjectSelected[i] = 1;
        Settle(c, true);
        c->Env = o->Env;
        c->Rot.Init(0, 0, 0);
        c->Coo = o->Coo;
        replaced = true;
    }
    if (replaced) return;
    if (z.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 added objects: the mesh is not added.");
        return;
    }
    const int n = z.NbAddedObjects;
    CObject3D* c = o->Duplicate2();
    c->SubObject = o->SubObject;
    o->SubObject = nullptr;
    WorldObjectSelected[n] = 1;
    Settle(c, true);
    c->Env = o->Env;
    c->Rot.Init(0, 0, 0);
    if (!CurrentWorldPosition(c->Coo)) c->Coo = o->Coo;
    std::snprintf(c->Name, sizeof c->Name, "ADDED");
    c->Status = 0;
    z.AddedObjects[n] = c;
    z.NbAddedObjects = n + 1;
    if (mesh.frameKeys && mesh.frameKeyCount > 0) {
        c->Coo = mesh.frameKeys[0].position;
        // A mesh with fewer keys than the longest selected one repeats its last key.
        for (int f = 0; f < r.frames; f++) {
            if (!Anim.active || f > Anim.nbFrames || !Anim.positionAddedKeys[n]) break;
            const BASIC3D_FrameKey& k = mesh.frameKeys[f < mesh.frameKeyCount ? f : mesh.frameKeyCount - 1];
            Anim.positionAddedKeys[n][f] = k.position;
            Anim.rotationAddedKeys[n][f].Init(0, 0, 0);
            Anim.quaternionAddedKeys[n][f] = k.rotation;
        }
    }
}

void AsWorld(Run& r, BASIC3D_Mesh& mesh, const char* entry) {
    ZOR& z = Scene;
    CObject3D* o = mesh.object;
    if (z.NbWorldObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 world objects: the mesh is not added.");
        return;
    }
    backup_undo(-555, 0);
    TOGGLE_ADDED = 0;
    const int n = z.NbWorldObjects;
    CObject3D* c = o->Duplicate2();
    z.WorldObjects[n] = c;
    CTree* tree = mesh.tree;
    mesh.tree = nullptr;
    WorldObjectSelected[n] = 1;
    const bool skinCheck = !(tree && (tree->Flags & TREE_SKIN_CHECKED));
    ResetWO(c);
    ClearMarks(c);
    std::snprintf(c->Name, sizeof c->Name, "%s", entry);
    c->Env = 0;
    c->Group = z.SceneId;
    c->Rot.Init(XML == 2 ? 180.0f : 0.0f, 0, 0);
    c->Coo = o->Coo;
    const bool placed = r.ext == "FBX" || r.ext == "GLTF" || r.ext == "GLB" || r.ext == "ZOR";
    if (placed) c->Rot = o->Rot;
    if (r.ext == "ZOR") c->Status = o->Status;
    else c->Status = placed ? 2 : 0;
    vaccum(c->Coo, r.base);
    if (!tree || !tree->Root) {
        DeleteSceneTree(tree);
        z.NbWorldObjects = n + 1;
        z.ViewDistance = 10.0f;
        return;
    }
    // A skinned mesh keeps its placement as every other mesh does (set to the base alone, a
    // skinned model lost its offset).
    z.CurrentWorldObject = n;
    if (r.ext != "ZOR") c->Status = 2;
    if (XML == 2) c->InverseOrientation();
    z.NbWorldObjects = n + 1;
    RebuildSkeleton(n, tree, skinCheck);
    z.ViewDistance = 10.0f;
}

void AsSplats(BASIC3D_Mesh& mesh) {
    ZOR& z = Scene;
    CObject3D* o = mesh.object;
    if (z.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene holds 8192 added objects: the mesh is not added.");
        return;
    }
    CObject3D* c = o->Duplicate2();
    Settle(c, true);
    c->Env = o->Env;
    c->Rot.Init(0, 0, 0);
    if (!CurrentWorldPosition(c->Coo)) c->Coo = o->Coo;
    std::snprintf(c->Name, sizeof c->Name, "GAUSSIAN SPLATS");
    c->Status = 88;
    z.AddedObjects[z.NbAddedObjects++] = c;
    z.ViewDistance = o->CalculateRadius() * 0.0625f;
}

void ImportMesh(Run& r, BASIC3D_Mesh& mesh, const char* entry) {
    CObject3D* o = mesh.object;
    if (o->Status == 88) {
        AsSplats(mesh);
        return;
    }
    MapFaceTextures(o, o, r.index, r.fallback, true);
    if (o->SubObject) MapFaceTextures(o, o->SubObject, r.index, r.fallback, true);
    TransformToScene(mesh, r.ext.c_str());
    r.lastHandled = o;
    if (IMPORT_MERGEALL) {
        // A world object from an Ogre mesh is turned by its rotation (AsWorld); a merged one by
        // its points (merged as read, it came out upside-down).
        if (XML == 2) o->Rot.Init(180, 0, 0);
        o->Calculate();
        r.builder->AddCalc(o);
    } else if (IMPORT_TO_ADDED) {
        AsAdded(r, mesh);
    } else {
        AsWorld(r, mesh, entry);
    }
}

void AfterMerge(Run& r) {
    ZOR& z = Scene;
    if (r.builder->nFaces == 0) return;  // nothing selected had faces: no empty object is made
    const bool added = IMPORT_TO_ADDED != 0;
    if ((added ? z.NbAddedObjects : z.NbWorldObjects) >= SCENE_OBJECTS) {
        POK_INFO(added ? "The scene holds 8192 added objects: the merged mesh is not added."
                       : "The scene holds 8192 world objects: the merged mesh is not added.");
        return;
    }
    CObject3D* c = r.builder->pResObjet();
    backup_undo(added ? -777 : -555, 0);
    Settle(c, added);
    c->Rot.Init(0, 0, 0);
    c->Coo.Init(0, 0, 0);
    if (added) {
        c->Env = r.lastHandled ? r.lastHandled->Env : 0;
        CurrentWorldPosition(c->Coo);
        if (r.ext == "FBX") c->InverseOrientation();
        c->Status = 2;
        const int n = z.NbAddedObjects++;
        z.AddedObjects[n] = c;
        z.SecondSelectedObject = z.CurrentWorldObject;
        z.CurrentWorldObject = n;
        TOGGLE_ADDED = 1;
    } else {
        // The meshes of these formats keep the files' winding (kind 2, as their world objects):
        // merged as kind 0, a glTF model came out inside out.
        c->Status = r.ext == "FBX" || r.ext == "GLTF" || r.ext == "GLB" ? 2 : 0;
        const int n = z.NbWorldObjects++;
        z.WorldObjects[n] = c;
        z.SecondSelectedObject = z.CurrentWorldObject;
        z.CurrentWorldObject = n;
    }
    z.ViewDistance = 10.0f;
}

// The meshes of the scan model (the OBJ file that goes with a PLY scan) as added objects.
void AfterScan(BASIC3D& scan, int fallback) {
    ZOR& z = Scene;
    z.SecondSelectedObject = z.CurrentWorldObject;
    z.CurrentWorldObject = z.NbWorldObjects - 1;
    z.ViewDistance = 10.0f;
    TOGGLE_ADDED = 0;
    const ModelIndex index(scan);
    CMatrix I;
    I.Id();
    for (BASIC3D_Mesh* m = scan.meshes.GetFirst(); m; m = scan.meshes.GetNext()) {
        if (!m->object) continue;
        if (z.NbAddedObjects >= SCENE_OBJECTS) {
            POK_INFO("The scene holds 8192 added objects: the scan is not added.");
            break;
        }
        MapFaceTextures(m->object, m->object, index, fallback, false);
        m->object->Apply(m->matrices[2], I);
        m->object->CalculateNormals(-1);
        CObject3D* c = m->object->Duplicate2();
        Settle(c, true);
        c->Group = 1;
        c->Env = 0;
        c->Rot.Init(0, 0, 0);
        CurrentWorldPosition(c->Coo);
        std::snprintf(c->Name, sizeof c->Name, "JUSTSCAN SNAP");
        c->Status = 0;
        z.AddedObjects[z.NbAddedObjects++] = c;
    }
}

void AfterSelection() {
    ZOR& z = Scene;
    int set = 0, last = -1;
    for (int i = 0; i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) {
            set++;
            last = i;
        }
    if (set == 1) {
        z.SecondSelectedObject = z.CurrentWorldObject;
        z.CurrentWorldObject = last;
        WorldObjectSelected[last] = 0;
    } else if (set >= 2) {
        TOGGLE_SELECTION = 1;
        if (SendMessage) SendMessage(1, 12, 40179, 3);
    }
}

void ImportMD2() {
    ZOR& z = Scene;
    if (!MD2_OBJECT) return;
    const int first = getIndexSubSelected(-1);
    if (first >= 0) MD2_GetPos(MD2_OBJECT, getSubStringAt(first));
    if ((IMPORT_TO_ADDED ? z.NbAddedObjects : z.NbWorldObjects) >= SCENE_OBJECTS) {
        POK_INFO("The scene is full: the model is not added.");
        return;
    }
    CObject3D* c = MD2_OBJECT->Duplicate2();
    ResetWO(c);
    c->Group = z.SceneId;
    c->Rot.Init(0, 0, 0);
    c->Status = 0;
    if (IMPORT_TO_ADDED) {
        ReleaseKeys(c);
        c->Env = 0;
        c->Coo.Init(0, 0, 0);
        if (z.CurrentWorldObject >= 0) CurrentWorldPosition(c->Coo);
        z.AddedObjects[z.NbAddedObjects++] = c;
    } else {
        c->Coo.Init(0, 0, 0);
        const int n = z.NbWorldObjects++;
        z.WorldObjects[n] = c;
        z.SecondSelectedObject = z.CurrentWorldObject;
        z.CurrentWorldObject = n;
        z.ViewDistance = 10.0f;
    }
}

}  // namespace

void TransformToScene(BASIC3D_Mesh& mesh, const char* ext) {
    CObject3D* o = mesh.object;
    const std::string e = ext;
    CMatrix I;
    I.Id();
    // The readers of these formats leave their meshes in the scene's axes already.
    const bool placed = e == "3DS" || e == "ERL" || e == "XML" || e == "DAE" || e == "MESH" || e == "GLTF" ||
                        e == "GLB" || e == "ZOR";
    if (!placed) {
        NegateKeysYZ(o);
        if (e != "FBX") o->Apply(mesh.matrices[2], I);
        if (e == "PLY")
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Norm = vmulDir(o->Vertices[i].Norm, mesh.matrices[2]);
    }
    o->CalculateNormals(-1);
}

void ImportSubClassFile(const char* path) {
    ZOR& z = Scene;
    const std::string ext = getExt(path);
    const int c = z.CurrentWorldObject;
    const bool treeHeld = c >= 0 && c < z.NbWorldObjects && z.WorldObjects[c] && z.WorldTrees[c];
    if (!TOGGLE_ADDED && treeHeld) z.WorldObjects[c]->Rare->CurrentKeyPose = KEYFRAMER_KEYNUM;
    if (ext == "3DS") f3DS = 1;
    if (!MD2) {
        Import.SetFlag(2, 0);
        Import.SetFlag(0, 0);
        if (ext != "ZOR") Import.DoStuffs(0, nullptr);
        if (ext != "FBX") Import.ComputeFrame(-1, 0.0f);
    }
    SetLocalPath(path);

    // Textures the selected meshes use, or the scan the PLY reader pointed at.
    bool scan = false;
    std::string scanPath;
    if (IMPORT_TEXTURES && !MD2) {
        const ModelIndex index(Import);
        for (BASIC3D_TEXTURE* t = Import.textures.GetFirst(); t; t = Import.textures.GetNext()) t->needed = 0;
        for (int e = getIndexSubSelected(-1); e >= 0; e = getIndexSubSelected(e)) {
            BASIC3D_Mesh* m = ListedMesh(Import, e);
            if (!m || !m->object) continue;
            if (std::strcmp(getSubStringAt(e), SCAN_ENTRY) == 0) {
                scan = true;
                scanPath = m->object->KeyNames ? m->object->KeyNames : "";
                continue;
            }
            for (CObject3D* o : {m->object, m->object->SubObject}) {
                for (int i = 0; o && i < o->nFaces; i++) {
                    const BASIC3D_MATERIAL* mat = index.material(o->Faces[i].nT);
                    if (BASIC3D_TEXTURE* t = mat ? index.texture(mat->textureIndex) : nullptr) t->needed = 1;
                }
            }
        }
    }
    BASIC3D scanModel;
    int fallback = -1;
    if (IMPORT_TEXTURES && !MD2) {
        if (scan) {
            scanModel.render = &Render;
            OBJ_Load(scanPath.c_str(), &scanModel);
            for (BASIC3D_TEXTURE* t = scanModel.textures.GetFirst(); t; t = scanModel.textures.GetNext()) t->needed = 1;
            scanModel.SetFlag(2, 0);
            scanModel.SetFlag(0, 0);
            scanModel.DoStuffs(0, nullptr);
            scanModel.ComputeFrame(-1, 0.0f);
        }
        fallback = LoadTextures(scan ? scanModel : Import);
    }
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);

    if (!MD2) {
        int vertices = 0, faces = 0;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext())
            if (m->object) {
                vertices += m->object->nVertices;
                faces += m->object->nFaces;
            }
        CGenerator* builder = new CGenerator(vertices > 0 ? vertices : 1, faces > 0 ? faces : 1);
        ADDSCRIPT_LINE(("IMPORT3D OPEN (" + std::string(path) + ")").c_str());
        if (IMPORT_MERGEALL) ADDSCRIPT_LINE("IMPORT3D SET MERGE ALL");
        if (IMPORT_TO_ADDED) ADDSCRIPT_LINE("IMPORT3D SET TO ADDED");
        if (TAG_MULTISELECT) {
            TOGGLE_SELECTION = 1;
            TOGGLE_ADDED = 0;
            for (int i = 0; i < z.NbWorldObjects; i++)
                if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
        }
        CVector base = {0, 0, 0};
        if (!CurrentWorldPosition(base)) z.CurrentWorldObject = 0;
        Run r(ext, Import, fallback, ImportFrameCount(Import), builder, base);
        // A compiled whole without a bone tree (glTF's placed scene) repeats the entries it was
        // made of: selected with them, it is left out, line and all (selecting every row brought
        // each object twice, the whole over its parts).
        bool parts = false;
        for (int e = getIndexSubSelected(-1); e >= 0 && !parts; e = getIndexSubSelected(e)) {
            const BASIC3D_Mesh* m = ListedMesh(Import, e);
            parts = m && m->object && !(m->flags & 16);
        }
        for (int e = getIndexSubSelected(-1); e >= 0; e = getIndexSubSelected(e)) {
            const char* entry = getSubStringAt(e);
            BASIC3D_Mesh* m = ListedMesh(Import, e);
            if (parts && m && (m->flags & 16) && !(m->tree && m->tree->Root)) continue;
            ADDSCRIPT_LINE(("IMPORT3D GET (" + std::string(entry) + ")").c_str());
            if (!m || !m->object || std::strcmp(entry, SCAN_ENTRY) == 0) continue;
            ImportMesh(r, *m, entry);
        }
        if (IMPORT_MERGEALL) AfterMerge(r);
        else if (scan) AfterScan(scanModel, fallback);
        else AfterSelection();
        delete builder;
        scanModel.Free();
    } else {
        ImportMD2();
    }

    if (!MD2) {
        Import.UndoStuffs();
        Import.Free();
        RemoveImportScratch();  // the textures are in their slots
        Loaded = false;
        ADDSCRIPT_LINE("IMPORT3D CLOSE");
    }
    DropTemporaryScene();
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Modified = 1;
    anbwo = z.NbWorldObjects;
    anbwoadd = z.NbAddedObjects;
    const int w = z.CurrentWorldObject;
    if (!TOGGLE_ADDED && w >= 0 && w < z.NbWorldObjects && z.WorldObjects[w] && z.WorldTrees[w]) {
        KEYFRAMER_KEYNUM = z.WorldObjects[w]->Rare->CurrentKeyPose;
        SetPanelItem("Bones Edit", 32, KEYFRAMER_KEYNUM, -1);
    }
}
