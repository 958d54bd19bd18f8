// The raw texture cache folder (TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, scene/textureloader.h)
// emptied on the user's request (command 16777), with the size deleted reported. The folder is
// read through a directory descriptor, so the current folder never changes (workers may be
// resolving relative paths meanwhile) and no symbolic link is followed. Main thread.
#pragma once

#include <cstdint>

// Bytes deleted by the current clearing.
extern int64_t sizecleartexturecache;

// Deletes every file of the cache folder (sub-folders and their files stay) and shows "Texture
// cache of %3.3f Mo deleted." (or Go, past 1,024 Mo) through POK_INFO. An empty path: nothing, no
// message; a folder that cannot be opened or listed: nothing deleted, the report reads 0.000 Mo.
// An entry that cannot be opened (a symbolic link among them) is neither counted nor deleted; a
// file that cannot be deleted is counted all the same.
void ClearTextureCache();
// One file: its size added to sizecleartexturecache, then deleted (a path that cannot be opened,
// or that names a link or a folder, neither counts nor goes).
void ProcessDeletion(char* path);
