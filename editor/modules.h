// The editor's pluggable content found in folders: the modules (scene files run as editor tools)
// of the user data folder's "Modules" folder, the element names and the mesh-script names of the
// bundle's "Elements" and "Scripts" folders, and the "ZIP" work folder into which the import
// dialog unpacks a zip archive to browse it. Names and paths live in buffers of 1,024 bytes: an
// entry whose name or path does not fit, or one past a table's room, is skipped and logged on
// stderr. Main thread.
#pragma once

constexpr int MODULES_APP = 128;
constexpr int FOLDER_NAMES = 1024;
// The room of one folder part of an archive's entries, and of their table.
constexpr int ZIP_FOLDER_PART = 512;
constexpr int ZIP_FOLDER_PARTS = 2048;

struct MODULE {
    char name[1024];   // the title: the first quoted text of the scene's information text
    char path[1024];   // the scene file
    char name2[2056];
    int SUPERRENDU;      // it may run in render mode 1
    int SHAREDTEXTURES;  // it shares the edited scene's textures
};
extern MODULE ModulesApp[MODULES_APP];
extern int nModulesApp;
// The element names (each a malloc'd block of 1,024 bytes) and the mesh-script names.
extern char* array_elements[FOLDER_NAMES];
extern int n_array_elements;
// The labels of the 32 element slots of the menu ("<none>" for a slot without an element) and
// the slots' names, both set by LoadElementsFolder.
constexpr int ELEMENT_SLOTS = 32;
extern char listelement[ELEMENT_SLOTS][512];
extern char* array_mesh_scripts[FOLDER_NAMES];
extern int n_array_mesh_scripts;
// current_path before an archive was opened; empty while none is.
extern char current_path_before_zip[1024];

// ModulesApp from every entry of ExecutablePath/Modules whose name contains ".zor" (".zor.bak"
// too), in directory order: the name from the information text of the scene header (its first
// quoted text; "null" in quotes without one), SUPERRENDU and SHAREDTEXTURES when that text holds
// the words.
void InitModules();
MODULE* GetModuleApp(const char* name);
// Starts the module: in the editing view, or in the rendered view when it allows that;
// otherwise the message "This module can not be loaded in this rendering mode.".
void ExecuteModule(MODULE* module, char* unused);
void ModuleExec(int index);
// The modules "Bump Mapping" and "Leaves" on the texture chosen in the texture dialog (nothing
// when the module is missing); the dialog opens again when the module stops.
void DoBumpMap();
void DoLeaves();
// The module "Bump Mapping" started as ExecuteModule starts it, whatever texture is chosen;
// nothing when it is missing.
void DoBumpMapContext();
// The elements (".3d" files, without their last extension) of the bundle's Elements folder and
// the element slots' labels, then the menus' titles; the mesh scripts (".mesh" files, whole names) of its Scripts folder.
void LoadElementsFolder();
void LoadMeshScriptsFolder();

// Unpacks the archive into parentdir/ZIP (an inner archive, the first entry named *.zip in any
// case, replaces it) and returns current_path, which now names that folder. Folders come from the
// entries' folder parts (each made alone: one whose parent is missing is not made); files are
// written under their names. Absolute names and names with a ".." part are skipped, so is a name
// that would pass through a symbolic link; an archive that cannot be opened gives an empty folder.
const char* SetupZIPTempDir(const char* archive);
// Deletes the work folder and restores current_path; nothing when no archive is open.
void CleanZIPtempDir();
// Deletes the folder tree: entries not beginning with '.' (a symbolic link is deleted, never
// followed), then the folder itself (which stays, silently, when hidden entries were left).
void remove_dir(const char* folder);
// 1 for a regular file, 0 otherwise; the modification time in seconds, 0 when unreadable.
int isfile(const char* path);
long long filetime(const char* path);
