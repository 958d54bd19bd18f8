// The export front end: the table of the 35 numbered export formats, the path handling, the
// export model `Export` built from the scene's world and added objects, and the dispatch to the
// writer of each format (the model writers of io/, the text exports of io/textexport.cpp, the
// raytraced images of softrender/, the animation exports of media/ through EXPORT_TRI and
// EXPORT_SWF).
//
// Every writer saves through a temporary file beside the target and a rename (ExportSave): a
// failed export keeps the old file and says why in the message window.
//
// State is global and unlocked: one export runs at a time, on the thread that calls it.
#pragma once

#include <cstdio>
#include <functional>
#include <vector>

class BASIC3D;
class CObject3D;
class CTree;
class ZOR;

constexpr int EXPORT_FORMATS = 35;
constexpr double FBX_TIME_UNITS = 46186158000.0;  // FBX time units in a second

// Seconds from one key to the next in a written animation: the tree's own step, that of the file
// it was read from, when known; else the writer's own.
double KeyStepSeconds(const CTree* tree, double own);

class CNode;

// A skin's bones in depth-first order from the root (a bone's number in the DirectX and Ogre
// files), and each vertex bone id's place in that order; none for no tree.
struct SkinBoneOrder {
    std::vector<const CNode*> nodes;
    std::vector<int> position;  // node id -> place, -1 for ids no bone of the tree has
    explicit SkinBoneOrder(const CTree* tree);
    int Of(unsigned short id) const { return id < position.size() ? position[id] : -1; }
};

extern int export_file_format;     // the current format, 0 to 34
extern int EXPORT_DO_NOT_MACHIN;   // 0: formats 0, 3, 16 and 23 write v as 1 - v
extern int EXPORT_TEXTURES_NAMES;  // formats 0 and 3 also carry the scene's texture slots
extern int PROCESS_RENDERING;      // 1: the frame programme renders the movie export
extern int RESOLUTION_ERL;         // grid resolution of the ERL export
extern int TRI_screen_x, TRI_screen_y;
extern int processing_world_illumination;  // 666 while a raytraced export runs

// The animation exports, set by the media library: write the file, true on success. Null: the
// export answers "Not implemented: NAME." and writes nothing.
extern bool (*EXPORT_TRI)(const char* path, int width, int height);
extern bool (*EXPORT_SWF)(const char* path, int width, int height);
// The editor's main window title; null (the command line, tests): no title.
extern void (*EXPORT_WINDOW_TITLE)(const char* text);

// The extension of export_file_format ("3ds"...), null for the formats without one and outside
// 0 to 34.
const char* GetExtensionExport();
// The title the export dialog shows for the format, null when it has none.
const char* GetTitleExport(int format);
// The format whose extension the text names (case ignored); the first of equal ones ("obj" is
// 27, "ply" 32, "png" 10, "movie" 15). -1 when none.
int ExportFormatOfExtension(const char* ext);

// Exports the scene, or its current object, in export_file_format. True when the format's files
// were written; false after a message (or with nothing to export, as for STL in added mode).
bool doExportFile(const char* path);
// Raytraced output of the current format (10 to 14, 20, 21).
bool ProcessRendering(const char* path);

// The path doExportFile writes: the format's extension appended when the path does not end in it
// (compared upper-cased), made relative to current_path when it holds no separator; folder and
// file name split off. Exposed for the writers of several files and for tests.
struct ExportPath {
    char path[1024];
    char folder[1024];
    char name[1024];
};
bool MakeExportPath(const char* given, const char* ext, ExportPath& out);

// Writes a file through a temporary file and a rename: body fills the FILE it is given (opened
// "wb"); the file replaces path only when body returns true and every write, the flush and the
// sync succeeded. On failure the old file is kept and "Could not write PATH: REASON." is shown.
bool ExportSave(const char* path, const char* what, const std::function<bool(FILE*)>& body);
// "Not implemented: NAME." for a writer not built yet; always false.
bool NotBuiltWriter(const char* name);

// The limits of a 3DS file over the objects it would hold (io/modelwriters.cpp): at most 999,999
// objects, each of at most 65,535 vertices and faces. False, with the message, past them.
bool Fits3DS(const std::vector<CObject3D*>& objects);
// The PCB writer (io/pcb.cpp): one topology and one mesh per mesh with an object, in map order.
bool SAVE_PCB(const char* path, BASIC3D* model);
// The ERL writer (io/erl.cpp): the scene as R x R vertical rays; R from 2 to 512, and an empty
// scene, are refused with a message.
bool DUMP_ERL(const char* path, int resolution);
// The XML mesh writer (io/xmlmesh.cpp): every mesh as "object<n>" with its skeleton XML file
// beside the file when it has a tree; false when a file could not be saved.
bool SAVE_XML(const char* path, BASIC3D* model);
// The scene as binary FBX 7400 (io/fbxexport.cpp): every world and added object, the texture
// slots its faces use (written beside the file as texture_BASE_N.png when writeTextures is set,
// and embedded), and for a scene of one world object with a bone tree its skeleton, skin and a
// take of its keys 0 to KEYFRAMER_KEYNUM (at most 1,023). False, with the message of ExportSave,
// when the file cannot be written (the old one is kept).
bool ExportFBX(const char* path, ZOR* scene, bool writeTextures);
bool ExportFBX(const char* path, ZOR* scene);
extern float EXPORT_FBX_SCALING;  // factor on skeleton and skinned positions
// The glTF writer (io/writegltf.cpp): for an export path D/NAME.gltf, the folder D/NAME with
// scene.gltf, scene.bin and textures/diffuseK.png, one mesh per texture number of the object's
// faces; with a bone tree (world objects) also the bones, a skin, joints and weights, and an
// animation of keys 0 to KEYFRAMER_KEYNUM when there are keys. False, with a message, for texture
// numbers outside 0 to 447, trees over 1,024 nodes, a folder that cannot be made, or files that
// cannot be written (ExportSave keeps the old ones).
bool SaveGLTF(const char* path, CObject3D* object, CTree* tree);
// The PLY writer (io/writeply.cpp), binary little-endian: Status-88 objects as Gaussian splats
// (17 floats a vertex); with mode 1 (world object) or -1 (added object) and faces, the textured
// mesh layout that LOAD_PLY reads back (y and z negated, winding reversed unless a world object of
// a non-zero Status); otherwise (mode 0 or no faces) coloured points, channels clamped to 0..255.
// False, with ExportSave's message, when the file cannot be written (the old one is kept).
bool ExportPLY(const char* path, CObject3D* object, int mode);
