// FBXBinary::Load: reads a binary FBX file into the store, then builds the transform trees,
// supplies default models, resolves materials into compacted texture numbers, binds skin
// clusters to limbs and meshes, merges the skinned meshes into one compiled mesh and collects the
// animation keys.
#include "io/fbxbinary.h"
#include "io/mappedtext.h"

#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Whole files are read into memory; the reader checks every length against the size.
static CMatrix TurnedBy(float x, float y, float z) {
    CMatrix m;
    m.Id();
    m.RotationDegre(x, y, z);
    return m;
}

static void CopyName(char* out, size_t size, const char* in) {
    std::snprintf(out, size, "%s", in);
}

bool FBXBinary::Load(const char* path) {
    Reset();
    const MappedText file(path);
    if (!file.ok()) return false;
    return LoadSpan(reinterpret_cast<const unsigned char*>(file.data()), file.size(), path);
}

bool FBXBinary::LoadBytes(const std::vector<unsigned char>& data, const char* path) {
    return LoadSpan(data.data(), data.size(), path);
}

bool FBXBinary::LoadSpan(const unsigned char* data, size_t size, const char* path) {
    Reset();
    ReadBuffer(data, size);

    for (size_t i = 0; i < models.size(); i++)
        if (models[i].tree < 0) CreateTree((int)i);

    // A file of geometries without models: one default model per geometry, without tree node.
    if (models.empty()) {
        for (size_t g = 0; g < geometries.size(); g++) {
            FBXModel m;
            std::snprintf(m.name, sizeof m.name, "Object %d", (int)g);
            m.mesh = (int)g;
            models.push_back(std::move(m));
        }
    } else if (geometries.empty()) {
        // A skeleton without mesh: a unit cube stands for the mesh the skin would deform.
        FBXModel m;
        CopyName(m.name, sizeof m.name, "Tree without Object");
        m.mesh = 0;
        m.compiled = 1;
        m.id = 666666;
        models.push_back(std::move(m));
        FBXGeometry g;
        g.id = 111111;
        g.object = new CObject3D;
        g.object->Cube2(1, 1, 1);
        geometries.push_back(g);
        CopyName(skinNames[0], FBX_NAME, "TOTO");
        skinIds[0] = 666666;
        skinCount = 1;
        FBXLink l;
        l.childId2 = 666666;
        l.parentId2 = 111111;
        links.push_back(l);
        placeholder = true;
    }

    LOG2("FBX file", path);
    LOGINT("FBX version", version);
    LOGN("FBX models, geometries, links", (int)models.size(), (int)geometries.size(), (int)links.size());
    LOGI("FBX materials, textures", materialCount, textureCount);
    if (materialCount > 0) MaterialPass(path);
    // 31, not 32: a full skin table is taken as damaged.
    if (skinCount >= 1 && skinCount <= 31) SkinPass();
    AnimationPass();
    return geometries.size() <= 1 && !nameChanged;
}

// Material index of a face's material slot in a model's list; -1 when the list names none.
static int MaterialOfSlot(const std::vector<int>& list, int slot) {
    if (list.empty()) return 0;
    if (slot < 0) return list.front();
    if (slot >= (int)list.size()) return list.back();
    return list[slot];
}

CObject3D* FBXBinary::ModelObject(int model) const {
    const int mesh = models[model].mesh;
    return mesh >= 0 && mesh < (int)geometries.size() ? geometries[mesh].object : nullptr;
}

// The faces of model's object that a face-by-face pass must visit: all, or only the first when
// they all hold the same material slot and texture id (the caller then copies its result).
int FBXBinary::FacesToVisit(int model) const {
    const int mesh = models[model].mesh;
    const CObject3D* o = ModelObject(model);
    if (!o) return 0;
    return geometries[mesh].uniformFaces ? std::min(o->nFaces, 1) : o->nFaces;
}

// The first face's material before a pass (0 when there is no face).
static short FirstMaterial(const CObject3D* o) { return o->nFaces > 0 ? o->Faces[0].nT : 0; }

// After a pass over the first face alone (FacesToVisit), the others, which held `before` as it
// did, take its new material.
static void CopyFirstMaterial(CObject3D* o, int visited, short before) {
    if (visited != 1 || o->Faces[0].nT == before) return;
    for (int k = 1; k < o->nFaces; k++) o->Faces[k].nT = o->Faces[0].nT;
}

