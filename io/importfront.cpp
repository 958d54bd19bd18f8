// The import front end's first stage: the list box, the reader chosen by extension, the 3DS copy
// into the model, and the file utilities of the import dialogs.
#include "io/import.h"

#include "core/files.h"
#include "core/messages.h"
#include "core/zerotable.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/importstages.h"
#include "io/read3ds.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns a path into a filled model and a list of what it holds, choosing the reader by the file's
// extension. PreLoadImport clears the list and the reader marks, empties Import, runs the reader
// and then lists the meshes; MD2 and MD3 files go to MD2_OBJECT instead, with one entry per frame
// name. LoadModelFile uses the same ReadMeshTable on a caller's model without touching the list
// itself. The name, flag and mesh tables are parallel and share one index, so an entry has to be
// written to all three before nlistbox grows.
ZeroedArray<char[LISTBOX_ENTRIES][LISTBOX_NAME]> listbox_strings;
unsigned char listbox_values[LISTBOX_ENTRIES];
// The import mesh of each entry added for one (null otherwise): meshes of one name, such as
// the four "Geometry::" meshes of a text FBX file, were all found as the first.
BASIC3D_Mesh* listbox_meshes[LISTBOX_ENTRIES];
int nlistbox = 0;

bool Loaded = false;
ZOR* TemporaryZORImport = nullptr;
int f3DS = 0;
int MD2 = 0;
int XML = 0;
CObject3D* MD2_OBJECT = nullptr;
int ERL_REZ = 0;
char filename_import[1024] = {0};
const char* const SCAN_ENTRY = "Just Scan .OBJ Associated with .PLY";

// ------------------------------------------------------------------------ list box

void initLisBox() {
    // The whole flag table is cleared, not just the counted part, because selectSub accepts an
    // index past the count.
    std::memset(listbox_values, 0, sizeof listbox_values);
    // Names past the count were never written since the last clear.
    for (int i = 0; i < nlistbox; i++) {
        listbox_strings[i][0] = 0;
        listbox_meshes[i] = nullptr;
    }
    nlistbox = 0;
}

int getNumberSub() { return nlistbox; }

void selectSub(int n, int value) {
    if (n >= 0 && n < LISTBOX_ENTRIES) listbox_values[n] = (unsigned char)value;
}

int getNumberSubSelected() {
    int n = 0;
    for (int i = 0; i < nlistbox; i++) n += listbox_values[i] != 0;
    return n;
}

int getIndexSubSelected(int n) {
    // Made for walking the selection: with entries 2 and 5 selected, -1 gives 2, 2 gives 5 and 5
    // gives -1. An n below -1 counts as -1, so the index never goes negative.
    for (int i = (n < -1 ? -1 : n) + 1; i < nlistbox; i++)
        if (listbox_values[i]) return i;
    return -1;
}

const char* getSubStringAt(int n) { return n >= 0 && n < nlistbox ? listbox_strings[n] : ""; }

void listbox_addstring(const char* name) {
    if (nlistbox >= LISTBOX_ENTRIES) return;
    std::snprintf(listbox_strings[nlistbox], LISTBOX_NAME, "%s", name ? name : "");
    listbox_values[nlistbox] = 0;
    listbox_meshes[nlistbox] = nullptr;
    nlistbox++;
}

void listbox_addmesh(BASIC3D_Mesh* mesh) {
    // The full-table test is repeated here because listbox_addstring returns silently when full;
    // nlistbox - 1 would then be the last older entry, and its mesh would be overwritten.
    if (!mesh || nlistbox >= LISTBOX_ENTRIES) return;
    listbox_addstring(mesh->name);
    listbox_meshes[nlistbox - 1] = mesh;
}

