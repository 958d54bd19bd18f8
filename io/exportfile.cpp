// The export front end: format table, path, export model, dispatch.
#include "io/exportfile.h"

#include "animation/bones/tree.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "io/basic3d.h"
#include "io/ogre.h"
#include "io/textexport.h"
#include "mesh/object3d.h"
#include "softrender/raytrace.h"
#include "scene/zor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Exports the current scene in the format numbered by export_file_format, which indexes FORMATS
// and selects the cases of the switches here. doExportFile forms the path, refuses non-finite
// coordinates, then either calls a writer that takes no export model or has BuildExport fill the
// shared Export with altered copies for the writer to save. Image formats release that model first
// and go through ProcessRendering. Trees in Export are borrowed from the scene, so a built model
// must be let go with ReleaseExport, not with a bare Export.Free.
int export_file_format = 0;
// Nonzero switches off FlipV for all formats.
int EXPORT_DO_NOT_MACHIN = 0;
// Nonzero adds a texture and a material per used scene slot to formats 0 and 3, and lets format 0
// flip v.
int EXPORT_TEXTURES_NAMES = 0;
// Raised by format 15, whose export returns true with nothing written yet.
int PROCESS_RENDERING = 0;
// Rays per axis for DUMP_ERL, which accepts 2 to 512; 96 makes 96 * 96 = 9216 rays.
int RESOLUTION_ERL = 96;
// TRI_screen_x, TRI_screen_y and processing_world_illumination are defined with the raytracer
// (softrender/raytrace.cpp), which reads them.
bool (*EXPORT_TRI)(const char*, int, int) = nullptr;
// May stay null: format 6 then reports that it is not implemented and fails, as format 5 does
// without EXPORT_TRI.
bool (*EXPORT_SWF)(const char*, int, int) = nullptr;
void (*EXPORT_WINDOW_TITLE)(const char*) = nullptr;

namespace {

// A null extension marks a number that cannot be exported; a null title alone, as in entry 34,
// does not.
struct Format {
    const char* extension;
    const char* title;
};

// The position in the table is the format number, so an entry moved or removed would shift every
// later format away from its case in the switches. Unused numbers keep a null row for that reason.
const Format FORMATS[EXPORT_FORMATS] = {
    {"3d", ".3D Export"},
    {"asc", ".ASC Export"},
    {"3ds", ".3DS Export"},
    {"pcb", ".PCB Export"},
    {"erl", ".ERL Export"},
    {"tri", ".TRI Export"},
    {"swf", ".SWF Export"},
    {"tree", ".TREE Export"},
    {nullptr, nullptr},
    {"txt", ".TXT Export"},
    {"png", "Colors Export"},
    {"png", "ZBuffer Export"},
    {"png", "Normals Export"},
    {"png", "Mapping Export"},
    {"png", "Render Export"},
    {"movie", ".MOVIE Export"},
    {"x", ".X Export"},
    {"movie", ".MOVIE Export"},
    {"anim", ".ANIM Export"},
    {nullptr, nullptr},
    {"png", "Color Stereo Export"},
    {"png", "Color Stereo Export"},
    {"xml", ".XML Export"},
    {"mesh", ".MESH Export"},
    {"scn", ".SCN Export"},
    {"stl", ".STL Export"},
    {"agam", ".AGAM Export"},
    {"obj", ".OBJ Export"},
    {"gltf", ".GLTF Export"},
    {"fbx", ".FBX Export"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"ply", ".PLY Export"},
    {"ply", ".PLY Point Cloud Export"},
    {"obj", nullptr},
};

// A copy of the scene object with its rotation baked into the vertices.
CObject3D* BakedCopy(CObject3D* source) {
    CObject3D* o = source->Duplicate2();
    CMatrix M;
    M.Id();
    M.RotationDegre(source->Rot);
    o->Apply(M, M);
    // The vertices now hold the turn; a rotation left here would be applied a second time by
    // anything that uses Rot.
    o->Rot.Init(0, 0, 0);
    return o;
}

void ClearFaceMarks(CObject3D* o) {
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        o->Faces[i].ref = 0;
    }
}

void FlipV(CObject3D* o) {
    // The flip undoes itself when run twice (0.25 becomes 0.75, then 0.25 again), so each copy
    // must pass here at most once.
    if (EXPORT_DO_NOT_MACHIN) return;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.y = 1.0f - o->Vertices[i].Map.y;
}

