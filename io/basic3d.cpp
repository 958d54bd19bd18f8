// The intermediate model's records, lookups and release.
#include "io/basic3d.h"

#include "animation/bones/tree.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Defines the three global models and the code that sets up, searches and empties a model. Entries
// begin with the constructors' defaults and are filled from outside, with AddChild and SetNode
// keeping the fixed arrays within bounds. Lookups are linear searches that return pointers into
// the model's own records, so a result is good only until Free. Free first releases what each mesh
// owns and then the lists themselves; the destructor runs it too.
BASIC3D Import;
BASIC3D Export;
BASIC3D ActualBASIC3D;

BASIC3D_Cluster::BASIC3D_Cluster() {
    for (CMatrix& m : transform) m.Id();
}

// The header gives these fields no initial values, so a field added to the class needs its line
// here as well. The channel lists construct themselves.
BASIC3D_Limb::BASIC3D_Limb() {
    translation.Init(0, 0, 0);
    rotation.Init(0, 0, 0);
    scaling.Init(0, 0, 0);
    pivot.Init(0, 0, 0);
    name[0] = 0;
    nodeIndex = -1;
    for (CMatrix& m : matrices) m.Id();
    std::memset(children, 0, sizeof children);
    parent = nullptr;
    fallbackPivot.Init(0, 0, 0);
    modelIndex = 0;
    childCount = 0;
    clusterIndex = -1;
    oldClusterIndex = -1;
    clusterSize = 0;
    clusterHasLink = 0;
    id = 0;
    restPosition.Init(0, 0, 0);
    active = true;
    searchable = true;
    merged = false;
    treeNode = 0;
    depth = 0;
    childrenRefused = false;
}

bool BASIC3D_Limb::AddChild(BASIC3D_Limb* child) {
    // The count never passes the array: every walk reads children[0 .. childCount - 1].
    if (childCount >= LIMB_CHILDREN) {
        if (!childrenRefused) {
            char text[1200];
            // The name is cut to 1000 characters so that the sentence around it still fits in the
            // 1200-byte buffer.
            std::snprintf(text, sizeof text, "The limb %.1000s has more than 1024 child limbs: the others are left out.",
                          name);
            POK_INFO(text);
            childrenRefused = true;
        }
        return false;
    }
    children[childCount++] = child;
    return true;
}

BASIC3D_Mesh::BASIC3D_Mesh() {
    name = nullptr;
    flags = 0;
    parent = -1;
    fileIndex = 0;
    object = nullptr;
    vertexBuffer = nullptr;
    vertexBuffer2 = nullptr;
    frameKeys = nullptr;
    frameKeyCount = 0;
    for (CMatrix& m : matrices) m.Id();
    position.Init(0, 0, 0);
    rotation.Id();
    scale.Init(1, 1, 1);
    pivot.Init(0, 0, 0);
    pivotRotation.Id();
    pivotScale.Init(1, 1, 1);
    extra[0] = extra[1] = 0;
    level = 0;
    animNamesLength = 0;
    animFrames = 0;
    secondTexture = false;
    id = 0;
    filePosition.Init(0, 0, 0);
    fileScale.Init(1, 1, 1);
    fileRotation.Init(0, 0, 0);
    preRotation.Init(0, 0, 0);
    pivotPlaced = false;
    tree = nullptr;
    std::memset(nodes, 0, sizeof nodes);
}

// The search moves the list's current node, so calling it inside a GetFirst/GetNext loop over the
// same clusters upsets that loop.
BASIC3D_Cluster* BASIC3D_Mesh::GetCluster(const char* s) {
    for (BASIC3D_Cluster* c = clusters.GetFirst(); c; c = clusters.GetNext())
        if (std::strcmp(c->name, s) == 0) return c;
    return nullptr;
}

// Clusters start with id 0, so a search for 0 finds the first one that was given no id.
BASIC3D_Cluster* BASIC3D_Mesh::GetClusterById(int64_t i) {
    for (BASIC3D_Cluster* c = clusters.GetFirst(); c; c = clusters.GetNext())
        if (c->id == i) return c;
    return nullptr;
}

// The list holds pointers, hence the double indirection; each entry must point to a live limb of
// the model.
BASIC3D_Limb* BASIC3D_Mesh::GetLimb(const char* s) {
    for (BASIC3D_Limb** l = limbRefs.GetFirst(); l; l = limbRefs.GetNext())
        if (std::strcmp((*l)->name, s) == 0) return *l;
    return nullptr;
}

BASIC3D_Limb* BASIC3D_Mesh::GetLimbById(int64_t i) {
    for (BASIC3D_Limb** l = limbRefs.GetFirst(); l; l = limbRefs.GetNext())
        if ((*l)->id == i) return *l;
    return nullptr;
}

