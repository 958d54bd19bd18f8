// FBX files of what the scene shows around a point: every visible world and added object and
// every clone, each a stand-alone copy placed where it stands, gathered in a temporary scene that
// the FBX writer saves (io/exportfile.h). Clones of added objects may be filtered by their
// generation function and by the per-vertex function (scriptlib/script_emission.h). The script's
// thread only.
#pragma once

#include "core/vector.h"

class Variable;

// The area: above 0, only what stands at most RadiusFBX from PositionFBX is written; -1 at start.
extern float RadiusFBX;
extern CVector PositionFBX;
// 1 while generateFBX runs (its script functions may ask generatingFBX()), else 0.
extern int GEN_FBX;
// Objects a generated file holds at most (the temporary scene's world-object slots).
constexpr int FBX_GENERATED_OBJECTS = 8192;

// radiusFBX(float r): the area's centre the script camera's position, its radius r; 0.
int script_radius_fbx(Variable* a);
// positionFBX(float x,float y,float z): the area's centre; 0.
int script_position_fbx(Variable* a);
// generatingFBX(): GEN_FBX.
int script_gen_fbx(Variable* a);
// functionCloneFBX(char *sfn): the per-vertex function, or none; 0.
int script_setfuncvertices_fbx(Variable* a);
// functionClonePreGenerateFBX(char *preshader,char *gen): every added-object clone whose
// pre-shader function is the one named preshader gets the function named gen (none for "NULL")
// as its generation function; a preshader naming no function changes nothing; 0.
int script_setfuncgen_fbx(Variable* a);
// generateFBX(char *folder,char *filename,int textures): the folder (the editor's current
// folder, then folder) made when missing, and FOLDER/FILENAME.fbx written with the objects in the
// order world, added, clones, with their textures beside it when textures is not 0. 0, also when
// the file could not be written; paths outside the folders a script may use: "Access denied:
// PATH." and -1; paths over 1,023 characters: "Path too long." and -1. Past 8,192 objects the rest
// is left out and said on stderr.
int script_generate_fbx(Variable* a);
