// Off-screen object shots: one mesh drawn alone with a fixed pair of effects and a day-light grey
// baked into its vertex colours, into the capture surface (50043, editor/probes.h), read back as
// an RGBA image. The scripts' render-added-object built-in reaches it through
// CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE (scriptlib/editorhooks.h, set at the editor's start).
// The capture puts back the view, drawing surface, focal length, screen scale, Camera, Target and
// ROLL. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;
struct IMAGE_DATAS;

// Draws the object with the current view and projection into the current surface: shading 0
// unlit (vertex colours white), above 0 lit (grey max(0.3, -(normal . day light) x intensity)),
// below 0 lit exactly when its shadow-tag bits (Status2 & 3) are 2. Texels under 0.625 alpha are
// discarded, the rest blended by their alpha; while W is held a coverage pass first adds opaque
// black where the texture's alpha reaches 0.3. The object's own vertex colours are kept.
void DrawSingleObject(CObject3D* object, int shading, float intensity);
// Shoots the object from camera toward target, or with fit framed whole along that direction
// (its box's largest side filling 1 / 1.3 of the height), into image: the capture surface's size,
// a new block (the caller frees it), alpha flag 1. No capture surface: an empty image.
void CreateNewTextureFromObjectSingle(CObject3D* object, IMAGE_DATAS* image, CVector camera, CVector target,
                                      int shading, int fit);
// The capture surface selected and cleared to transparent black, the viewport w x h, the focal
// length that keeps the editor view's vertical field, and MVIEW loaded: from camera toward
// target, or, with a box (lo, hi), toward its centre from along the same direction, so far that
// its largest side fills 1 / 1.3 of the height.
void ObjectCaptureView(int w, int h, CVector camera, CVector target, const CVector* lo, const CVector* hi);
// The object's transformed positions (after Calculate) and its position grow the box (min, max),
// which the caller starts.
void BoxCalcC(CObject3D* object, CVector& min, CVector& max);
