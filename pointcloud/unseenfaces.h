// Removal of the faces of a scan that no view sees: the faces are drawn into a square depth
// raster (TriZ) from many directions around a base view, and the faces that show no pixel in any
// of them are dropped. The multi-view pass looks along y (screen x from x, screen y from z, the
// smallest y nearest) over a 4096 raster, from the base view and 36 views tilted from it; the
// 360-degree pass looks along z from 256 directions all around over a 2048 raster.
//
// A view in which the transformed vertices have no extent on a screen axis (or no finite one)
// shows no face. When no face is seen at all, or the raster cannot be allocated, the object keeps
// its faces (and the multi-view pass returns null). Vertex world positions are left as the last
// view transformed them; the multi-view pass also leaves in every drawn vertex's second position
// its (screen x, screen y, depth) of the last view. Faces keep tag 0; the object's Modified flag is
// set when faces were removed.
#pragma once

#include "core/matrix.h"

class CObject3D;

// Faces the 4096 raster of the multi-view pass and the 2048 raster of the 360-degree pass.
extern const int UNSEEN_RASTER;
extern const int UNSEEN_RASTER_360;

// The multi-view pass over `views` views (view 0 and views past 36 are the base itself, views 1
// to 36 the base followed by the tilts of the table); cull is TriZ's facing sign, and a face
// turned away from view 0 always stays. Returns the object, null when no face was seen.
CObject3D* OptimizeUnseenProj(CObject3D* object, CMatrix base, float cull, int views);
CObject3D* OptimizeUnseenProj(CObject3D* object, CMatrix base, float cull);
// Base: the rotation by Euler angles a, b, c in degrees.
CObject3D* OptimizeUnseenProj(CObject3D* object, float a, float b, float c, float cull);
// The same pass over a width x width raster (the entry points above use UNSEEN_RASTER).
CObject3D* OptimizeUnseenProjRaster(CObject3D* object, CMatrix base, float cull, int views, int width);
// Base: the identity (looking along y).
CObject3D* OptimizeVerticalUpper(CObject3D* object, float cull);
// Base: the frame whose y axis is the editor camera's viewing direction (Target - Camera).
CObject3D* OptimizeVerticalUpperView(CObject3D* object, float cull);
// The single view of the camera's direction (OptimizeUnseenProj2).
void OptimizeVerticalUpperView2(CObject3D* object, float cull);
// Six passes from directions 60 degrees apart around y, lifted 0.3 toward y, then one from the
// identity; each removes what it does not see before the next.
void OptimizeVerticalUpperAround(CObject3D* object, float cull);
// One pass looking along the thinnest axis of the object's oriented box, turned so that most
// faces face the view (by cull).
void OptimizeVerticalUpperOrientation(CObject3D* object, float cull);
// The multi-view pass with the single view `view`; second positions are not written.
void OptimizeUnseenProj2(CObject3D* object, CMatrix view, float cull);
// 16 elevations by 16 azimuths (pi/16 and pi/8 steps) looking at the origin, no facing test;
// progress reported per elevation. The float and the int take no part.
void OptimizeVerticalUpper360(CObject3D* object, float, int);
// The same over a width x width raster and steps x steps views (elevations and azimuths from
// -steps/2, the commands' 16 giving the steps above).
void OptimizeVerticalUpper360Raster(CObject3D* object, int width, int steps);
