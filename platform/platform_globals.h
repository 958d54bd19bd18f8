// Globals the application shell sets at start-up for the lower layers.
#pragma once

// Folder of the temporary files of slept objects, ending with a slash: the "temporary" folder
// inside the user data folder. Empty until the shell prepares that folder.
extern char TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[1024];
