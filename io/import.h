// The import front end: a model file is read by its extension into the import model `Import`
// (MD2 and MD3 models into MD2_OBJECT), its meshes are listed in the import list box, the user's
// dialog selects entries and the second stage brings them into the scene (ImportSubClassFile) or
// into the current object bank (ImportBankSubClassFile).
//
// State is global and unlocked: the dialogs are modal, so one import runs at a time, on the
// thread that calls it. Messages go to the information dialog (POK_INFO).
#pragma once

#include "core/zerotable.h"

class CObject3D;
class BASIC3D;
class BASIC3D_Mesh;
class ZOR;

// ------------------------------------------------------------------------ the list box
constexpr int LISTBOX_ENTRIES = 65536;
constexpr int LISTBOX_NAME = 64;  // bytes of an entry name, NUL included
// Entry names in the order they were added (a longer name is cut to 63 characters), one
// selection flag each, and their count. The engine writes names, the dialogs write flags.
extern ZeroedArray<char[LISTBOX_ENTRIES][LISTBOX_NAME]> listbox_strings;
extern unsigned char listbox_values[LISTBOX_ENTRIES];
extern int nlistbox;

void initLisBox();
int getNumberSub();
void selectSub(int n, int value);  // n outside the table is ignored
int getNumberSubSelected();
// The first selected entry after entry n (-1: the first selected), or -1 when none.
int getIndexSubSelected(int n);
// Entry n's name; empty for n outside the entries.
const char* getSubStringAt(int n);
// Appends an entry (flag 0); past 65,536 entries nothing is added.
void listbox_addstring(const char* name);
// Appends an entry for a mesh of the import model, named after it: the entry stands for that
// mesh, whatever other meshes share its name.
void listbox_addmesh(BASIC3D_Mesh* mesh);
// The mesh of model that entry n stands for: the one it was added for, else the first of its
// name (entries added by name, other models); null when none.
BASIC3D_Mesh* ListedMesh(BASIC3D& model, int n);

// ------------------------------------------------------------------------ import state
extern bool Loaded;                 // Import holds a read model
extern ZOR* TemporaryZORImport;     // scene left by the scene-file readers for their textures
extern int f3DS;                    // 0 ordinary reader, 1 a 3DS file, 2 an ERL file
extern int MD2;                     // 1: the last file was an MD2 or MD3 model
extern int XML;                     // 1 mesh XML or Collada, 2 Ogre binary mesh, else 0
extern CObject3D* MD2_OBJECT;       // the last MD2 or MD3 model, its frames as morph keys
extern int ERL_REZ;                 // resolution of the last ERL volume read
extern char filename_import[1024];  // written by the dialogs before the first stage

// The entry the PLY reader adds for the OBJ file that goes with a scan.
extern const char* const SCAN_ENTRY;

// ------------------------------------------------------------------------ import options
// Toggled by the import dialog's check boxes; they keep their values between imports.
extern int IMPORT_TO_ADDED;         // meshes become added objects
extern int IMPORT_TEXTURES;         // textures are loaded into scene slots (on at start)
extern int IMPORT_MERGEALL;         // the selected meshes become one object
extern int PRESERVE_TEXTURE_INDEX;  // without textures, faces keep their material numbers
extern int TAG_MULTISELECT;         // world objects are deselected first, selection mode on
extern unsigned char TRANSLATE_OBJ; // clear: an added import replaces objects of its base name
extern char local_path[1024];       // folder of the imported file

// The bone-tree flag (CTree::Flags) of a reader that already checked the skin against its tree.
constexpr int TREE_SKIN_CHECKED = 1;

// ------------------------------------------------------------------------ the two stages
// Reads the file into Import (or MD2_OBJECT) by its extension and lists its meshes. True on
// success; false after the failure was shown.
bool PreLoadImport(const char* path);
// The same for the objects of a scene file (the virtual-object dialog).
bool PreLoadImportVO(const char* path);
// Reads a model file by its extension into model (emptied first and given the render device):
// its meshes with their objects, materials and textures, listed nowhere. False, the model empty,
// when the file cannot be read or its format has no mesh table (MD2, MD3, ERL, unknown ones).
bool LoadModelFile(BASIC3D& model, const char* path);
// True when PreLoadImport has a reader row for the upper-cased extension.
bool ImportExtensionKnown(const char* ext);
// A mesh's object of a file of that (upper-cased) extension put in the scene's axes, as the
// import puts it (its keys' y and z turned, the mesh's matrix applied, unless the format's reader
// placed it already), its normals recomputed.
void TransformToScene(BASIC3D_Mesh& mesh, const char* ext);
// Brings the selected entries into the scene (world or added objects, or one merged object).
void ImportSubClassFile(const char* path);
// Merges the selected entries into the current object bank.
void ImportBankSubClassFile(const char* path);

// "Error: File invalid." and "Error: File is in wrong format."
void DialogError();
void DialogErrorFormat();
// The text shown for a result of the FBX reader, or null when it shows nothing.
const char* FBXResultText(int result);

// ------------------------------------------------------------------------ file utilities
bool fexistcase(const char* path);  // the file opens for reading
void UPCASEFEX(char* text);         // ASCII a-z to capitals, in place
// -1 when the path cannot be examined, 1 for a folder, 0 otherwise.
int isDirCase(const char* path);
// The file whose name equals path's file name ignoring ASCII case, in path's folder; false when
// there is none. An exact name is taken first.
bool FindFileIgnoringCase(const char* path, char* found, int size);
