// World objects with a bone tree drawn skinned in the editor's 3D view, their clones while the
// animation plays, and their skeletons as joint circles and link lines. Skinning runs in one
// built-in effect while the tree's highest node id + 1 is at most 192, on the processor beyond.
// Main thread, between the render device's begin and end.
#pragma once

#include "core/vector.h"

class CNode;
class CTree;
class CVertexBuffer;

// The skinning effect (made on the first skinned draw and kept) and its source text.
constexpr int SKIN_EFFECT_BONES = 192;
extern CVertexBuffer* shader_tree;
extern const char* script_tree;
// 0 hides every skeleton (joints, links and names; the meshes are still drawn).
extern int TOGGLE_SHOWBONESANDJOINTS;
// 0 while the object under the mouse (TMPSELWO) is a world object, 1 an added one.
extern int STATE_TOGGLE_ADDED;

// World object n, whose bone tree is set: skinned (white, or (0.1, 0.7, 1.0) in the multiple
// selection), its hover outline, the skeleton of the selected (DrawNode) or second (DrawNodeOld)
// world object while editing, and blue squares on its selected vertices in the vertex-selection
// mode. Nothing while the scene is processed; the skinned buffers are released whenever that flag
// changes, so that they are rebuilt.
void do_aff_objtree(int n);
// Clone record c of a boned world object while the animation plays: its own palette or the
// tree's pose, skinned; the position is not read.
void do_aff_objtree2(int c, CVector position);
// The skeleton from node down (callers pass the root and the object's radius as size): joint
// circles (red for the selected pivot, one smaller red for the previous one, yellow otherwise),
// the selected pivot's cross and, with the right Option key held, the node names; links as glowing
// bars to the children in front of the viewer. DrawNodeOld: both pivots red, grey links, no names.
// Starting at the root they set MATRIXWORLDVIEW and MATRIXPROJVIEWPORT (editor/overlays.h).
void DrawNode(CTree* tree, CNode* node, float size);
void DrawNodeOld(CTree* tree, CNode* node, float size);
// One node at its pivot (in the current world matrix's space) with the links to its children:
// the joint circle's answer (the view depth when the mouse is inside it, else -666), -666 for no
// node or hidden skeletons.
float DrawSingleNode(CNode* node, float size, int highlight);
