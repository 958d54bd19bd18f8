// Procedural relief mesh: a base object's faces resampled on a regular grid laid out in their
// mapping space (u, v), the new vertices lifted along the face normal by the height of a relief
// object tiled over the mapping like a height map. The settings are modelling/spray.h's
// pmesh_var_* globals. Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;

// Base objects of more faces are refused.
constexpr int PROCEDURAL_MESH_FACES = 2000;
// A mapping edge or row spanning more grid steps than this is refused.
constexpr int PROCEDURAL_MESH_STEPS = 1000;
// Room of the result; a relief mesh that would need more is refused.
constexpr int PROCEDURAL_MESH_VERTICES = 150000, PROCEDURAL_MESH_RESULT_FACES = 50000;

// The relief mesh of base over relief (a new object), or null: more than 2000 base faces (base
// untouched), a grid or relief that is not usable, an edge or row over 1000 grid steps, or a
// result beyond its room. Unless pmesh_var_keepmapping, base gets a planar mapping first; its
// faces are rotated to start at their lowest v and its normals recomputed. The relief object's
// world positions and normals become its local ones.
CObject3D* ProceduralReliefMesh(CObject3D* base, CObject3D* relief);

// Round half away from zero.
float blob(float x);
// World positions and normals of the relief := local ones; its local box into pm_min, pm_max.
void pm_box(CObject3D* relief);
// The lift of the sample at mapping (u, v): the relief's height there over its box, scaled, plus
// the constant offset; only the offset in a 2.5 % border of every tile.
float pm_decal(CObject3D* relief, float u, float v);

extern CVector pm_min, pm_max;
extern float pm_SCALE, pm_KX, pm_KY, procedural_mesh_scaling_z;

// Sets the hooks the procedural generator serves (ProceduralMeshHook and the plant hooks of
// VegetalHooks); called at start-up.
void ProceduralHooks();
