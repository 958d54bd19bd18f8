// `kestomar model`: model files read through the import front end.
#include "platform/cli.h"

#include "animation/bones/tree.h"
#include "core/files.h"
#include "core/messages.h"
#include "core/framestate.h"
#include "image/image.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/exportfile.h"
#include "io/import.h"
#include "mesh/object3d.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Messages of the readers go to stderr, named after the command and the file.
std::string ModelPath, ModelCommand = "info";
void PrintMessage(const char* text) {
    std::fprintf(stderr, "kestomar model %s: '%s': %s\n", ModelCommand.c_str(), ModelPath.c_str(), text);
}

// How a refusal names the file's extension: a name without a dot has none (the extension
// helper then returns the whole path).
std::string ExtensionWords(const char* path, const std::string& ext) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strchr(name, '.') ? "the extension " + ext : std::string("a name without an extension");
}

bool TreeHasKeys(CTree* t) {
    for (int id = 0; id < t->NbNodes(); id++) {
        const CNode* n = t->Node(id);
        if (!n) continue;
        for (int k = 0; k < NODE_KEYS; k++) {
            const CQuaternion& q = n->KeyQuaternion[k];
            const CVector &e = n->KeyEuler[k], &p = n->KeyTranslation[k];
            if (q.w != 1.0f || q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || e.x != 0.0f || e.y != 0.0f ||
                e.z != 0.0f || p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
                return true;
        }
    }
    return false;
}

// Whether the import gave a mesh with an object, the compiled wholes that repeat others left
// out: what info counts and convert needs (a damaged file that info refused converted to an
// empty file with status 0).
bool ImportGaveMesh() {
    if (MD2) return MD2_OBJECT != nullptr;
    for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext())
        if (m->object && !(m->flags & 16)) return true;
    return false;
}

// The first list entry whose mesh has a bone tree with a node, -1 when none.
int SkinnedEntry() {
    for (int i = 0; !MD2 && i < getNumberSub(); i++) {
        const BASIC3D_Mesh* m = ListedMesh(Import, i);
        if (m && m->object && m->tree && m->tree->Root) return i;
    }
    return -1;
}

