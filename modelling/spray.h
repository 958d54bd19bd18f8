// Dialog actions that prepare or rebuild the current object (the added object at the scene's
// current index in the added-object mode, else the world object there): readying it for spray
// painting, and replacing it by its procedural mesh over a bank object. Main thread.
#pragma once

class CObject3D;

// The spray painting mode switch (1: the spray tool is on).
extern int SPRAY_MANIA;
// The spray dialog's values, passed to SPRAY_INIT.
extern int SPRAY_VALUE_calc, SPRAY_VALUE_create, SPRAY_VALUE_adding;
// Settings of the procedural mesh, set from the dialog's sliders before ApplyProceduralMesh.
extern int pmesh_var_scale;        // 2000
extern int pmesh_var_grid;         // 150
extern int pmesh_var_decal;        // 2000
extern int pmesh_var_keepmapping;  // 0

// Readies the current object for spray painting: calc welds and simplifies it and lays out its
// faces for painting (selection marks and tags cleared); create gives it a fresh opaque white
// 1024 x 1024 texture in the first free slot with an empty bump map (adding: a flat 1024 x 1024
// height map); then its buffers are rebuilt and the spray mode goes on. Nothing without a current
// object; with create and no free texture slot, refused with a message before anything changes.
void SPRAY_INIT(int calc, int create, int adding);

// The procedural mesh of o built from the bank object part (new object, or null). Calls
// ProceduralMeshHook, set by the procedural generator; until then it logs an error and gives null.
CObject3D* ProceduralMesh(CObject3D* o, CObject3D* part);
extern CObject3D* (*ProceduralMeshHook)(CObject3D* o, CObject3D* part);
// Replaces the current object by its procedural mesh over bank object bank (0 to 3); nothing
// without a current object, with an empty bank or when no mesh is made.
void ApplyProceduralMesh(int bank);
