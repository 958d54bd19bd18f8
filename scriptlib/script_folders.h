// File copies, the folder listing, the script's scene files and file names: copyFile, importFile,
// listdirString, insideAddFile, filenameExtension, filenameRelative, getKestomarDir, and the scene
// headers read without the scene, zorLoadHeader and zorLoadHeaderFullPath. Every path
// goes through the path guard (scene/scriptpaths.h); a copy writes a temporary file beside its
// destination and renames it, so a failed copy leaves the old file. The listing reads the guarded
// current folder with opendir and changes no working folder. Main thread.
#pragma once

#include <string>

class Variable;
class Program;

// Writes bytes to path through the script path guard: a temporary file in the same folder, then
// a rename; false (the old file kept) when refused or not written.
bool ScriptGuardedWrite(const char* fn, const std::string& path, const std::string& bytes);
int script_copy_file(Variable* a);                  // copyFile(src, dest): 0
int script_import_file(Variable* a);                // importFile(src): into current_path; 0
int script_get_files_list(Variable* a, Program* p); // listdirString(EXT, svar, size): the count
int script_file_add_to_inside(Variable* a);         // insideAddFile(path): 1 added, 0 there, -1 none
int script_filename_ext(Variable* a);               // filenameExtension(name, ext): 0
int script_filename_relative(Variable* a);          // filenameRelative(name): 0
int script_get_kestomar_dir(Variable* a);           // getKestomarDir(dir): 0
// zorLoadHeader(name, img, svar): current_path/name (backslashes made '/'), or the inside file of
// that name; zorLoadHeaderFullPath: name as given. The comment into svar's text (cut to its
// storage), the thumbnail into image slot img (16 x 16 zero pixels without one), the header into
// the edited scene's: 1. 0 and nothing changed when svar names no text, img is outside 0 to 63,
// the file is refused or missing, or it ends before what its header announces.
int script_zor_header(Variable* a);
int script_zor_header_fullpath(Variable* a);