void FBXBinary::MaterialPass(const char* path) {
    if (textureCount > 0) {
        for (const FBXLink& l : links) {
            if (l.kind != 0) continue;
            const int t = GetTextureById(l.childId2, l.childName);
            if (t >= 0) textures[t]->parentId = l.parentId2;
        }
        for (const FBXLink& l : links) {
            if (l.kind != 2) {
                const int m = GetMaterialById(l.parentId2, l.parentName);
                const int t = GetTextureById(l.childId2, l.childName);
                if (m >= 0) materials[m]->texture = t >= 0 ? t : GetTextureLayeredById(l.childId2);
            }
            const int m2 = GetMaterialById(l.childId2, l.childName);
            const int o = GetModelById(l.parentId2, l.parentName);
            if (m2 >= 0 && o >= 0) models[o].materials.push_back(m2);
        }
        // A texture on the transparency replaces the diffuse one.
        for (const FBXLink& l : links) {
            if (l.kind != 2) continue;
            const int m = GetMaterialById(l.parentId2, l.parentName);
            const int t = GetTextureById(l.childId2, l.childName);
            if (m >= 0 && t >= 0) materials[m]->texture = t;
        }
        for (int i = 0; i < materialCount; i++) materials[i]->texture = materials[GetMaterial(materials[i]->name)]->texture;
        std::vector<CObject3D*> objects;
        std::vector<int> visits;  // FacesToVisit of each of objects
        for (size_t i = 0; i < models.size(); i++) {
            FBXModel& model = models[i];
            if (model.mesh < 0) continue;
            CObject3D* o = ModelObject((int)i);
            if (!o) {
                model.mesh = -1;
                continue;
            }
            objects.push_back(o);
            const int visit = FacesToVisit((int)i);
            const short before = FirstMaterial(o);
            for (int k = 0; k < visit; k++) {
                CFace& f = o->Faces[k];
                const int m = MaterialOfSlot(model.materials, f.nT);
                if (m >= 0 && m < materialCount) f.nT = (short)(materials[m]->texture >= 0 ? materials[m]->texture : m);
                else f.nT = f.nT2;
            }
            CopyFirstMaterial(o, visit, before);
            visits.push_back(visit);
        }
        // Unused textures go, and a texture whose file an earlier one already names merges with it.
        for (int i = 0; i < textureCount; i++) textures[i]->use = 0;
        for (size_t j = 0; j < objects.size(); j++) {
            CObject3D* o = objects[j];
            for (int k = 0; k < visits[j]; k++)
                if (o->Faces[k].nT >= 0 && o->Faces[k].nT < textureCount) textures[o->Faces[k].nT]->use = 1;
        }
        for (int i = 0; i < textureCount;) {
            int into = -2;  // -2: kept
            if (!textures[i]->use) {
                into = -1;
            } else {
                for (int j = 0; j < i && into == -2; j++)
                    if (!std::strcmp(textures[j]->fileName, textures[i]->fileName)) into = j;
            }
            if (into == -2) {
                i++;
                continue;
            }
            for (CObject3D* o : objects) ReplaceTextureObj(o, i, into);
            for (int k = i; k + 1 < textureCount; k++) textures[k] = std::move(textures[k + 1]);
            textures[--textureCount].reset();
        }
        for (int i = 0; i < textureCount; i++) textures[i]->use = i;
        return;
    }
    // Materials without textures: one texture per material, named after the file.
    std::string base = path;
    const size_t dot = base.rfind('.');
    base = dot != std::string::npos && dot >= 1 ? base.substr(0, dot) : std::string();
    for (int i = 0; i < materialCount; i++) {
        textures[i] = std::make_unique<FBXTexture>();
        CopyName(textures[i]->name, FBX_TEXT, materials[i]->name);
        std::snprintf(textures[i]->fileName, FBX_TEXT, "%s_%d_BaseColor.jpg", base.c_str(), i + 1);
        materials[i]->texture = i;
        textures[i]->use = i;
    }
    textureCount = materialCount;
    for (const FBXLink& l : links) {
        const int m = GetMaterialById(l.childId2, l.childName);
        const int o = GetModelById(l.parentId2, l.parentName);
        if (m >= 0 && o >= 0) models[o].materials.push_back(m);
    }
    for (size_t i = 0; i < models.size(); i++) {
        FBXModel& model = models[i];
        CObject3D* o = model.mesh >= 0 ? ModelObject((int)i) : nullptr;
        if (!o) continue;
        const int visit = FacesToVisit((int)i);
        const short before = FirstMaterial(o);
        for (int k = 0; k < visit; k++) {
            CFace& f = o->Faces[k];
            const int m = MaterialOfSlot(model.materials, f.nT);
            f.nT = (short)(m >= 0 && m < materialCount ? m : (int)i);
        }
        CopyFirstMaterial(o, visit, before);
    }
}

