// Particles emitted from what the scene shows, and the per-vertex function that filters the faces
// of added-object clones for the emission and for the FBX generation (scriptlib/script_fbx.h).
// The script's thread only: the emission rewrites the face tags and the second positions of the
// objects it walks.
#pragma once

#include "core/vector.h"

class CObject3D;
class Fonction;
class Variable;
class particules;

// The emission settings of the last petalsGenerate: the colour (or the tint of the texture's), the
// colour source and particle kind, the particles' texture number.
extern CVector COLOR_PARTICLES;
extern int GETMAP_PARTICLES, NT_PARTICLES;
// The per-vertex function of clones (null: none). It points into the running script's program:
// cleared when the script stops or its program is compiled again (ClearScriptHooks).
extern Fonction* processs_vertices_function;

// Regular grids of particles over the tagged faces of an object, from the second positions as they
// stand: rows parallel to the face's second edge, |E1| x density rows of |E2| x density particles
// shortening towards the second corner.
void AddParticles(particules* s, CObject3D* o, float density);
// The same after placing it: every face tagged, every vertex's second position its local one
// rotated by rot (Euler degrees) then moved to coo.
void AddParticlesCooRot(particules* s, CObject3D* o, float density, CVector coo, CVector rot);
// The second positions placed in place (face tags kept).
void AddParticlesProcess(particules* s, CObject3D* o, float density, CVector coo, CVector rot);
// Every face tagged, the vertices between morph keys key1 and key2 at t, then placed; key numbers
// the mesh lacks place the local positions.
void AddParticlesMorph(particules* s, CObject3D* o, float density, int key1, int key2, float t, CVector coo, CVector rot);
// Every face tagged, every vertex's second position its world one.
void AddParticlesCalc(particules* s, CObject3D* o, float density);

// Runs the per-vertex function over o's vertices, handing (k, at[k], world[k]) with the two
// vectors bound to the vertex's own floats: its int result becomes the vertex's tag; then every
// face is tagged 1 when one of its vertices has a tag, else 0. `second`: the second position is the
// function's first vector, else the local one.
void ProcessVertices(Fonction* f, CObject3D* o, bool second);
// Runs a clone's generation function with the clone's number as its first parameter; its result.
int RunCloneGenerate(Fonction* g, int clone);

// setVerticesFunctionGenerate(char *func) and its second name setVerticesFunctionGenerateFBX: the
// per-vertex function, or none for "NULL" or a name no function has; 0.
int script_setfuncvertices(Variable* a);
// petalsGenerate(int cnt,float r,float g,float b,float density,int option,int nt): particle system
// cnt reset and filled from the visible world and added objects (not the navigation meshes) and
// the clones; 0, or -1 with "Parameters not initialized." for an empty slot or one outside 0..127.
int script_petals_generate(Variable* a);
