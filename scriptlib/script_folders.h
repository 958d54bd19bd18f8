// File copies, the folder listing, the script's scene files and file names: copyFile, importFile,
// listdirString, insideAddFile, filenameExtension, filenameRelative, getKestomarDir. Every path
// goes through the path guard (scene/scriptpaths.h); a copy writes a temporary file beside its
// destination and renames it, so a failed copy leaves the old file. The listing reads the guarded
// current folder with opendir and changes no working folder. Main thread.
#pragma once

class Variable;
class Program;

int script_copy_file(Variable* a);                  // copyFile(src, dest): 0
int script_import_file(Variable* a);                // importFile(src): into current_path; 0
int script_get_files_list(Variable* a, Program* p); // listdirString(EXT, svar, size): the count
int script_file_add_to_inside(Variable* a);         // insideAddFile(path): 1 added, 0 there, -1 none
int script_filename_ext(Variable* a);               // filenameExtension(name, ext): 0
int script_filename_relative(Variable* a);          // filenameRelative(name): 0
int script_get_kestomar_dir(Variable* a);           // getKestomarDir(dir): 0