// The y-down scene in the axes of formats 0, 16 and 23: a half turn about x (positions, normals
// and the placement turn together, so the winding stays right). DirectX and Ogre files keep the
// scene's texture rows, top first: only the chunk file may turn v (the others showed textures
// upside-down in every other reader).
void HalfTurn(BASIC3D_Mesh& m, CObject3D* o, const CVector& at, bool flipV) {
    m.position.Init(at.x, -at.y, -at.z);
    o->Coo = m.position;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok.Init(v.Stok.x, -v.Stok.y, -v.Stok.z);
        v.Norm.Init(v.Norm.x, -v.Norm.y, -v.Norm.z);
    }
    // Face normals are stored apart from the vertex normals and would point the wrong way if only
    // the vertices turned.
    for (int i = 0; i < o->nFaces; i++) {
        CVector& n = o->Faces[i].Norm;
        n.Init(n.x, -n.y, -n.z);
    }
    if (flipV) FlipV(o);
    ClearFaceMarks(o);
}

// The chunk file turns v when it carries the materials whose set-up turns it back on reading;
// without them (nothing else turns it), a model read back had its texture upside-down.
bool ChunkFlipsV(int format) { return format == 0 && EXPORT_TEXTURES_NAMES; }

// Fills m with a baked copy of the source. The rotations are identity because the copy's vertices
// already hold the turn, while the place stays outside them in m.position. The old name is freed
// before it is replaced.
void PlainMesh(BASIC3D_Mesh& m, int key, const char* name, CObject3D* source) {
    (void)key;
    m.flags = 1;
    std::free(m.name);
    m.name = BASIC3D_CopyText(name);
    m.object = BakedCopy(source);
    m.rotation.Id();
    m.pivotRotation.Id();
    m.scale.Init(1, 1, 1);
    m.pivotScale.Init(1, 1, 1);
    m.pivot.Init(0, 0, 0);
    m.position = source->Coo;
}

// Rebuilds Export from the scene. World object i gets key i and added object j gets key
// NbWorldObjects + j, so the two kinds cannot collide; null slots are skipped and leave gaps in
// the keys. Axes, winding and v are changed on the copies only, never on the scene's objects.
void BuildExport(int format) {
    Export.Free();
    ZOR& z = Scene;
    char name[64];
    bool skinKept = false;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* source = z.WorldObjects[i];
        if (!source) continue;
        BASIC3D_Mesh& m = *Export.MeshWithKey(i);
        std::snprintf(name, sizeof name, "OBJECT %d", i);
        PlainMesh(m, i, format == 0 ? source->Name : name, source);
        m.tree = z.WorldTrees ? z.WorldTrees[i] : nullptr;  // shared with the scene
        CObject3D* o = m.object;
        if ((format == 16 || format == 23) && m.tree && m.tree->Root && !skinKept) {
            // The first skin stays in its own axes, the ones its joints and keys are in: its
            // writer adds the place to them all. Faces go wound as each writer takes the plain
            // ones.
            skinKept = true;
            // PlainMesh has already made a copy with the rotation baked in. It is replaced by an
            // unbaked duplicate, and both m.object and o must move to the new one, since the lines
            // below work through o.
            DeleteSceneMesh(o);
            m.object = o = source->Duplicate2();
            ClearFaceMarks(o);
            // The equality picks opposite kinds for the two formats: format 16 reverses objects of
            // Status 0, format 23 those of any other Status.
            if ((format == 16) == (source->Status == 0)) o->InverseOrientation();
        } else if (format == 0 || format == 16 || format == 23) {
            HalfTurn(m, o, source->Coo, ChunkFlipsV(format));
            if (format == 16 && source->Status == 0 && !m.tree) o->InverseOrientation();
            // The chunk and Ogre writers take the faces wound as kind 0 (kind 2 came out inside
            // out).
            if (format != 16 && source->Status != 0 && !m.tree) o->InverseOrientation();
        } else if (format == 3) {
            std::snprintf(o->Name, sizeof o->Name, "WORLD%d", i);
            FlipV(o);
            // No tree test here: format 3 reverses skinned objects too, unlike the plain branches
            // around it.
            if (source->Status != 0) o->InverseOrientation();
        } else {
            ClearFaceMarks(o);
            if (source->Status != 0 && !m.tree) o->InverseOrientation();
        }
    }
    for (int j = 0; j < z.NbAddedObjects; j++) {
        CObject3D* source = z.AddedObjects[j];
        if (!source) continue;
        BASIC3D_Mesh& m = *Export.MeshWithKey(z.NbWorldObjects + j);
        std::snprintf(name, sizeof name, "WOA %d", j);
        PlainMesh(m, z.NbWorldObjects + j, name, source);
        m.tree = nullptr;
        CObject3D* o = m.object;
        if (format == 0 || format == 23) {
            HalfTurn(m, o, source->Coo, ChunkFlipsV(format));
        } else if (format == 3) {
            std::snprintf(o->Name, sizeof o->Name, "ADDED%d", j);
            FlipV(o);
        } else {
            ClearFaceMarks(o);
        }
    }
    if ((format == 0 || format == 3) && EXPORT_TEXTURES_NAMES)
        for (int q = 0; q < SCENE_TEXTURES; q++) {
            if (!z.Textures[q].used) continue;
            BASIC3D_TEXTURE* t = Export.textures.InsertLast();
            t->id = q;
            t->alpha = false;
            BASIC3D_MATERIAL* mat = Export.materials.InsertLast();
            mat->id = q;
            mat->textureIndex = q;
            mat->textureIndex2 = -1;
            mat->textureIndex3 = -1;
            for (int k = 0; k < 3; k++) mat->ambient[k] = mat->diffuse[k] = mat->specular[k] = 1.0f;
        }
}

