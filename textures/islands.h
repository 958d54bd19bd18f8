// Islands of a texture's coverage: a mask painted from an object's mapping triangles, the
// connected groups of occupied cells of a coarse grid over it, and crops of the texture from
// their rectangles. One working set at a time (globals); main thread.
#pragma once

#include "core/vector.h"

class CObject3D;
struct IMAGE_DATAS;

constexpr int SEPS_MAX = 16384;

extern unsigned char* SepMask;  // SepMaskW x SepMaskH bytes: 0 uncovered, 0xFF covered
extern int SepMaskW, SepMaskH;
extern int SepXinf[65536], SepXsup[65536];  // per row, the span the edges reached
extern CVector* separate_vertices;           // grid corners (x, y in texels)
extern int (*separate_faces)[4];             // two triangles per cell: corners and label
extern int separate_vertices_nb, separate_faces_nb, separate_vertices_row;
extern int Seps[SEPS_MAX][4];                // island rectangles x0, y0, x1, y1 (x1, y1 exclusive)
extern int nSeps;

void SepTriInit();
void SepEdge(CVector2& a, CVector2& b);
void SepTriDo(CVector2& a, CVector2& b, CVector2& c);
void SepTriEnd();
// One filled triangle in mapping coordinates.
void SepTri(CVector2& a, CVector2& b, CVector2& c);
// True when a mask byte in [x0, x1) x [y0, y1) is set.
bool SepPlain(int x0, int y0, int x1, int y1);
// The islands of an n x n grid over the mask into Seps (at most SEPS_MAX kept): the next free
// label when there are two islands or more, else -1.
int Calc(int n);
void SepOptimize();
// The first triangle with the directed edge b to a, or -1.
int SepArr(int a, int b);
void SepRecurs(int face, int label);
void SepCompletion(int label);
struct SepQuads;
bool SepInter(SepQuads* a, SepQuads* b);
bool SepValid();
// Crops of island k's rectangle from width x height RGBA pixels: masked (texels with a covered
// texel within one step, else transparent black) into the first free slot (its number, or -1),
// or into out, plain or masked.
int SepCalcTextures(char* pixels, int width, int height, int k);
void SepCalcTexturesOnly(char* pixels, int width, int height, int k, IMAGE_DATAS* out);
void SepCalcTexturesOnlyMask(char* pixels, int width, int height, int k, IMAGE_DATAS* out);
// A new mask of the slot's size filled from the selected faces (tag2 1) on texture tex (a face
// whose mapping coordinates are not all numbers is skipped); the working mask SepMask is left as
// it was. The caller frees it. Null for a slot without pixels.
unsigned char* MaskSelectedFacesTexture(int tex, CObject3D* obj);
unsigned char* MaskSelectedFacesBump(int tex, CObject3D* obj);
// Copies of the w x h top-left block of img into data at (x, y), rows of stride pixels: straight
// or transposed, RGBA or one byte a pixel.
void PTTS_PasteTextureim(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img);
void PTTS_PasteTexture90im(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img);
void PTTS_PasteBumpim(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img);
void PTTS_PasteBump90im(int, char* data, int x, int y, int w, int h, int stride, IMAGE_DATAS* img);
// Dissimilarity of two w x h RGBA images: w x h less 1, 2, then 3 for each pair of a run of
// similar pixels (channel differences summing to 3 or less); black pairs skipped.
int ComparePTex(unsigned char* a, unsigned char* b, int w, int h);
