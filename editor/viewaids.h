// The view's small aids around the scene's own passes: the face-creation markers, the copy of a
// virtual object's referent, the morph poses of world and added objects, the placing tools'
// previews with their slot thumbnails, the corner marks of the selected object's box, and the
// keyboard posing of the selected bone node. Main thread, inside the view frame (editor/viewframe.h).
#pragma once

#include "core/maths.h"

class CObject3D;
class CVertexBuffer;
class CVegetal;

// The vertices chosen so far for a new face in blue, the one under the cursor in magenta: squares
// of 1/180 of the surface's height on the white marker texture 1023 (editor/facecreation.h
// encodes them; an entry naming no object or a vertex past its count is skipped).
void DrawCreateFace();

// A new copy (the caller frees it) of the mesh added object n of the edited scene stands for,
// its local positions scaled by the virtual object's factor; null for an object that is no
// virtual object, a referent scene not loaded, a referent found under its name in neither list,
// and a world referent with morph keys.
CObject3D* VirtualObjectReferent(int n);

// The pose of object o between its morph keys a and b by t (0 a, 1 b) written into vb: each
// vertex's position, and a grey of 0.3 to 0.8 from its world normal as last computed. Walks the
// smaller of the two vertex counts (a buffer may leave out vertices no face uses) and returns it;
// -1 (nothing written) without a buffer, without keys or with a key outside the object's.
int KeyMorphPose(const CObject3D* o, int a, int b, float t, CVertexBuffer* vb);
// World object index drawn through its buffer in its KeyMorphPose, with the world matrix and
// effect in force. A clone's pose is its own: the object keeps its rest vertices and the buffer
// its own positions and colours once drawn. position is not read. Nothing for an object without
// keys or keys outside its count.
void DrawKeyMorphObject(int index, CVector position, int keyA, int keyB, float t);
// The same for added object index; a buffer of another vertex count than the object is walked
// only as far as the smaller of the two.
void DrawKeyMorphObjectAdded(int index, CVector position, int keyA, int keyB, float t);
// Every world object with morph keys drawn through the scene's key-morph pass at its key 0.
void DrawUpdateFrameWorldKeyMorph();

// The placing tool's preview of ReplicateAdded (modelling/replicate.h) at the point under the
// mouse, turned by ROTATION_POZADDED, lifted onto the highest crossed surface of nearby added
// objects and, with x or z held, snapped against their boxes; the position is left in Pointer
// for the placing command. Keys 2, 3 and 4 swap slot 1 with a filled other slot, y turns by 90
// degrees. The four slots' thumbnails in the lower right corner.
void PoseAddedDraw();
// What the placing previews share: keys 2, 3 and 4 (each taken when seen) swap slot 1 with slot
// 2, 3 or 4 when that one is filled; the filled slots' thumbnails in the lower right corner,
// rendered through the secondary surface; the preview buffer vb_poseadded built from shaded
// (the key's own mesh, or the mesh it stands for) again when the key (O, its face count and first
// texture) changed, O's radius taken from shaded.
void ReplicateSlotKeys();
void ReplicateThumbnails();
void ReplicatePreviewBuffer(CObject3D* O, CObject3D* shaded);
// What the placing preview and the placing click (editor/pose.h) share. The footprint: the
// smallest and largest x and z of the source's local positions turned about y by rotation
// degrees (100000 and -100000 without vertices).
struct PlacingFootprint {
    float minX = 100000.0f, maxX = -100000.0f, minZ = 100000.0f, maxZ = -100000.0f;
};
PlacingFootprint PlacingFootprintOf(const CObject3D* source, int rotation);
// pointer lifted onto the highest face (smallest y) of the added objects within twice their radius
// that the vertical segment 4 radius above and below it crosses, and with x (z) held pushed
// against the x (z) range of each such object: beside it when outside, inside it when over an end.
void PlacingStackAndSnap(CVector& pointer, float radius, const PlacingFootprint& own);
// The plant-placing tool's preview: plant VEGETAL_SELECTED at the point under the mouse.
void PoseGreenVegetalsDraw();

// The 24 corner marks of the box (mini, maxi): three per corner, from the corner inward along x,
// y and z by the box's extent made unit length (a zero extent: zero), corners in the order
// (x0 y0 z0) (x0 y1 z0) (x0 y0 z1) (x0 y1 z1) (x1 y0 z0) (x1 y1 z0) (x1 y0 z1) (x1 y1 z1);
// marks[2k] and marks[2k + 1] are the ends of mark k.
void CubeMarks(CVector mini, CVector maxi, CVector marks[48]);
// The marks in yellow round a plant's levels widened by 1.05 about its position (world lines).
void CubeEng(CVegetal* plant);
// The marks round an object: its turned local positions widened by 1.05 about its position,
// stored in its BoxMinMax (Rare) (100000 and -100000 without vertices), drawn with DrawStrongLine.
void CubeEng(CObject3D* object);


// The keyboard posing of the selected world object's bone node: x, y, z with Up or Down turn
// it (8 degrees, 1 with left Shift), with w move the root (0.25, 1), with s scale the node (0.01,
// 0.05); q stores the key, Q stores and steps, n and N step and read the next key, Page Up and
// Page Down lengthen the bone; Return posts 15686. Without a skinned selection the axis gestures
// post the toolbar's commands 40062 to 40067. Nothing while playing or on a processed scene.
void do_check_key_wotree();