BASIC3D_Mesh* ListedMesh(BASIC3D& model, int n) {
    if (n < 0 || n >= nlistbox) return nullptr;
    // The stored pointers belong to Import's meshes, so they are used for that model alone.
    // Entries added by name, such as those of 3DS and ERL files, are found through the mesh name,
    // which therefore has to equal the entry text.
    if (&model == &Import && listbox_meshes[n]) return listbox_meshes[n];
    return model.GetMesh(listbox_strings[n]);
}

// ------------------------------------------------------------------------ messages

void DialogError() { POK_INFO("Error: File invalid."); }
void DialogErrorFormat() { POK_INFO("Error: File is in wrong format."); }

const char* FBXResultText(int result) {
    switch (result) {
    case 1: return "Multiple roots detected.";
    case 2: return "Number of nodes was greater than 128.";
    case 3: return "Number of nodes was greater than 128 and Multiple roots detected.";
    default: return nullptr;
    }
}

// ------------------------------------------------------------------------ file utilities

bool fexistcase(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void UPCASEFEX(char* text) {
    for (char* p = text; *p; p++)
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
}

int isDirCase(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    return S_ISDIR(st.st_mode) ? 1 : 0;
}

bool FindFileIgnoringCase(const char* path, char* found, int size) {
    if (fexistcase(path)) {
        std::snprintf(found, (size_t)size, "%s", path);
        return true;
    }
    const char* slash = std::strrchr(path, '/');
    // "tex/a.png" gives the folder "tex" and "a.png" gives "."; for "/a.png" one character is
    // kept, so that the folder is "/" and not empty.
    const std::string folder = slash ? std::string(path, slash == path ? 1 : (size_t)(slash - path)) : ".";
    const char* name = slash ? slash + 1 : path;
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    bool ok = false;
    while (struct dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name) != 0) continue;
        const std::string candidate = slash ? folder + (slash == path ? "" : "/") + e->d_name : e->d_name;
        // A folder can pass the open test on some systems, so it is ruled out separately and the
        // search goes on.
        if (!fexistcase(candidate.c_str()) || isDirCase(candidate.c_str()) == 1) continue;
        // A match too long for the buffer with its NUL is not cut: found stays untouched and the
        // result is false.
        ok = (int)candidate.size() < size;
        if (ok) std::snprintf(found, (size_t)size, "%s", candidate.c_str());
        break;
    }
    closedir(d);
    return ok;
}

// ------------------------------------------------------------------------ first stage

void DropTemporaryScene() {
    if (!TemporaryZORImport) return;
    TemporaryZORImport->Clean();
    delete TemporaryZORImport;
    TemporaryZORImport = nullptr;
}

namespace {

// The rows of the first stage, in the order they are tested.
const char* const EXTENSIONS[] = {"ERL", "3DS", "MD3", "MD2", "3D",   "X",   "OBJ",  "XYZUV", "ZOR",  "ASC", "GLTF",
                                  "GLB",   "BLEND", "FBX", "PCB", "XML", "DAE", "MESH", "PLY", "SPLAT", "SFM",
                                  "OFF", "STL"};

// What every first stage begins with: no temporary scene, an empty list, no reader's marks.
void StartReading() {
    DropTemporaryScene();
    RemoveImportScratch();  // what an earlier import left
    initLisBox();
    f3DS = MD2 = XML = 0;
}

// Import is emptied before a file is read into it.
void PrepareImport() {
    if (Loaded) {
        Import.Free();
        Loaded = false;
    }
    Import.render = &Render;
}

// A failed read leaves nothing behind for the next one to trip over.
bool Refused() {
    Import.Free();
    Loaded = false;
    return false;
}

void ListMeshes() {
    // GetNext takes no argument, so the list itself holds the position; another walk of the same
    // list inside this loop would disturb it.
    for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext())
        if (m->object) listbox_addmesh(m);
}

