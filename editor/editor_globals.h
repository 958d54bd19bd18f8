// Editor state and file helpers that the lower layers read.
#pragma once

// Upper-cased text after the last '.' of the path (the whole path when it has no dot), in a
// per-thread buffer valid until the next call on the same thread.
char* getExt(const char* path);

// 1 when the file can be opened for reading, else 0.
int fexist(const char* path);

// Not 0 while the scene animation plays.
extern int ANIM;

// Base folder of the work folders; set to the user data folder at start (empty: current folder).
extern char ExecutablePath[1024];