// The bone trees stay with the scene; everything else of the export model goes.
void ReleaseExport() {
    // Every way out of doExportFile after BuildExport passes here, so the Export.Free that opens
    // the next build meets no tree still borrowed from the scene.
    for (CMapElement<int, BASIC3D_Mesh>* e = Export.meshes.first; e; e = e->next) e->data.tree = nullptr;
    Export.Free();
}

// The first object of the scene with a position or mapping coordinate that is not a finite
// number, said in words; true when every object's numbers are finite. Writers printed "inf" and
// "nan" into text files no reader accepts.
bool FiniteScene() {
    ZOR& z = Scene;
    // World objects first, then added ones; a null list or a null object is skipped. The search
    // stops at the first bad vertex, so one message is shown however many there are.
    for (int pass = 0; pass < 2; pass++) {
        CObject3D** objects = pass == 0 ? z.WorldObjects : z.AddedObjects;
        const int n = pass == 0 ? z.NbWorldObjects : z.NbAddedObjects;
        for (int i = 0; objects && i < n; i++) {
            const CObject3D* o = objects[i];
            for (int k = 0; o && k < o->nVertices; k++) {
                const CVertex& v = o->Vertices[k];
                if (std::isfinite(v.Stok.x) && std::isfinite(v.Stok.y) && std::isfinite(v.Stok.z) && std::isfinite(v.Map.x) &&
                    std::isfinite(v.Map.y))
                    continue;
                char text[256];
                std::snprintf(text, sizeof text,
                              "Vertex %d of %s object %d%s%.64s%s has a coordinate that is not a finite number: nothing "
                              "was written.",
                              k, pass == 0 ? "world" : "added", i, o->Name[0] ? " (" : "", o->Name, o->Name[0] ? ")" : "");
                POK_INFO(text);
                return false;
            }
        }
    }
    return true;
}

bool NoCurrentObject() {
    POK_INFO("There is no current object to export.");
    return false;
}

}  // namespace

// Null for a number outside the table and for its empty rows alike; doExportFile refuses the
// export on either.
const char* GetExtensionExport() {
    if (export_file_format < 0 || export_file_format >= EXPORT_FORMATS) return nullptr;
    return FORMATS[export_file_format].extension;
}

const char* GetTitleExport(int format) {
    if (format < 0 || format >= EXPORT_FORMATS) return nullptr;
    return FORMATS[format].title;
}

// The first row wins where formats share an extension: "PNG" gives 10, "ply" 32 and "obj" 27.
// Formats such as 33 and 34 are therefore reached by number only. An unknown or null extension
// gives -1.
int ExportFormatOfExtension(const char* ext) {
    if (!ext) return -1;
    for (int i = 0; i < EXPORT_FORMATS; i++)
        if (FORMATS[i].extension && strcasecmp(FORMATS[i].extension, ext) == 0) return i;
    return -1;
}