// The last key slot that some node of the tree holds apart from the rest pose, or the last the
// file's take filled (0 when none).
int LastKey(CTree* t) {
    int last = t->KeySlots > 0 ? std::min(t->KeySlots, NODE_KEYS) - 1 : 0;
    for (int id = 0; id < t->NbNodes(); id++) {
        const CNode* n = t->Node(id);
        for (int k = 1; n && k < NODE_KEYS; k++) {
            const CQuaternion& q = n->KeyQuaternion[k];
            const CVector &e = n->KeyEuler[k], &p = n->KeyTranslation[k];
            if (q.w != 1.0f || q.x != 0.0f || q.y != 0.0f || q.z != 0.0f || e.x != 0.0f || e.y != 0.0f ||
                e.z != 0.0f || p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
                last = std::max(last, k);
        }
    }
    return last;
}

// The readers take a missing file or a folder for a model without a mesh: named here instead.
bool ModelFileOpens(const char* command, const char* path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return true;
    const bool folder = std::filesystem::is_directory(path, ec);
    std::fprintf(stderr, "kestomar model %s: cannot read '%s'%s\n", command, path, folder ? ": it is a folder" : "");
    return false;
}

int ModelInfo(const char* path) {
    const std::string ext = getExt(path);
    if (!ImportExtensionKnown(ext.c_str())) {
        std::fprintf(stderr, "kestomar model info: '%s': no model reader for %s\n", path, ExtensionWords(path, ext).c_str());
        return 1;
    }
    if (!ModelFileOpens("info", path)) return 1;
    ModelPath = path;
    IMPORT_TEXTURES = 0;  // no texture is loaded: the readers write nothing
    void (*shown)(const char*) = POK_INFO;
    POK_INFO = PrintMessage;
    const bool read = PreLoadImport(path);
    POK_INFO = shown;
    if (!read) return 1;

    long long meshes = 0, vertices = 0, faces = 0, bones = 0;
    int materials = 0, animations = 0;
    bool animated = false;
    if (MD2) {
        meshes = 1;
        vertices = MD2_OBJECT->nVertices;
        faces = MD2_OBJECT->nFaces;
        animated = MD2_OBJECT->nKeys > 0;
    } else {
        materials = Import.materials.count;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext()) {
            // A compiled whole repeats other meshes' geometry; its bones and keys still count.
            if (m->object && !(m->flags & 16)) {
                meshes++;
                vertices += m->object->nVertices;
                faces += m->object->nFaces;
            }
            if (m->object) animated = animated || m->object->nKeys > 0;
            if (m->tree && m->tree->Root) {
                int count = 0;
                m->tree->GetNbEntries(m->tree->Root, &count);
                bones += count;
                animated = animated || TreeHasKeys(m->tree);
            }
            animated = animated || m->keys.count > 0 || (m->frameKeys && m->frameKeyCount > 0);
        }
        animations = Import.takeCount;
    }
    // A take counts when something moves: a take without a key (the FBX writer's, of a static
    // scene, and many text files') is no animation, as other readers count.
    if (!animated) animations = 0;
    else if (animations == 0) animations = 1;
    if (!ImportGaveMesh()) {
        std::fprintf(stderr, "kestomar model info: '%s': the file gave no mesh\n", path);
        Import.Free();
        RemoveImportScratch();
        Loaded = false;
        return 1;
    }
    std::printf("meshes %lld\nvertices %lld\nfaces %lld\nmaterials %d\nbones %lld\nanimations %d\n", meshes, vertices,
                faces, materials, bones, animations);
    Import.Free();
    RemoveImportScratch();
    Loaded = false;
    return 0;
}

// The export formats `model convert` writes, by OUT's extension.
const struct {
    const char* ext;
    int format;
} CONVERT_FORMATS[] = {{"3d", 0},    {"asc", 1},  {"3ds", 2},   {"pcb", 3},   {"erl", 4},   {"tri", 5},
                       {"swf", 6},   {"txt", 9},  {"x", 16},    {"xml", 22},  {"mesh", 23}, {"scn", 24},
                       {"stl", 25},  {"agam", 26}, {"gltf", 28}, {"fbx", 29},  {"ply", 32},  {"obj", 34}};

// glTF goes into a folder named after OUT without its extension, beside it: the file written is
// that folder's scene.gltf.
std::string GltfFilePath(const std::string& given) {
    const size_t cut = given.find_last_of("/\\");
    std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
    if (name.find('.') != std::string::npos) name.resize(name.find_last_of('.'));
    return (cut == std::string::npos ? "" : given.substr(0, cut + 1)) + name + "/scene.gltf";
}

