// The face under the mouse on objects already chosen (the current object, one given object, or
// every object of the added or world list), for the modelling and painting tools and the face
// selections. Mouse ray and face test of editor/picking.h; FACE is -1 at the start and then the
// face hit, Pointer the hit point (unchanged without a hit). The first five measure squared
// distances against a bound of 50000 (hits beyond about 223.6 units are not taken) on the
// objects' rigid placement, after a radius pre-test; the two tag picks measure plain distances
// and pose a skinned current world object by its bones. -1 when nothing is hit. Main thread.
#pragma once

class CObject3D;

// The current object (added or world by TOGGLE_ADDED); -1 also when its slot is empty. skip: the
// faces of that texture number are not tested.
int GetFaceObjectMouse();
int GetFaceObjectMouse(int skip);
// Every added object (TOGGLE_ADDED) or every world object: the index of the nearest hit.
int GetFaceObjectMouseAddedOrWorld();
// The given object with the given facing sign: n, or the current object index, on a hit.
int GetFaceObjectMouseObject(int n, CObject3D* object, float sign);
int GetFaceObjectMouseObj(CObject3D* object, float sign);
// The current object, posed by its bones when it has a tree; the second sees through texels of
// alpha 16 or less (AlphaTextureSelectionFace) to the faces behind.
int GetObjectMouseCloserTag();
// The light picks: the current world (added) object whatever TOGGLE_ADDED says, plain distances
// against the bound 50000; the current object index on a hit.
int GetObjectMouseCloserLight();
int GetObjectAddedMouseCloserLight();
int GetObjectMouseCloserTagFace();