// Splits the destination into full path, folder and file name, adding the extension when the given
// one differs. For "out/model" and "obj" the results are "out/model.obj", "out" and "model.obj".
bool MakeExportPath(const char* given, const char* ext, ExportPath& out) {
    std::string upper = ext;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    std::string path = given;
    if (upper != getExt(given)) path += std::string(".") + ext;
    // Both kinds of slash separate folders, and the last one of either kind decides.
    size_t cut = path.find_last_of("/\\");
    if (cut == 0) cut = std::string::npos;  // a separator at the start does not count
    std::string folder, name;
    if (cut == std::string::npos || std::strlen(given) <= 1) {
        // No folder given: the files written beside the main one go in the current folder.
        folder = std::string(current_path) + "/.";
        name = cut == std::string::npos ? path : path.substr(cut + 1);
    } else {
        folder = path.substr(0, cut);
        name = path.substr(cut + 1);
    }
    // Refused rather than shortened: snprintf would cut the text silently and the export would
    // land under another name.
    if (path.size() >= sizeof out.path || folder.size() >= sizeof out.folder) return false;
    std::snprintf(out.path, sizeof out.path, "%s", path.c_str());
    std::snprintf(out.folder, sizeof out.folder, "%s", folder.c_str());
    std::snprintf(out.name, sizeof out.name, "%s", name.c_str());
    return true;
}

// Runs body on a temporary file opened for binary writing and reports a failure to the user. The
// body returns whether all its bytes were written and must leave the file open, because flushing
// and closing happen here.
bool ExportSave(const char* path, const char* what, const std::function<bool(FILE*)>& body) {
    const bool ok = IMAGE_WriteFileAtomic(path, what, [&](const char* tmp) {
        FILE* f = std::fopen(tmp, "wb");
        if (!f) return false;
        bool written = body(f);
        // Buffered writes can appear to succeed on a full disk; the flush brings such an error out
        // while it can still fail the save.
        written = written && std::fflush(f) == 0 && !std::ferror(f);
        // Kept before fclose, which may change errno.
        const int err = errno;
        const bool closed = std::fclose(f) == 0;
        // Puts back the cause of the failed write, or a general input/output error when none was
        // recorded, so that a failure never leaves errno at zero.
        if (!written) errno = err ? err : EIO;
        return written && closed;
    });
    if (!ok) {
        char text[1400];
        std::snprintf(text, sizeof text, "Could not write %s: %s.", path, IMAGE_LastReport().text);
        POK_INFO(text);
    }
    return ok;
}

bool NotBuiltWriter(const char* name) {
    POK_INFO(("Not implemented: " + std::string(name) + ".").c_str());
    return false;
}

// Chooses the renderer from the global export_file_format, not from the path, so that number must
// still be the one the export began with. A format without a renderer returns false before
// anything is set.
bool ProcessRendering(const char* path) {
    bool (*render)(const char*) = nullptr;
    switch (export_file_format) {
    case 14: render = function_raytracing_rendering_color_single; break;
    case 13: render = function_raytracing_rendering_mapping; break;
    case 12: render = function_raytracing_rendering_normals; break;
    case 20: render = function_raytracing_rendering2_3d; break;
    case 21: render = function_raytracing_rendering2_3d_blue; break;
    case 10: render = function_raytracing_rendering; break;
    case 11: render = function_raytracing_rendering_zbuffer; break;
    default: return false;
    }
    // Held only while the renderer runs, and put back to 0 whether it succeeds or not; an early
    // return between these lines would leave it set for later renders.
    processing_world_illumination = 666;
    const bool ok = render(path);
    processing_world_illumination = 0;
    return ok;
}