void FBXBinary::SkinPass() {
    // The null model counts only when a limb has its name.
    if (nullModel >= 0 && nullModel < (int)models.size()) {
        bool named = false;
        for (size_t i = 0; i < models.size() && !named; i++)
            named = (int)i != nullModel && models[i].mesh < 0 && !std::strcmp(models[i].name, models[nullModel].name);
        if (!named) nullModel = -1;
    } else {
        nullModel = -1;
    }
    for (FBXGeometry& g : geometries) g.skinned = false;
    for (const FBXLink& l : links) {
        if (l.pose != 666) continue;
        const int limb = GetLimbById(l.childId2);
        if (limb < 0) continue;
        // The pose matrix is the node's world matrix, its own scale already in it: scaled again,
        // an armature scaled 100 stood 100 times as far from the origin as its bones.
        models[limb].bindPosition = l.poseTranslation;
        LOGVECTOR(models[limb].name, models[limb].bindPosition);
    }
    // Limb hierarchy, by ids when some link joins two limbs by id, else by names.
    bool idMode = false;
    for (const FBXLink& l : links)
        if (l.pose != 666 && GetLimbById(l.childId2) >= 0 && GetLimbById(l.parentId2) >= 0) idMode = true;
    for (const FBXLink& l : links) {
        int child = -1, parent = -1;
        if (idMode) {
            if (l.pose == 666) continue;
            child = GetLimbById(l.childId2);
            parent = GetLimbById(l.parentId2);
        } else if (l.childName[0] && l.parentName[0]) {
            child = GetLimb(l.childName);
            parent = GetLimb(l.parentName);
        }
        if (child >= 0 && parent >= 0 && models[parent].children.size() < FBX_LIMB_CHILDREN)
            models[parent].children.push_back(child);
    }
    for (size_t i = 0; i < models.size(); i++) {
        if (models[i].mesh >= 0) {
            if (CObject3D* o = ModelObject((int)i)) ClearSkinFields(o);
        } else if (models[i].children.size() > 15) {
            models[i].limb = -1;
        }
    }
    // Clusters to limbs.
    for (const FBXLink& l : links) {
        if (l.pose == 666) continue;
        int c = GetClusterById(l.parentId2), limb = -1;
        if (c >= 0) limb = GetLimbById(l.childId2);
        else if (!idMode && l.parentName[0] && l.childName[0]) {
            c = GetCluster(l.parentName);
            limb = c >= 0 ? GetLimb(l.childName) : -1;
        }
        if (c < 0 || limb < 0) continue;
        FBXCluster& cluster = *clusters[c];
        FBXModel& m = models[limb];
        cluster.number = m.limb;
        m.linkTransform = cluster.transformLink;
        m.clusterTransform = cluster.transform;
        m.hasCluster = 1;
    }
    // Skins to meshes: through the skin's geometry id, else the skin's name after its fifth
    // character ("Skin " + the geometry's name).
    std::vector<int> skinMesh(skinCount, -1);
    std::vector<char> byName(skinCount, 0);
    bool anyByName = false;
    for (int k = 0; k < skinCount; k++) {
        int64_t geometry = -1;
        bool linked = false;
        for (const FBXLink& l : links)
            if (l.pose != 666 && l.childId2 == skinIds[k]) {
                geometry = l.parentId2;
                linked = true;
                break;
            }
        for (size_t i = 0; i < models.size() && linked; i++)
            if (models[i].mesh >= 0 && ModelObject((int)i) && geometries[models[i].mesh].id == geometry)
                skinMesh[k] = (int)i;
        if (skinMesh[k] < 0 && std::strlen(skinNames[k]) > 5) {
            for (size_t i = 0; i < models.size(); i++)
                if (models[i].mesh >= 0 && ModelObject((int)i) &&
                    !std::strcmp(geometries[models[i].mesh].name, skinNames[k] + 5))
                    skinMesh[k] = (int)i;
            byName[k] = skinMesh[k] >= 0;
            anyByName = anyByName || byName[k];
        }
    }
    auto compileSkin = [&](int model, int64_t skinId, bool everyLink, bool moveBind) {
        FBXGeometry& g = geometries[models[model].mesh];
        g.skinned = true;
        if (g.normalsLeftOut) {  // the compile's normals, from the same positions: the merge reads them
            g.object->CalculateNormals(-1);
            g.normalsLeftOut = false;
        }
        if (placeholder) return;
        CObject3D* o = g.object;
        const int nv = o->nVertices;
        std::vector<int> first(nv, nv), last(nv, 0);
        for (int j = 0; j < nv; j++) {
            const int c = o->Vertices[j].tag2;
            if (c < 0 || c >= nv) continue;
            if (j < first[c]) first[c] = j;
            if (j > last[c]) last[c] = j;
        }
        const FBXModel& mesh = models[model];
        const CMatrix R = TurnedBy(-mesh.PreRotation.x, -mesh.PreRotation.y, mesh.PreRotation.z);
        for (const FBXLink& l : links) {
            if (l.pose == 666 || (!everyLink && l.parentId2 != skinId)) continue;
            int c = everyLink ? -1 : GetClusterById(l.childId2);
            if (c < 0 && l.childName[0]) c = GetCluster(l.childName);
            if (c < 0 || clusters[c]->number < 0) continue;
            FBXCluster& cluster = *clusters[c];
            CompileCluster(cluster, o, first, last);
            if (moveBind && skinCount >= 2) {
                CMatrix t;
                t.Id();
                t.Translation(vmulPoint(mesh.LclTranslation, R));
                cluster.bind = cluster.transformLink * t;
            }
        }
    };
    if (!sceneRoot[0]) {
        for (int k = 0; k < skinCount; k++)
            if (skinMesh[k] >= 0) compileSkin(skinMesh[k], skinIds[k], byName[k], true);  // a skin without mesh is skipped
    } else {
        for (size_t i = 0; i < models.size(); i++)
            if (models[i].mesh >= 0 && ModelObject((int)i)) compileSkin((int)i, skinIds[skinCount - 1], anyByName, false);
    }
    if (placeholder) return;

    // The skinned meshes, placed by their models, merged into one compiled mesh.
    int totalVertices = 0, totalFaces = 0;
    for (size_t i = 0; i < models.size(); i++) {
        CObject3D* o = models[i].mesh >= 0 ? ModelObject((int)i) : nullptr;
        if (o && geometries[models[i].mesh].skinned) {
            totalVertices += o->nVertices;
            totalFaces += o->nFaces;
        }
    }
    if (totalFaces < 1 || (int)geometries.size() >= FBX_MODELS || (int)models.size() >= FBX_MODELS) return;
    CGenerator generator(totalVertices + 1000, totalFaces + 1000);
    int merged = 0;
    for (size_t i = 0; i < models.size(); i++) {
        FBXModel& model = models[i];
        CObject3D* o = model.mesh >= 0 ? ModelObject((int)i) : nullptr;
        if (!o || !geometries[model.mesh].skinned) continue;
        CMatrix M, R;
        const int node = model.tree;
        if (node >= 0 && trees[node].parent >= 0) {
            M = CalcMatrixAncestor(node);
            R = M;
            R.m[3][0] = R.m[3][1] = R.m[3][2] = 0;
            o->Apply(M, R);
            const CVector& pre = models[GetAncestor(node)].PreRotation;
            M = R = TurnedBy(-pre.x, -pre.y, pre.z);
        } else {
            // A model without a tree node (the default models) counts as parentless.
            const CVector& pre = model.PreRotation;
            R = TurnedBy(-pre.x, -pre.y, pre.z);
            R.RotationDegre(model.LclRotation.x, model.LclRotation.y, 0);
            M = R;
            if (version != 7300) M.Scaling(model.LclScaling);
            const CVector t = vmulPoint(model.LclTranslation, TurnedBy(-pre.x, -pre.y, pre.z));
            M.m[3][0] = t.x;
            M.m[3][1] = t.y;
            M.m[3][2] = t.z;
        }
        o->Calculate(&M, &R);
        for (int k = 0; k < o->nVertices; k++) o->Vertices[k].group = (short)model.mesh;
        generator.AddCalc(o);
        merged++;
    }
    FBXGeometry g;
    g.object = generator.pResObjet();
    geometries.push_back(g);
    FBXModel m;
    std::snprintf(m.name, sizeof m.name, "COMPILED TREE (%d)", merged);
    m.mesh = (int)geometries.size() - 1;
    m.compiled = 2;
    models.push_back(std::move(m));
}
