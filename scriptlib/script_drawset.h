// The scripts' draw set: the registers that say what the next draw built-in draws (an added
// object of the current scene, its diffuse or edge buffer, a world object plain or through its
// bone tree, a clone of the current or of a secondary scene, an added object of the main or of a
// secondary scene, or one of the special buffers), where (position, rotation and scale, or a
// whole matrix, DA_mat in scriptlib/script_anim.h) and with which script shader slot and
// function; the draw itself; and the special buffers that other families fill (null until then:
// drawing a null one draws nothing). Nothing resets the registers between frames or runs; the
// editor's scene tabs keep them with the rest of a tab's state. Main thread.
#pragma once

#include "core/vector.h"

class CMetaballs;
class CVertexBuffer;
class Fonction;
class Variable;

// Special selections (DA_wo with every flag clear).
constexpr int DA_3DTEXT = -777, DA_3DTEXTEDGES = -778, DA_3DTEXTEDGES_LIMITED = -779, DA_VOLUM = -666, DA_META = -999,
              DA_VOXEL = 123456;
// DA_CloneSecondary: the current scene, the main scene; 0 or more a slot of SCENES.
constexpr int DA_CURRENT_SCENE = -1, DA_MAIN_SCENE = -666;

extern int DA_wo;
extern unsigned char DA_TreeWO, DA_WorldWO, DA_EdgesWO, DA_EdgesWOnos, DA_CloneWO, DA_CloneEdgesWO, DA_ActivatedDiffuse;
extern CVector DA_coo, DA_rot, DA_scl;
extern Fonction* DA_shader;
// The chosen script shader slot, -1 none (a selection always clears it, so a shader is chosen
// after every selection).
extern int DA_ns;
extern int DA_CloneSecondary;

// The volume buffer of the scripts' voxel volumes (scriptlib/script_volumes.h), and the metaball
// field whose member buffer the metaball selection draws (scriptlib/script_metaballs.h).
extern CVertexBuffer* VB_VOLUM;
extern CMetaballs META;

// The registers' start state (the matrix the identity, no shader, the current scene).
void ResetDrawSetRegisters();
// The script functions the draw set holds (DA_shader with its slot, executematrixfunc) let go:
// they belong to the program, freed when its run ends. The script's start and stop call it; the
// other registers stay.
void ForgetDrawSetFunctions();

int script_draw_added_set3dtext(Variable* a);
int script_draw_added_set3dtextedges(Variable* a);
int script_draw_added_setvolum(Variable* a);
int script_draw_added_setmeta(Variable* a);
int script_draw_added_setvoxel(Variable* a);
int script_draw_main_added_setvoxel(Variable* a);
int script_draw_added_setwo(Variable* a);
int script_draw_main_added_setwo(Variable* a);
int script_draw_added_setwo_edges(Variable* a);
int script_draw_added_setwo_edges_nos(Variable* a);
int script_draw_added_setwo_diffuse(Variable* a);
int script_draw_added_setwo_tree(Variable* a);
int script_draw_added_setwo_world(Variable* a);
int script_draw_added_setclone(Variable* a);
int script_draw_added_setcloneedges(Variable* a);
int script_draw_added_secondary_setadded(Variable* a);
int script_draw_added_secondary_setaddededges(Variable* a);
int script_draw_added_secondary_setclone(Variable* a);
int script_draw_added_secondary_setcloneedges(Variable* a);

int script_draw_added_setcoo(Variable* a);
int script_draw_added_setcoo_(Variable* a);
int script_draw_added_setscl(Variable* a);
int script_draw_added_setscl_(Variable* a);
int script_draw_added_setrot(Variable* a);
int script_draw_added_setrot_(Variable* a);
int script_draw_added_setmat(Variable* a);
int script_draw_added_calcmat(Variable* a);
int script_draw_added_calcmat_second(Variable* a);
int script_draw_added_propmatrix(Variable* a);
int script_draw_added_animmatrix(Variable* a);
int script_draw_world_animmatrix(Variable* a);
int script_draw_added_getanimmat(Variable* a);

int script_draw_added_setshader(Variable* a);
int script_draw_added_setshader2(Variable* a);
int script_draw_added_get_type(Variable* a);
float script_draw_added_int(Variable* a);

int script_draw_added_draw(Variable* a);
int script_draw_added_drawshd(Variable* a);
