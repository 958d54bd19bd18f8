// Scattering over the surface of the editor's selected world object: grass blades (crossed
// textured quads), copies of a bank object (merged, or one full copy with impostor cubes naming
// it) and plumes (bent strips of fur and feathers). Copies are placed by surface area with the
// fixed random table (staticrandom): grass and copies reset it (initrandom), so the same scene and
// settings give the same result; plumes go on from where it stands. Grass and merged copies are
// cut into square-ish "GRASS" chunks by a quadrant split that never separates a blade or a copy.
// Main thread.
#pragma once

#include "core/vector.h"

class CObject3D;
class ZOR;

// Grass of texture slot `texture` (blade half width width x 0.025, length height x 0.025 x the
// texture's height / width), density per unit area, split levels of quadrants, quads across
// the first (axisX) and / or second (axisZ) side direction, force random values skipped first
// and the chance per thousand of keeping a blade over a face under an added object, noUnder 1:
// no test under added objects. Nothing is made with both axes 0 or a full added-object array.
void CreateGrass(int texture, int width, int height, int density, int split, int axisX, int axisZ, int force, int noUnder);
// Copies of source: under 1 places copies under added objects too; vertical 0 turns them along the
// surface normal, 666 makes one full copy "BASEIMP%d" and "IMP%d" impostor cubes, others keep them
// upright. width, height, axisX and axisZ are not used.
void CreateImpostors(CObject3D* source, int width, int height, int density, int split, int axisX, int axisZ, int force,
                     int under, int vertical);
// The quadrant split of a grass mesh (groups of four faces) and of merged copies (groups of the
// source's face count); chunks at maxDepth are added as "GRASS" objects.
void RecursGrass(int depth, int maxDepth, CObject3D* chunk);
void RecursGrassImp(int depth, int maxDepth, CObject3D* chunk, CObject3D* source);

// The plume strip: 16 vertices, 12 faces, rising l over its first third, w half wide, with a back
// side SMALLF3 behind; the caller owns it.
CObject3D* Plume(float w, float l);
// Copies of strip over the selected world object of scene, combed along comb, density per unit
// area, every face given texture; merged into one added object "FUR" (empty without copies).
void CreatePlumes(ZOR* scene, CObject3D* strip, CVector comb, int, int, int density, int, int texture);
