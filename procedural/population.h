// Population of objects over surfaces: copies of an object stood on the editor's selected object,
// either on the highest surface point under a jittered grid (GeneratePopulated, one merged
// "POPULATED" added object) or on its selected vertices (the PopulateVertices family: merged into
// the target, one "IMPOSTOR" object, or one "IMPOSTOR" object a copy). Main thread.
//
// Random draws: GeneratePopulated takes the fixed table (staticrandom) from where it stands, so a
// run after initrandom repeats; the vertex tools thin and scale with the C library's rand.
#pragma once

class CObject3D;

// Largest vertex or face count of the merged result of GeneratePopulated and of the single-object
// mode of the vertex tools; larger runs are refused with a message.
constexpr long long POPULATE_MAX_ELEMENTS = 16777216;

// Copies of object (a template: its transformed positions and normals are overwritten) stood on
// the target, world object index (added 0) or added object index (added non-zero), stored as the
// next added object "POPULATED" and made the selected object. 0 when nothing was stored: an added
// target referring to another added object, no target, a template with no extent along x or z, a
// run beyond POPULATE_MAX_ELEMENTS or a full array of added objects (the last three with a
// message).
int GeneratePopulated(int added, int index, CObject3D* object);

// Copies of replicate on a share (percent) of the selected vertices (tag2 not 0) of the selected
// object; shift divides the count on large meshes, control allows up to 4096 separate objects,
// minScale > 0 draws a scale per copy from minScale to 1. 1 when merged into the target, else 0.
int PopulateVertices(CObject3D* replicate, int percent, int shift, int control, float minScale);
// Leans every copy two thirds of the way towards the horizontal.
int PopulateVerticesHorizontal(CObject3D* replicate, int percent, int shift, int control, float minScale);
// Candidates spread evenly over a grid of 32 cells along the selection's longest side.
int PopulateVerticesDensity(CObject3D* replicate, int percent, int shift, int control, float minScale);
int PopulateVerticesDensityHorizontal(CObject3D* replicate, int percent, int shift, int control, float minScale);

// The editor's population commands by command ID (bank population 15723 to 15726, the vertex
// population rows), with their guards and messages; scaleChoice is the scale dialog's value for
// the commands that ask for one (0 or less cancels them). False for another ID.
bool PopulationCommand(int id, float scaleChoice);