bool doExportFile(const char* given) {
    const int format = export_file_format;
    const char* ext = GetExtensionExport();
    if (!ext) {
        char text[96];
        std::snprintf(text, sizeof text, "Export format %d does not exist: nothing was written.", format);
        POK_INFO(text);
        return false;
    }
    ExportPath p;
    if (!given || !MakeExportPath(given, ext, p)) {
        POK_INFO("The export path is too long: nothing was written.");
        return false;
    }
    if (EXPORT_WINDOW_TITLE) EXPORT_WINDOW_TITLE(p.path);
    // Comes before any writer or BuildExport, so a refused scene leaves no file behind and the
    // export model untouched.
    if (!FiniteScene()) return false;

    ZOR& z = Scene;
    const int current = z.CurrentWorldObject;
    const bool added = TOGGLE_ADDED != 0;
    CObject3D* object = nullptr;
    // The index is checked against the list that TOGGLE_ADDED selects. The object may still be
    // null, through a bad index or an empty slot, which matters only to formats 28, 32 and 33.
    if (current >= 0 && current < (added ? z.NbAddedObjects : z.NbWorldObjects))
        object = added ? z.AddedObjects[current] : z.WorldObjects[current];
    // These formats return at once and never touch Export; the remaining ones leave the switch and
    // have the model built.
    switch (format) {
    case 9: return ExportTXT(p);
    case 25: return ExportSTL(p);
    case 26: return ExportAGAM(p);
    case 27: return ExportOBJ(p, false);
    case 34: return ExportOBJ(p, true);
    case 28:
        if (!object) return NoCurrentObject();
        // Trees run parallel to the world objects, so an added object has none to pass.
        return SaveGLTF(p.path, object, added ? nullptr : z.WorldTrees[current]);
    case 29: return ExportFBX(p.path, &z);
    case 32:
        if (!object) return NoCurrentObject();
        return ExportPLY(p.path, object, added ? -1 : 1);
    case 33:
        if (!object) return NoCurrentObject();
        return ExportPLY(p.path, object, 0);
    default: break;
    }

    BuildExport(format);
    bool done = true;
    switch (format) {
    case 10: case 11: case 12: case 13: case 14: case 20: case 21:
        // Released ahead of the render, which is given the path alone and so does not need the
        // model.
        ReleaseExport();
        return ProcessRendering(p.path);
    case 15:
        PROCESS_RENDERING = 1;
        ReleaseExport();
        return true;
    case 0: done = Export.Save(p.path, 0); break;
    case 2: done = Export.Save3DS(p.path); break;
    case 3: done = SAVE_PCB(p.path, &Export); break;
    case 22: done = SAVE_XML(p.path, &Export); break;
    case 23: done = SAVE_OGRE(p.path, &Export); break;
    case 1: done = Export.SaveASC(p.path); break;
    case 24: done = ExportSCN(p); break;
    case 16: done = Export.SaveX(p.path); break;
    case 4: done = DUMP_ERL(p.path, RESOLUTION_ERL); break;
    case 5: done = EXPORT_TRI ? EXPORT_TRI(p.path, TRI_screen_x, TRI_screen_y) : NotBuiltWriter("ANIM_ExportPretADrawing"); break;
    case 6:
        done = EXPORT_SWF ? EXPORT_SWF(p.path, TRI_screen_x, TRI_screen_y) : NotBuiltWriter("ANIM_ExportPretADrawingSWF");
        break;
    default: break;  // 7, 17, 18: the model is built and released, nothing is written
    }
    ReleaseExport();
    return done;
}

// The tree's own step is taken only when positive and finite. A null tree, zero, a negative value,
// NaN or infinity all give the caller's value instead.
double KeyStepSeconds(const CTree* tree, double own) {
    return tree && tree->KeySeconds > 0 && std::isfinite(tree->KeySeconds) ? tree->KeySeconds : own;
}

// Lists the bones parent first, depth first, and maps each id to its place in that list. A root 0
// with sons 3 and 1 gives nodes 0, 3, 1 and position {0, 2, -1, 1}, where -1 marks an id that was
// not reached. A null tree leaves both empty.
SkinBoneOrder::SkinBoneOrder(const CTree* tree) {
    if (!tree) return;
    std::vector<const CNode*> todo{tree->Root};
    std::vector<char> seen(TREE_VISITED, 0);
    while (!todo.empty()) {
        const CNode* n = todo.back();
        todo.pop_back();
        // The seen marks end the walk on a tree with a loop or a shared son. A node refused here
        // takes its sons with it, unless they are reached another way.
        if (!n || n->Id < 0 || n->Id >= TREE_VISITED || seen[(size_t)n->Id]) continue;
        seen[(size_t)n->Id] = 1;
        // Grows only as far as the largest id met, so an id past the end is as absent as one
        // marked -1.
        if ((int)position.size() <= n->Id) position.resize((size_t)n->Id + 1, -1);
        position[(size_t)n->Id] = (int)nodes.size();
        nodes.push_back(n);
        // Pushed last to first, because the stack hands back the latest entry: the first son and
        // everything below it come out before the second.
        for (int c = n->NbSons; c-- > 0;) todo.push_back(n->Sons[c]);
    }
}
