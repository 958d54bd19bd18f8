// The editor's scene-file commands that the frame runs for the dialogs' action codes (42 a new
// scene, 46 a save), and what those dialogs call themselves: the preview of a scene file, the
// thumbnail of the view, the save's progress and the file-name helpers. Main thread.
#pragma once

#include "image/image.h"

// The save dialog's options (0 or 1 each).
extern int savezor_objectsonly, savezor_texturebank, savezor_sethighcompression, savezor_dontsavelightmaps;
extern int savezor_packindex16, savezor_packindex32, savezor_rawtexture, savezor_savelightingandshadows;
extern int savezor_compresswithjpeg2000;
// A thumbnail goes into full saves (1 at start); an image file chosen instead of the capture
// (empty: none); the capture made when the save dialog opened (PNG bytes, malloc) and its length.
extern int thumbnailoption;
extern char thumbnails_filename[1024];
extern unsigned char* image_thumbnail;
extern int size_thumbnail;
// The thumbnail of the file last previewed (ReadPreviewZOR): the caller frees its pixels.
extern IMAGE_DATAS im_thumb;
// The folder of the scene last saved is str_directory_zor (scene/virtualobjects.h).

// The save flags of the options above (the scene file's SCENE_SAVE_ bits, without the
// objects-only and texture-bank ones, which DoSaveZOR adds).
int SaveZORFlags();
// The new scene, keeping what tag_preserve1 to tag_preserve7 (core/framestate.h) say.
void doNewZOR();
// What every new scene starts without: the undo history freed and made again, the file name
// cleared, the macro log emptied, the scratch strings released, the lighting marked not computed
// (the new scene, the start-up's first scene and a script's SceneClean).
void ResetSceneRecords();
// Saves the edited scene under path (".zor" added unless the extension is zor or zorvr in any
// case; a bare name goes into current_path); the old file is kept when the save fails. A user's
// save (userSave) first copies the file it replaces to the user data folder's
// temporary_backup.zor and, once the scene is written whole, clears its changed mark; false: a
// scratch copy (macro run's @digest), which leaves the scene's name and folder, the recent files
// and the options file alone. True when the file was written.
bool DoSaveZOR(const char* path, bool userSave = true);
// A new text of 16,384 bytes describing the file (the caller frees it) and im_thumb filled: the
// file's thumbnail, or the 16 x 16 placeholder of 0x40 bytes. A file that cannot be read, is too
// short or holds a damaged thumbnail gives a text naming it and the placeholder.
char* ReadPreviewZOR(const char* path);
// The save's progress: "Saving..." at value (0 to 1).
void fnct_progress_savezor(float value);
// The thumbnail's size for a render of width x height: a quarter of the width, at most 350, and
// the height in proportion.
void ThumbnailSize(int width, int height, int* w, int* h);
// The view captured as a new PNG file image (malloc) in *data, its length in *size; null and 0
// when the view cannot be read.
void makeThumbnail(unsigned char** data, int* size);
// A bare file name (no '/' or '\' after its first character) given the scene folder
// (current_path) or the texture folder (current_path_textures) as prefix, in place (a buffer of
// at least 1,024 bytes); false, the name untouched, when the joined name would not fit in 1,024.
bool format_file_directory(char* name);
bool format_file_directory_image(char* name);
