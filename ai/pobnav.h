// Oriented-box navigation meshes and impostor hulls: an object approximated by a few oriented
// boxes from a tree of boxes (CPOBGenerator) round its walkable faces (second tag non-zero,
// every face when none has one). Results are appended to the scene's added objects, named after
// the object like the box navigation meshes ("NAV<i>", "NAVADD<i>"), placed and turned as the
// object, normal shading with shadows (Status2 10). A full added array refuses the build with a
// message (POK_INFO); nothing is appended then.
#pragma once

class CObject3D;
class CPOB;
class CMetaballs;

// While set, box meshes are 1.5 x the half sizes instead of 2 x (three quarters of the box).
extern unsigned char genpobmeshscale;

// Navigation mesh of o (world object i, or added object i when added != 0): level 0 four boxes
// of a depth-2 tree, level 1 up to sixteen of a depth-4 tree, level 2 one metaball surface grown
// along the depth-4 boxes (nothing stored when it comes out empty). Returns the new added slot,
// -1 when nothing was stored.
int CreateNavMeshPOB(int i, CObject3D* o, int level, int added);
// Impostor hull of o: levels 0 and 1 the boxes at three quarters of their size, level 2 a star of
// four crossed two-sided quads filling o's box. Returns the new added slot or -1.
int CreateNavMeshPOB2(int i, CObject3D* o, int level, int added);
// Box mesh of b in world space (o's placement applied).
CObject3D* genPOBMesh(CObject3D* o, CPOB* b);
// b exists and its three half sizes are each at least SMALLF2.
bool POBValid(CPOB* b);
// Tubes along b's longest axes (every tied one), radius 0.6 x that half size.
void AddPOBMeta(CMetaballs* m, CObject3D* o, CPOB* b);
// A stack of n + 1 two-sided horizontal quads across o's box, from its bottom to its top, named
// "STACK"; n < 1 is refused (-1, nothing appended). Returns the new added slot.
int SpriteStack(int i, CObject3D* o, int kind, int added, int n);

// The impostor of o as the editor's commands make it: the hull of CreateNavMeshPOB2 (level 1
// boxes, 2 star) turned inside out, named "IMPTEX" and textured at size (128 to 1024) from o by
// GenerateTextureFromVerticesColorRefTotal (textures/cloudhooks.h; while that hook is null the
// hull stays untextured), turned back for the box levels; a star replaced three times by its
// subdivision (every face in four) before it is textured when subdivided. Returns the new added slot or -1.
int ImpostorHull(int i, CObject3D* o, int level, int size, bool subdivided = false);
