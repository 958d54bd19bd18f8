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

// What the grass, bank and fur dialogs do with their settings on OK (nothing without a selected
// world object; false then). The undo record of the tools' command (57150, fur 57133) and the
// macro line that replays the run:
// - grass: "IMPOSTORS" (under 1: the blades thinned under added objects) or "IMPOSTORSNOUNDER"
//   with texture, width, height, density, split, axisX, axisZ and force;
// - copies of bank object `bank` (0 to 3; with `ground` a copy of it whose lowest point lies at
//   y = 0), vertical 0, 1 or 666: "IMPOSTORS BANK", "VERTICALIMPOSTORS BANK" or
//   "VERTICALSINGLEIMPOSTORS BANK" with bank, width, height, density, split and force;
// - fur: the strip Plume(0.001 R width, R length / 1400) for the selected object's radius R,
//   scattered along `direction` (as given) or, with fourAxes, along a perpendicular of it, its
//   opposite, the direction and its opposite (one undo record each); "PLUME" or "PLUME4" with the
//   direction, texture, count1, count2, density, width and length; the texture becomes the
//   editor's current one (TEXTURE_NT).
// A scattering whose density asks for more vertices than SCATTER_VERTICES in one object is refused
// with a message, before its undo record and macro line.
constexpr int GRASS_UNDO = 57150, FUR_UNDO = 57133, SCATTER_VERTICES = 1 << 22;
bool GrassDialogOk(int texture, int width, int height, int density, int split, int axisX, int axisZ, int force, int under);
bool BankImpostorsDialogOk(int bank, int width, int height, int density, int split, int force, int axisX, int axisZ,
                           int ground, int vertical);
bool FurDialogOk(CVector direction, int texture, int count1, int count2, int density, int width, int length, int fourAxes);
// The fur of FurDialogOk without its macro line (and, undo false, without its undo records), as
// the keywords PLUME and PLUME4 replay it; false without a current world object or with a texture
// number that names no slot (said).
bool ScatterFur(CVector direction, int texture, int count1, int count2, int density, int width, int length, int fourAxes,
                bool undo);
// The fur settings the fur dialog and the plume keywords share (growth direction; the scattering's
// two settings, density, strand width and length factors: 100 at start).
extern CVector furdir;
extern int furdens, furdens2, furdensity, furhazard, furseed;
