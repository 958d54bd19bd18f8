// The bone tree of the world object the draw set selects (drawTreeSetWO and its names): posed by
// the script (keys, two blended animations, a node's Euler angles or translation, or a script
// function asked for each bone's local matrix) and its palette handed to the chosen slot shader
// as the matrix array "PALETTE" (or a name given), before the draw of scriptlib/script_drawset.h;
// a node's pose, a bone's orientation and a pivot's position read back in the frame of DA_mat.
// Every built-in here does nothing and returns 0 unless the draw set is a world object with its
// tree. Main thread.
#pragma once

class Fonction;
class Variable;

// The script function drawTreeOwnerMatrix asks for each bone's local matrix (null none); it is
// declared (int Iter, int Num, matrix Mat) and writes the bone's transform into Mat.
extern Fonction* executematrixfunc;

int script_draw_treeset(Variable* a);
int script_draw_treesettwo(Variable* a);
int script_draw_treeset_name(Variable* a);
int script_draw_treeset_pivot_eulers(Variable* a);
int script_draw_treeadd_pivot_eulers(Variable* a);
int script_draw_treeset_pivot_trans(Variable* a);
int script_draw_treeadd_pivot_trans(Variable* a);
int script_draw_treeget_pivot_eulers(Variable* a);
int script_draw_treeget_pivot_trans(Variable* a);
int script_drawtree_orientation_eulers_bones(Variable* a);
int script_drawtree_get_xyz_pivot(Variable* a);
int script_draw_treeowner(Variable* a);

// Added objects drawn through the scene's own draw path for one lighting pass (drawAdded, and
// drawAddedExt through the day-light path), and the morph of the draw set's added object between
// two of its keys (drawAddedInterpolateKeys).
int script_draw_added(Variable* a);
int script_draw_added_ext(Variable* a);
int script_draw_morphset(Variable* a);
