// Ray tests of scripts against single objects, clones and tagged objects: the stage and wall
// tests (the floor under a point, the wall beside it), the quarter tiles (a flat added object
// lifted by a 4 x 4 grid of heights), the segment-box test and the reflection of a point about
// the last hit. Every hit is reported through the result globals of scriptlib/script_queries.h.
// The test segment from a point O along a direction d runs from O - d TEST_UP to O + d TEST_DOWN.
// The script's thread only: the tests write the tested meshes' second positions and hit records.
#pragma once

#include "core/vector.h"

class Variable;

// The quarter grid: row r (along z) of four heights, its x, y, z, w the columns 0 to 3 (along x).
// 0 at start; nothing resets them.
extern CVector4 quarter_raw0, quarter_raw1, quarter_raw2, quarter_raw3;

// True when N.(A - B) > 0: A lies on the side of the plane through B that N points to.
bool planie(const CVector& A, const CVector& B, const CVector& N);
// Segment A-B against the box [mini, maxi]: true when A or B lies strictly inside, else decided
// by the first face plane the segment crosses (in the order z = maxi.z, y = mini.y, x = mini.x,
// y = maxi.y, x = maxi.x, z = mini.z): true when the crossing lies within that face, bounds
// included.
bool insideCube(const CVector& mini, const CVector& maxi, const CVector& A, const CVector& B);
// The footprint test of the tile forms: the centre of the face's three local positions lies within
// the face radius of p on x and on z, bounds included.
class CObject3D;
bool CloseFace0123b(CObject3D* o, int face, const CVector& p);

// setQuarterRaw(int raw,float y0,float y1,float y2,float y3): row raw (0 to 3) of the grid; any
// other raw changes nothing; 0.
int script_set_quarter_raw(Variable* a);
// setQuartersRaw(int qs): the grid from the first 16 floats of the program's global qs (row
// major); 0, or -1 reading nothing when qs names no global float array of 16 floats or more.
int script_set_quarters_raw(Variable* a);
// setVectorQuartersRaw(int ns,int qs): the parameters "raw0" to "raw3" of script shader ns from
// global qs as above; 0, or -1 with "Error not a shader." (ns outside 0..63), "Error shader not
// loaded." (an empty slot), or nothing read for a qs as above.
int script_set_vector_quarters_raw(Variable* a);
// vertexQuarter(vector pos,vector dec,vector mini,vector maxi,vector bound): pos lifted in place by
// dec times the grid's height at pos; 0.
int script_vertex_quarter(Variable* a);

// The stage and wall tests of one object placed by rot (Euler degrees) then coo, the quarter forms
// lifted first: 1 when a face was hit, 0 otherwise (also after an index error, which is raised).
// The point and normal are those of the floor the point stands on (the first hit, by increasing
// y, whose plane has O on its normal's side after one that has not); the face and fraction those
// of the last hit in face order. The wall forms test only faces whose |N.y| is below 0.3.
int script_collide_added_quarter_stage(Variable* a);
int script_collide_added_quarter_wall_stage(Variable* a);
int script_collide_added_stage(Variable* a);
int script_collide_added_wall_stage(Variable* a);
int script_collide_world_stage(Variable* a);
int script_collide_world_wall_stage(Variable* a);

// The quarter tile tests of added object add (1 when a face was hit, the globals describing the
// hit face of highest index; 0 otherwise, also after "Quarter NAME with Additionnal (N) in
// error."): collideAddedQuarter and its LOD form place every lifted vertex by rot then coo; the
// Position forms test in the tile's frame, lifting only the faces under the point; the Sin forms
// bend the grid's fractions by keof; the NoTest form tests every face, facing or not, without the
// footprint tests.
int script_collide_added_quarter(Variable* a);
int script_collide_added_quarter_lod(Variable* a);
int script_collide_added_quarter_position(Variable* a);
int script_collide_added_quarter_lod_position(Variable* a);
int script_collide_added_quarter_position_sin(Variable* a);
int script_collide_added_quarter_lod_position_sin(Variable* a);
int script_collide_added_quarter_position_sin_notest(Variable* a);

// collideBounds(vector v,vector dir,vector mini,vector maxi): insideCube of the test segment; 1 or
// 0, no result global written. insideCube(vector mini,vector maxi,vector A,vector B): the routine
// on the segment A-B (other records: "Invalid parameter." and -1).
int script_collide_bounds(Variable* a);
int script_inside_cube(Variable* a);
// reflexion(vector v): the derived result 2P - v + 2((P - v).N)N of the last hit point P and
// normal N; 0.
int script_reflexion(Variable* a);

// collideClone(int clone,vector v,vector dir): the faces of one clone placed by its matrix (a
// morph clone between its two keys); 1 when hit. A clone outside 0..16383: "Overbounds (clone in
// NAME) N of [0..16383]"; an object index outside its objects: the count message; both 0.
int script_collide_clone(Variable* a);
// collideTagged(vector v,vector dir): the tagged world objects, then the tagged added objects
// (through their navigation mesh or impostor base when they have one; "NOCOLLIDE" ones left
// out); the hit of smallest y wins, the first found among equal ones; 1 when hit.
int script_collide_tagged(Variable* a);

// The navigation mesh of each world and added object (the world or added object named "NAV%d"
// or "NAVADD%d" with its index), -1 none: looked up when a scene is loaded and when a script
// starts, kept with the editor's scene tabs.
extern int WorldNavigationLink[8192], AddedNavigationLink[8192];

// getWorldNavMeshFace(int wo,float x,float z), getAddedNavMeshFace(int add,float x,float z): the
// face of the object's navigation mesh under the ground point (x, z) seen from above, the highest
// one where several lie there (the smallest y: the system's up is -y); -1 when none does or the
// object has none. An object index outside its objects: the count message and -1; other
// records: "Invalid parameter." and -1.
int script_get_world_navmesh_face(Variable* a);
int script_get_added_navmesh_face(Variable* a);