bool BASIC3D_Mesh::SetNode(int n, CNode* node) {
    if (n < 0 || n >= MESH_NODES) {
        char text[1200];
        std::snprintf(text, sizeof text, "The mesh %.1000s names bone node %d: a mesh holds nodes 0 to 1023 only.",
                      name ? name : "", n);
        POK_INFO(text);
        return false;
    }
    // An earlier node under this number is overwritten, not released, since the tree owns the
    // nodes.
    nodes[n] = node;
    return true;
}

// With keys at frames 0, 10 and 20, frame 10 gives the second key, while 15 gives the key at 20
// because the walk ends there. Following the links directly leaves the list's current node alone.
BASIC3D_Key* BASIC3D_Mesh::KeyAtFrame(int frame) {
    for (CElement<BASIC3D_Key>* e = keys.first; e; e = e->next)
        if (e->data.frame == frame || !e->next) return &e->data;
    return nullptr;
}

void BASIC3D_Mesh::FreeKeys() {
    // A key has no destructor that releases its rotation and position, so they go before the list
    // that points to them.
    for (CElement<BASIC3D_Key>* e = keys.first; e; e = e->next) {
        delete e->data.rotation;
        delete e->data.position;
    }
    keys.Free();
    delete[] frameKeys;
    frameKeys = nullptr;
    frameKeyCount = 0;
}

// Entries without a name are passed over, such as one just appended by MeshWithKey.
BASIC3D_Mesh* BASIC3D::GetMesh(const char* s) {
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext())
        if (m->name && std::strcmp(m->name, s) == 0) return m;
    return nullptr;
}

BASIC3D_Mesh* BASIC3D::GetMeshByKey(int key) {
    for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next)
        if (e->key == key) return &e->data;
    return nullptr;
}

// The walk runs to the end so that a later match replaces an earlier one: with ids 0, 1, 0, asking
// for 0 gives the third material.
BASIC3D_MATERIAL* BASIC3D::GetMaterial(int i) {
    BASIC3D_MATERIAL* found = nullptr;
    for (BASIC3D_MATERIAL* m = materials.GetFirst(); m; m = materials.GetNext())
        if (m->id == i) found = m;
    return found;
}

BASIC3D_TEXTURE* BASIC3D::GetTexture(int i) {
    BASIC3D_TEXTURE* found = nullptr;
    for (BASIC3D_TEXTURE* t = textures.GetFirst(); t; t = textures.GetNext())
        if (t->id == i) found = t;
    return found;
}

BASIC3D_Limb* BASIC3D::GetLimb(const char* s) {
    for (BASIC3D_Limb* l = limbs.GetFirst(); l; l = limbs.GetNext())
        if (std::strcmp(l->name, s) == 0) return l;
    return nullptr;
}

BASIC3D_Limb* BASIC3D::GetLimbById(int64_t i) {
    for (BASIC3D_Limb* l = limbs.GetFirst(); l; l = limbs.GetNext())
        if (l->id == i) return l;
    return nullptr;
}

// The inner search walks the mesh's own limbRefs, so it does not disturb the walk over meshes.
BASIC3D_Mesh* BASIC3D::GetMeshFromLimb(const char* s) {
    for (BASIC3D_Mesh* m = meshes.GetFirst(); m; m = meshes.GetNext())
        if (m->GetLimb(s)) return m;
    return nullptr;
}

BASIC3D_Mesh* BASIC3D::MeshWithKey(int key) {
    if (BASIC3D_Mesh* m = GetMeshByKey(key)) return m;
    meshes.Add(key);
    return &meshes.last->data;
}

// The copy comes from malloc and must be released with free, not delete; n + 1 takes in the
// terminating zero.
char* BASIC3D_CopyText(const char* text) {
    const size_t n = std::strlen(text ? text : "");
    char* c = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(c, text ? text : "", n + 1);
    return c;
}

BASIC3D* BASIC3D::Free() {
    for (CMapElement<int, BASIC3D_Mesh>* e = meshes.first; e; e = e->next) {
        BASIC3D_Mesh& m = e->data;
        m.FreeKeys();
        DeleteSceneMesh(m.object);
        // One buffer may serve as both.
        if (m.vertexBuffer2 == m.vertexBuffer) m.vertexBuffer2 = nullptr;
        ReleaseSceneBuffer(m.vertexBuffer);
        ReleaseSceneBuffer(m.vertexBuffer2);
        // This drops only the pointers; the limbs themselves are released with the model's list
        // below.
        m.limbRefs.Free();
        m.clusters.Free();
        DeleteSceneTree(m.tree);
        std::memset(m.nodes, 0, sizeof m.nodes);
        std::free(m.name);
        m.name = nullptr;
    }
    limbs.Free();
    meshes.Free();
    materials.Free();
    // The names are freed while the list can still be walked, as a texture record does not free
    // its own.
    for (CElement<BASIC3D_TEXTURE>* e = textures.first; e; e = e->next) std::free(e->data.name);
    textures.Free();
    return nullptr;
}

// The value is stored as a char, so it must fit in one.
void BASIC3D::SetFlag(int n, int value) {
    if (n >= 0 && n < 8) options[n] = (char)value;
}