int ModelConvert(const char* in, const char* out, bool textures) {
    std::string ext = getExt(out);
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    // "rec": the model merged into one object record, the file the mesh commands read; "zor": the
    // new scene itself, saved as a scene file with the default options.
    const bool record = ext == "rec", sceneFile = ext == "zor";
    int format = -1;
    for (const auto& f : CONVERT_FORMATS)
        if (ext == f.ext) format = f.format;
    if (format < 0 && !record && !sceneFile) {
        std::string known;
        for (const auto& f : CONVERT_FORMATS) known += std::string(known.empty() ? "" : ", ") + f.ext;
        known += ", rec, zor";
        std::fprintf(stderr, "kestomar model convert: '%s': no export format for %s (known: %s)\n", out,
                     ExtensionWords(out, ext).c_str(), known.c_str());
        return 1;
    }
    const std::string inExt = getExt(in);
    if (!ImportExtensionKnown(inExt.c_str())) {
        std::fprintf(stderr, "kestomar model convert: '%s': no model reader for %s\n", in,
                     ExtensionWords(in, inExt).c_str());
        return 1;
    }
    if (!ModelFileOpens("convert", in)) return 1;
    // Textures go into the scene's slots through the render device, as in the editor.
    if (textures) {
        if (!OpenHeadlessWindow(64, 64)) {
            std::fprintf(stderr, "kestomar model convert: no OpenGL context for --textures (EGL surfaceless Mesa)\n");
            return 1;
        }
        Scene.RenderDevice = &Render;
        if (Scene.InitVideoWindowed(64, 64, 1.0f) != 1) {
            std::fprintf(stderr, "kestomar model convert: the render device could not start\n");
            Scene.RenderDevice = nullptr;
            return 1;
        }
    }
    ModelCommand = "convert";
    ModelPath = in;
    void (*shown)(const char*) = POK_INFO;
    POK_INFO = PrintMessage;
    int status = 1;
    IMPORT_TEXTURES = textures;  // the readers extract embedded pictures only for loading
    IMAGE_WRITE_REFUSES_LINKS = true;  // what convert writes never goes through a link
    const bool read = PreLoadImport(in);
    if (read && !ImportGaveMesh())
        std::fprintf(stderr, "kestomar model convert: '%s': the file gave no mesh\n", in);
    else if (read) {
        Scene.Clean();
        Scene.CurrentWorldObject = -1;
        TOGGLE_ADDED = 0;
        IMPORT_TO_ADDED = 0;
        IMPORT_TEXTURES = textures;
        // Formats of one object get the model as one merged object; so do the triangle
        // drawings, which frame it as `sound export` does (the new scene's camera sees nothing).
        const bool drawing = format == 5 || format == 6;
        // FBX, glTF, DirectX and Ogre carry a skin: the model's first mesh with a bone tree goes
        // alone, unmerged, with its bones and keys (the skinless copies went, and the skeleton
        // and animation with them).
        const bool skins = format == 16 || format == 23 || format == 28 || format == 29;
        int skin = skins || sceneFile ? SkinnedEntry() : -1;
        // A scene file keeps every mesh; only a skin compiled from the others (FBX's merged skin,
        // which alone holds the bone tree) stands for them, its bones and keys with it.
        if (sceneFile && skin >= 0) {
            const BASIC3D_Mesh* m = ListedMesh(Import, skin);
            if (!(m && (m->flags & 16))) skin = -1;
        }
        IMPORT_MERGEALL = skin < 0 && (record || drawing || format == 25 || format == 28 || format == 32);
        // Every entry but the compiled wholes, which repeat the others' geometry.
        for (int i = 0; i < getNumberSub(); i++) {
            const BASIC3D_Mesh* m = MD2 ? nullptr : ListedMesh(Import, i);
            selectSub(i, skin >= 0 ? i == skin : !(m && (m->flags & 16)));
        }
        ImportSubClassFile(in);
        Scene.WaitThreads();
        Scene.CurrentWorldObject = Scene.NbWorldObjects > 0 ? 0 : -1;
        // The writers' animation runs over the keys up to the one the bone editor selects: all
        // the keys the skeleton holds.
        if (skin >= 0 && Scene.NbWorldObjects > 0 && Scene.WorldTrees && Scene.WorldTrees[0])
            KEYFRAMER_KEYNUM = LastKey(Scene.WorldTrees[0]);
        TOGGLE_SELECTION = 0;
        std::printf("objects %d\n", Scene.NbWorldObjects);
        if (Scene.NbWorldObjects == 0) {
            // Meshes without faces make no object: nothing is written for them (an empty file was).
            std::fprintf(stderr, "kestomar model convert: '%s': the file gave no mesh with faces\n", in);
            Scene.Clean();
            POK_INFO = shown;
            IMAGE_WRITE_REFUSES_LINKS = false;
            Import.Free();
            RemoveImportScratch();
            Loaded = false;
            Scene.RenderDevice = nullptr;
            return 1;
        }
        ModelPath = out;
        export_file_format = format;
        // The files are written all or none, beside OUT: a file there that this run did not
        // write is never replaced (an earlier run's library or pictures, the user's files),
        // OUT itself (a glTF folder's scene.gltf) excepted.
        std::error_code ec;
        const std::string written = format == 28 ? GltfFilePath(out) : std::string(out);
        const std::filesystem::path folder = std::filesystem::path(out).parent_path();
        const std::filesystem::path gltfFolder = std::filesystem::path(written).parent_path();
        const bool gltfFolderNew = format == 28 && !std::filesystem::exists(std::filesystem::symlink_status(gltfFolder, ec));
        IMAGE_WriteHoldIn(folder.empty() ? "." : folder.c_str(), written.c_str());
        ExportPath p;
        CObject3D* framed = drawing && Scene.NbWorldObjects > 0 ? Scene.WorldObjects[0] : nullptr;
        if (framed) {
            Scene.WorldObjects[0] = nullptr;  // kept out of the scene's clean-up while it is placed
            Scene.NbWorldObjects = 0;
            cli_place_for_triangles(framed, TRI_screen_x, TRI_screen_y);
        }
        if (sceneFile) {
            IMAGE_LogName as("kestomar model convert");
            if (Scene.NbWorldObjects + Scene.NbAddedObjects == 0)
                std::fprintf(stderr, "kestomar model convert: '%s': no mesh to write\n", out);
            else if (Scene.Save(out, false, 0, false, 0)) {
                status = 0;
            } else {
                std::fprintf(stderr, "kestomar model convert: '%s' could not be written\n", out);
            }
        } else if (record) {
            CObject3D* o = Scene.NbWorldObjects > 0 ? Scene.WorldObjects[0] : nullptr;
            if (o && !o->Name[0]) {
                // A merged model is named after its file.
                const char* name = std::strrchr(in, '/');
                std::snprintf(o->Name, sizeof o->Name, "%s", name ? name + 1 : in);
                if (char* dot = std::strrchr(o->Name, '.')) *dot = 0;
            }
            if (!o) std::fprintf(stderr, "kestomar model convert: '%s': no mesh to write\n", out);
            else if (cli_write_record(o, out, "kestomar model convert")) {
                status = 0;
            }
        } else if (doExportFile(out) && MakeExportPath(out, GetExtensionExport(), p)) {
            status = 0;
        } else if (format == 25 && Scene.NbWorldObjects == 0) {
            std::fprintf(stderr, "kestomar model convert: '%s': no mesh to write\n", out);
        }
        if (IMAGE_WriteHoldRefused()) {
            std::fprintf(stderr, "kestomar model convert: '%s': files in the way are kept: nothing was written "
                                 "(move them away or choose another OUT)\n", out);
            status = 1;
        }
        if (!IMAGE_WriteRelease(status == 0)) status = 1;
        if (status == 0) std::printf("wrote %s\n", written.c_str());
        if (status != 0 && gltfFolderNew) {
            // The folders the glTF writer made stay only with its files.
            std::filesystem::remove(gltfFolder / "textures", ec);
            std::filesystem::remove(gltfFolder, ec);
        }
        Scene.Clean();
    }
    POK_INFO = shown;
    IMAGE_WRITE_REFUSES_LINKS = false;
    Import.Free();
    RemoveImportScratch();
    Loaded = false;
    Scene.RenderDevice = nullptr;
    return status;
}

}  // namespace

int cli_model(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return ModelInfo(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "convert") == 0) {
        bool textures = false;
        for (int i = 4; i < argc; i++) {
            if (std::strcmp(argv[i], "--textures") != 0) {
                std::fprintf(stderr, "kestomar model convert: unknown option '%s'\n", argv[i]);
                return 2;
            }
            textures = true;
        }
        return ModelConvert(argv[2], argv[3], textures);
    }
    std::fprintf(stderr, "usage: kestomar model info FILE | kestomar model convert IN OUT [--textures]\n");
    return 2;
}
