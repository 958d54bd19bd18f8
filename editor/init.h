// The editor initialisation and its counterpart: work folders, defaults, the secondary render
// surfaces and the video, the emptied scene with its effects, the selection effects, the view's
// sky dome and arrow, the first scene tab. Main thread, with the window's GL context current.
#pragma once

#include "core/framestate.h"
#include "scriptlib/fogvars.h"

class CObject3D;
class CVertexBuffer;

extern char RepertoireBACKUP[1024], RepertoireCAPTURES[1024], RepertoireZORTemporaire[1024];
extern char zor_file_directory[1024];  // current_path_textures: core/framestate.h
extern char backup_current_path[1024], PreviousNameOfZOR[1024], NameOfZOR[1024];
extern char filename_shader[4096];
extern int filename_shader_pos;
extern float SAVE_FRONT_VALUE, SAVE_BACK_VALUE;
extern int base_zor_variable, CREATED, DONOTSTARTUP_DEFERINGINLOADING, SCENE_CALCULATED;
extern char string_function[1024], string_miscfunction[1024];
extern CVertexBuffer* vbArrow;  // (the sky buffer vbEnv is scriptlib/fogvars.h's)
extern CObject3D* objArrow;
extern int SECONDARY7_W, SECONDARY7_H;
extern int ResizeWidthHeightSecondarySurfaceBase[32][2];
extern int lastWO, lastsWO;
// The editor's script text (1 MiB), allocated by the start-up.
extern char* Text_script;

// The sizes of the secondary surfaces 50038 to 50058 for a window of width x height, in surface
// order (width, height).
void SecondarySurfaceSizes(int width, int height, int sizes[21][2]);

// True when everything is done; false when the video cannot start (a secondary surface cannot
// be made), with the panels built and the surfaces sized but nothing after.
bool MAIN_INIT();
void MAIN_KILL();
