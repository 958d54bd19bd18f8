// Mapping tools of the modelling core that rework or project texture coordinates.
#pragma once

#include "core/maths.h"

class CObject3D;

// ------------------------------------------------------------------ relaxation unwrap and packing (relaxmapping.cpp)
// Columns and rows of the grid of cells that n connected parts are packed into.
void MappingGrid(int n, int& cols, int& rows);
// Relaxes the whole mesh's mapping (16 rounds of 4 passes) and centres it on its mean.
void MappingParadize(CObject3D* o);
// Relaxes each connected part (8 rounds of 4 passes) and packs the parts into the grid.
void MappingParadize2(CObject3D* o);
// Packs the connected parts into the grid, each scaled from its own mapping bounds.
void MappingParts(CObject3D* o);
// Gives the selected faces vertices of their own: the unselected faces first, then the
// selected ones; the morph keys follow the vertices.
void DissociateVerticesMappingSelected(CObject3D* o);
// Rescales the mapping of the vertices tagged t from their bounds onto [a, c] x [b, d].
void DecalMapping(CObject3D* o, int t, float a, float b, float c, float d);
// Rescales the mapping of all vertices from their bounds onto [a, a + c] x [b, b + d].
CObject3D* MappingCooOfs(CObject3D* o, float a, float b, float c, float d);
// Longest mapping-space edge of face f.
float lenFace(CObject3D* o, int f);

// ------------------------------------------------------------------ spherical flattening (spheremapping.cpp)
// Spherical mapping about the local origin (axis 0, 1, 2: pole y, z, x), seams split, relaxed
// when relax is non-zero, then scaled onto 0..1 (a zero range gives 0); vertices no face uses go.
void MapAplatir(CObject3D* o, int axis, int relax);
// (u, v) = latitude and longitude about the local origin, each 0..1; a vertex at the origin gets
// (0.5, 0).
void MappingBdCyl(CObject3D* o, int axis);
// Gives a face crossing a mapping seam (corners more than 0.75 apart) a copy of its first corner
// above 0.75, one period lower, once per direction; true when a corner moved. The morph keys
// get the source's record for each copy.
bool DoubleVerticesTagDegen(CObject3D* o);
// Planar mapping from the box of the local positions: type 0 (y, z), 1 (x, z), 2 (x, y); other
// types change nothing. A zero range gives 0.
void MappingBd(CObject3D* o, int type);
// Every corner whose vertex tag is 2 or more gets a copy of its own (the first face keeps the
// vertex, now tagged 1); the morph keys follow.
void DoubleVerticesTag(CObject3D* o);

// ------------------------------------------------------------------ world mapper (worldmapper.cpp)
// Planar mapping per face from the view direction (of a sphere of 2,048) that faces it most
// squarely, at `scale` texture repeats per world unit; the object positions play no part.
// Every world object of the scene, all faces, front or back.
void WorldMapper(float scale);
// World object n (added object n): the selected faces (all when none), front faces only; the
// selection is cleared. An index outside the array or an empty slot does nothing.
void WorldMapperSingle(int n, float scale);
void WorldMapperSingleA(int n, float scale);
// The given object with a coarse set of 32 directions.
void WorldMapperSingle(CObject3D* o, float scale);

// ------------------------------------------------------------------ oriented cylindrical mapping (orientedmapping.cpp)
class CPOB;
// Shows an oriented box over the object in the editor's view (display slot, object, box): points
// at the display slots' builder (BuildVertexBufferPOB, modelling/orientedboxes.h); null: not shown.
extern void (*UploadVertexBufferPOB)(int slot, CObject3D* o, CPOB* box);
// Wraps the selected faces (all when none) on a cylinder along the longest axis of their oriented
// box; keepU keeps the corners' u. Mapping 0..1 (a zero range gives 0), vertices split where
// faces disagree.
void OrientedCyl(CObject3D* o, bool keepU);
// The same on a cylinder along the world axis of largest extent, through the selection's
// centroid (the object's origin when nothing is selected).
void OrientedBox(CObject3D* o);
// Breadth-first fill of face tag `value` from face f over neighbours whose tag is 0.
void TagCloseToCloseFacesTagTag(CObject3D* o, int f, int value);
// Adds to the selection every connected group whose face count is within 5 % of the selection's.
void SelectGroupSameForms(CObject3D* o);
// Maps each such group by itself: mode 1 OrientedCyl, else OrientedBox.
void MappingGroupSameForms(CObject3D* o, int mode);