// The reader's arrays as textures, materials and one mesh per object with faces (listed for the
// import dialog when `list`).
void Copy3DS(BASIC3D& model, bool list) {
    for (int i = 0; i < nMaterials; i++) {
        // The ids keep the reader's material numbers, gaps included: if only materials 0 and 2
        // have textures, the ids are 0 and 2.
        if (!Materials[i].texture) continue;
        BASIC3D_TEXTURE* t = model.textures.InsertLast();
        t->id = i;
        t->name = BASIC3D_CopyText(Materials[i].texture);
        BASIC3D_MATERIAL* m = model.materials.InsertLast();
        m->id = i;
        m->textureIndex = i;
    }
    for (int i = 0; i < READ3DS_nObjects; i++) {
        // A reference, so that clearing o below empties the reader's own slot before Free3DS runs
        // and the model is left as the object's one holder.
        CObject3D*& o = READ3DS_Objects[i];
        char entry[LISTBOX_NAME];
        std::snprintf(entry, sizeof entry, "Object %d : (%d,%d)", i, o->nVertices, o->nFaces);
        if (list) listbox_addstring(entry);
        // An object without faces has its entry but gets no mesh, so when listing, entry numbers
        // stay equal to object numbers.
        if (o->nFaces < 1) continue;
        BASIC3D_Mesh* m = model.MeshWithKey(i);
        // The name is released with free, so whatever replaces it has to come from the same
        // allocator.
        std::free(m->name);
        m->name = BASIC3D_CopyText(entry);
        m->flags = 1;
        DeleteSceneMesh(m->object);
        m->object = o;  // the model takes the reader's object: no copy is needed
        o = nullptr;
        m->matrices[2].Id();
        // Loaded describes Import, so it stays as it was when LoadModelFile copies into another
        // model.
        if (list) Loaded = true;
    }
    Free3DS();
}

// The readers of the formats with a mesh table, into model: 0 read, 1 an invalid file, 2 a file
// of the wrong format, 3 an extension none of them takes.
int ReadMeshTable(BASIC3D& model, const char* path, const std::string& ext, bool list) {
    // The readers report in different ways: Load for "3D" gives nonzero on success and is negated,
    // while the results kept from the LOAD_ functions are nonzero on failure. Readers whose result
    // is not kept count as having read the file.
    int wrongFormat = 0, invalid = 0;
    if (ext == "3DS") {
        if (!Read3DS(path)) {
            Free3DS();
            return 1;
        }
        Copy3DS(model, list);
        return 0;
    }
    if (ext == "3D") invalid = !model.Load(path);
    else if (ext == "X") X_Load(path, &model);
    else if (ext == "OBJ") OBJ_Load(path, &model);
    else if (ext == "XYZUV") XYZUV_Load(path, &model);
    else if (ext == "ZOR") ZOR_Load(path, &model);
    else if (ext == "ASC") ASC_Load(path, &model);
    else if (ext == "GLTF" || ext == "GLB") GLTF_Load(path, &model);
    else if (ext == "BLEND") BLENDER_Load(path, &model);
    else if (ext == "FBX") {
        // A result with a text is only shown; the file still counts as read.
        if (const char* text = FBXResultText(FBX_Load(path, &model))) POK_INFO(text);
    } else if (ext == "PCB") invalid = LOAD_PCB(path, &model);
    else if (ext == "XML") {
        // The camera reader goes first, and the mesh reader runs only when it returns 0.
        if (!LOAD_XML_CAMERA(path, &model)) wrongFormat = LOAD_XML(path, &model);
        XML = 1;
    } else if (ext == "DAE") {
        wrongFormat = LOAD_DAE(path, &model);
        XML = 1;
    } else if (ext == "MESH") {
        invalid = LOAD_OGRE(path, &model);
        XML = 2;
    } else if (ext == "PLY") invalid = LOAD_PLY(path, &model);
    else if (ext == "OFF") invalid = LOAD_OFF(path, &model);
    else if (ext == "STL") invalid = LOAD_STL(path, &model);
    else if (ext == "SPLAT") invalid = LOAD_SPLAT(path, &model);
    else if (ext == "SFM") invalid = LOAD_SFM(path, &model);
    else return 3;
    return wrongFormat ? 2 : invalid ? 1 : 0;
}

