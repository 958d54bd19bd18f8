// The edited scene's vertex buffers: once per frame, before drawing, UpdateVertexBuffers rebuilds
// exactly the buffers of the objects whose Modified flag is set, baking the editor's day-light
// shading and the selection tint into the vertex colours; the switch of the multiple-selection
// mode; small operations on meshes and buffers. Main thread.
#pragma once

#include <vector>

class CObject3D;
class CVertexBuffer;

extern unsigned char ANIM_Update_Whole;        // the next update takes the new objects' start keys
extern int toggle_added_nb, toggle_world_nb;   // object counts seen at the previous update
extern int last_toggle, toggle_added_prev;     // edit mode seen at the previous update
extern int lodie;                              // added object drawn by its level-of-detail child, -1
extern int UPDATE_SELECTION, PREV_TOGGLE_SELECTION;
extern char str_comment_kestomar[256];         // the editor's status text

// The per-frame rebuild (the UpdateVertexBuffers hook of core/editorhooks.h points here).
void UpdateSceneVertexBuffers();
// World object i changed only in the listed vertices (position or normal) and faces (normal)
// since its buffer was last built or updated, its faces and placement as they were: their world
// positions and normals, shade and buffer entries made as the rebuild makes them, the object's
// radius set to radius, the buffers made from the whole mesh released and its rebuild flag
// cleared. False, nothing done, when the buffer cannot be updated so (none, another format or
// size, a shade or day light other than its build's, a bone tree, a smoothed copy): the caller
// leaves the object to the rebuild.
bool UpdateWorldVerticesInPlace(int i, const std::vector<int>& vertices, const std::vector<int>& faces, float radius);
// Rebuilds added object n when it is flagged (script built-ins that replace an added mesh).
void UpdateVertexBufferAdded(int n);
void SET_TOGGLE_SELECTION();
void UPDATE_TOGGLE_SELECTION();

// Releases b and deletes it; null is ignored.
void DELETEVERTEXBUFFER(CVertexBuffer* b);
// Moves from's attribute text into to (exactly one object owns it); returns to.
CObject3D* moveanimstring(CObject3D* to, CObject3D* from);
// The name rule (RepairObjectName) on one world or added object; null in, null out.
CObject3D* NameCorrect(CObject3D* o);
CObject3D* aNameCorrect(CObject3D* o);
// Every face of a splat object gets three vertices of its own: face i uses 3i to 3i + 2.
void CorrectionGaussianSplats(CObject3D* o);
bool is_nan(float x);