// ------------------------------------------------------------------ butcher mapping (butcher.cpp)
struct IMAGE_DATAS;
// Cuts the object into patches of connected faces facing one main direction, projects each flat
// and lays them out: six = false, one square cell per patch of a 4096 x 4096 atlas; six = true,
// one 1024 x 1024 cell per direction of a 3072 x 2048 atlas. Vertices are split per patch (the
// morph keys follow); faces with no direction keep their mapping. The guide picture (cells,
// white triangle edges) goes into *image (data new[], released by the caller with delete[]).
// Returns the patch count, or -1 with the object unchanged and no image when there are more
// than 32,767 patches.
int ButcherAtlas(CObject3D* o, bool six, IMAGE_DATAS* image);
// The atlas stored in the scene's first free texture slot and given to every face. With no free
// slot, or too many patches, the object and the slots are left as they were.
void MappingButcher(CObject3D* o);
void MappingButcher6F(CObject3D* o);
// The faces connected to face f through edge neighbours whose tag is `code` (and third tag 0):
// tag 0 and third tag 1. Walks an explicit stack.
void TagClosetoCloseTag(CObject3D* o, int f, int code);
// White line between two mapping points scaled to pixels of a w x h RGBA image; the last point
// is not drawn.
void butcherline(char* img, int w, int h, CVector2& a, CVector2& b);
// Fills the square cell at (x0, y0) of side x1 - x0 with the colour of the patch of the faces
// whose vertices all have tag 1, then draws their edges.
void butcherpatch(char* img, int x0, int y0, int x1, int, CObject3D* o, int w, int h, int);
// Draws the edges of the faces whose vertices all have tag 1.
void butcherpatch6(char* img, int, int, int, int, CObject3D* o, int w, int h, int);
// Fills cw x ch pixels at (x0, y0) of an image `width` pixels wide with the direction cell
// colour of code (nothing for code 0).
void butcherreset(char* img, int x0, int y0, int cw, int ch, int code, int width, int);

// ------------------------------------------------------------------ mapping edge pictures (mappingpictures.cpp)
// For every texture slot o's faces use: a copy of the slot's pixels with every face's mapping
// edges drawn black, written to "<current_path>/mapping_edges_<slot>.png". A slot holding no
// pixels, or a name that does not fit 1,024 characters, is skipped (the latter with a message).
void GenereMappingPicture(CObject3D* o);
// Black line from (x0, y0) towards (x1, y1) in a w x h RGBA image (alpha kept, last point not
// drawn).
void BUFLine(char* img, int x0, int y0, int x1, int y1, int w, int h);

// ------------------------------------------------------------------ face doubling and neighbours (faceops.cpp)
// A copy in which every selected face also exists turned around, on copies of its vertices (the
// copies and their morph-key records appended; the new faces selected). A plain copy when no
// face is selected.
CObject3D* DoubleSelectedFaces(CObject3D* o);
// A turned-over copy whose vertices move along their direction from the origin so that far ones
// come near and near ones go far. A vertex at the origin stays there; with every vertex at one
// distance nothing moves.
CObject3D* NegativeMesh(CObject3D* o);
// Selection value 1 on the vertices of every unselected face whose centre lies within k times
// the mean squared corner distance of a selected face's centre (a window of the sorted faces).
void VerticesCloseToFaces(CObject3D* o, float k);
// Rings of face tags r + 1 around the faces tagged r, from r = 1, until a ring is empty; returns
// the last ring number processed.
int DepthLinearTag(CObject3D* o);
// v of every vertex = its (highest) ring from the selection / (last ring + 1).
void DepthLinearMappingY(CObject3D* o);
// Weighted 3 x 3 and 7 x 7 blurs of an 8-bit bump map, in place (weights inside the image only).
void BumpMapSmooth(char* data, int w, int h);
void BumpMapBigSmooth(char* data, int w, int h);
// One of the two candidate points from two centres and two lengths (see faceops.cpp); two equal
// centres give the first centre, a negative discriminant its root 0.
void CercleCercle(float x1, float y1, float x2, float y2, float p, float q, float* ox, float* oy, float a, float b,
                  float c, float d);

// ------------------------------------------------------------------ normal-oriented and box-fitted cylinders (cylindermapping.cpp)
// The selected faces (all when none): u by the azimuth of each corner's normal about the longest
// world axis of the selection (x on ties, then y), v by height along it; rescaled to 0..1 (a
// zero range gives 0).
void OrientedNorms(CObject3D* o);
// Cylindrical coordinates about the axes of 2 (depth 0) or 4 (depth 1) fitted boxes stacked along
// v; each vertex takes the box whose axis is nearest; keepU keeps u.
void OrientedCyli(CObject3D* o, int depth, bool keepU);
// a wrapped into [0, b] by whole periods (b > 0; other b: a unchanged).
float modulo(float a, float b);