// MD2 and MD3: one entry per frame name of the model's key-name block.
bool ReadFrames(CObject3D* (*load)(const char*, float), const char* path) {
    MD2 = 1;
    DeleteSceneMesh(MD2_OBJECT);
    MD2_OBJECT = load(path, 0.05f);
    if (!MD2_OBJECT) {
        DialogError();
        return false;
    }
    const char* names = MD2_OBJECT->KeyNames;
    const int length = anim_stringlen(MD2_OBJECT);
    // The names lie end to end, each closed by a NUL: in a 10-byte block "run1", "run2" they start
    // at 0 and 5, and at = 10 ends the loop. The key count and the block length both bound the
    // walk, and a null block lists nothing.
    for (int k = 0, at = 0; names && k < MD2_OBJECT->nKeys && at < length; k++) {
        listbox_addstring(names + at);
        at += (int)std::strlen(names + at) + 1;
    }
    return true;
}

}  // namespace

bool LoadModelFile(BASIC3D& model, const char* path) {
    model.Free();
    model.render = &Render;
    std::string ext = getExt(path);
    if (ext == "MD2" || ext == "MD3" || ext == "ERL" || ReadMeshTable(model, path, ext, false) != 0) {
        model.Free();
        return false;
    }
    return true;
}

bool ImportExtensionKnown(const char* ext) {
    // This table only answers whether an extension is known; the reader is chosen by the
    // comparisons in PreLoadImport and ReadMeshTable, so a new format needs a row here and a
    // branch there.
    for (const char* e : EXTENSIONS)
        if (std::strcmp(e, ext) == 0) return true;
    return false;
}

bool PreLoadImport(const char* path) {
    // Runs before PrepareImport so that the list's mesh pointers are cleared before Import frees
    // the meshes they point to.
    StartReading();
    const std::string ext = getExt(path);

    if (ext == "ERL") {
        f3DS = 2;
        PrepareImport();
        CObject3D* o = LOAD_ERL(path);
        if (!o) {
            DialogError();
            return Refused();
        }
        char entry[LISTBOX_NAME];
        std::snprintf(entry, sizeof entry, "Object ERL(resolution:%d)", ERL_REZ);
        listbox_addstring(entry);
        // The volume becomes a single mesh at key 0, named exactly like its entry so that
        // ListedMesh can find it by name.
        BASIC3D_Mesh* m = Import.MeshWithKey(0);
        std::free(m->name);
        m->name = BASIC3D_CopyText(entry);
        m->flags = 1;
        m->matrices[2].Id();
        DeleteSceneMesh(m->object);
        m->object = o;
        Loaded = true;
        return true;
    }
    if (ext == "3DS") {
        f3DS = 1;
        PrepareImport();
        // Copy3DS has already listed the objects, so this branch returns without ListMeshes, which
        // would list them twice.
        if (ReadMeshTable(Import, path, ext, true) != 0) {
            DialogError();
            return Refused();
        }
        return true;
    }
    if (ext == "MD3") return ReadFrames(MD3_Load, path);
    if (ext == "MD2") return ReadFrames(MD2_Load, path);

    MD2 = 0;
    PrepareImport();
    const int read = ReadMeshTable(Import, path, ext, true);
    const int wrongFormat = read == 2, invalid = read == 1;
    if (wrongFormat) {
        DialogErrorFormat();
        return Refused();
    }
    if (invalid) {
        DialogError();
        return Refused();
    }
    Loaded = true;
    ListMeshes();
    return true;
}

bool PreLoadImportVO(const char* path) {
    StartReading();
    // Import is emptied here whatever Loaded says, unlike in PrepareImport.
    Import.Free();
    Import.render = &Render;
    if (std::string(getExt(path)) == "ZOR") ZOR_LoadVO(path, &Import);
    Loaded = true;
    ListMeshes();
    return true;
}
