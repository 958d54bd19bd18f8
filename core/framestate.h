// Editor frame and script-run state that lower layers read; the editor sets it.
#pragma once

// Frame time of the running script and the animation playback, in units of 1/60 s.
extern float LEVELEDIT_TIME_DT;
// Folder of the current scene file without a trailing '/', and the same followed by '/', which
// the loading built-ins put before a file name (the launch folder until a scene is loaded).
extern char current_path[1024];
extern char the_name_of_the_bisounours[1024];
// The scene tab shown in the editor, and the tab whose script is running.
extern int NUM_SCN_ONGLETS;
extern int NUM_SCN_ONGLETS_ACTIVE;
