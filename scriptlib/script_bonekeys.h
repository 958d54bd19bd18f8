// The key slots of world objects' bone trees edited by scripts: reset, copy within a tree or
// between two, compose, the quaternion and Euler forms of a rotation, one node's Euler angles and
// translation, and the tree's shape (node count, children, depth). The key routines themselves
// are animation/bones/keyslots.h's (CopyKeysLen serves the editor's skeleton commands too).
// Main thread.
#pragma once

class CTree;
class Variable;

// The world-object lookup of the bone-tree built-ins: the tree of world object wo of the running
// scene. Outside the objects in use: "Number of -World Objects- is overpassed." raised for fn and
// *result 0; without a tree "Error not a bones tree." and *result -1; null either way.
CTree* ScriptBoneTree(const char* fn, int wo, int* result);

int script_copy_keylist_tree(Variable* a);
int script_reset_key_tree(Variable* a);
int script_copy_key_tree(Variable* a);
int script_add_key_tree(Variable* a);
int script_quats_key_tree(Variable* a);
int script_eulers_key_tree(Variable* a);
int script_get_nb_node_tree(Variable* a);
int script_get_childs_node_tree(Variable* a);
int script_get_depth_node_tree(Variable* a);
int script_reset_n_key_tree(Variable* a);
int script_set_n_key_tree(Variable* a);
int script_get_n_key_tree(Variable* a);
int script_set_n_pos_key_tree(Variable* a);
int script_get_n_pos_key_tree(Variable* a);
