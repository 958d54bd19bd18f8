// Props bound to bone trees: a world object whose tree has a single node (the prop) takes over
// the tree of another world object (the skinned object) for the rest of the run, its vertices
// skinned like the nearest vertices of the skinned mesh or rigidly to one node, its skinned
// buffer rebuilt; the placed forms first move and turn the prop and bake that into the buffer.
// The scene gives every object its own tree, placement and neutral skinning back when the run
// stops (ZOR::ResetTreePropsDuplicates). Main thread.
#pragma once

#include "core/vector.h"

class Variable;
class ZOR;

// The routines (both objects checked, both with a tree). A prop whose tree has more than one node
// id is left alone; a node at or beyond the skinned tree's count is refused (false, nothing
// changed).
void PropTree(ZOR& z, int prop, int skinned, bool all, bool withoutNormalTest);
void Placed(ZOR& z, int prop, int skinned, CVector position, CVector rotation, bool all, bool withoutNormalTest);
bool PropTreeNode(ZOR& z, int prop, int skinned, int node);
bool PlacedNode(ZOR& z, int prop, int skinned, CVector position, CVector rotation, int node);

int script_create_tree_prop(Variable* a);
int script_create_tree_prop_full(Variable* a);
int script_create_tree_prop_norm(Variable* a);
int script_create_tree_prop_full_norm(Variable* a);
int script_create_tree_prop2(Variable* a);
int script_create_tree_prop2_full(Variable* a);
int script_create_tree_prop2_norm(Variable* a);
int script_create_tree_prop2_full_norm(Variable* a);
int script_create_tree_prop2_node(Variable* a);
int script_create_tree_prop2_node_placed(Variable* a);
