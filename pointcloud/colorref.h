// Texture regeneration from a reference object: after a remesher has made a new mesh (the target),
// it gets one fresh texture painted from what the reference looks like at its surface. The
// target's faces are cut into near-flat patches; each patch is looked at orthographically along
// its mean normal and painted into a rectangle of texels by a worker thread of its own (the
// reference software-rendered, or its coloured points splatted, or in projection mode colours
// ray-cast from the scene's added objects, pointcloud/projectors.h); the rectangles are packed
// into one atlas (at most 16,384 texels a side) in a free texture slot of the edited scene, its
// empty texels filled (pointcloud/shading.h), and every face is mapped into its patch's rectangle.
//
// Threads: the run's own thread alone changes the target, the reference and the globals below; up
// to COLREF_NB workers (at most 64) paint patches at once, each in its own job slot, handing the
// slot back by its done byte (release; the run reads it with acquire) and joined before the slot
// is used again. Workers read the target's local positions, a compact copy of the reference made
// before any of them starts, the scene's texture slots and added objects, and write only their
// patch's buffers. A patch's pixels depend on nothing else, so any number of slots gives the same
// bytes. The new slot reaches the render device through UploadTextureDeferred (scene/
// textureslots.h), served by the main loop.
#pragma once

#include "core/maths.h"

#include <atomic>
#include <vector>
#include <thread>

class CObject3D;

// The texture of one patch.
struct Texs {
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;  // width x height RGBA (malloc), owned by the run until packed
    float* depth = nullptr;           // one depth difference per texel, or null (bump maps off)
    int reserved = 0;
};

constexpr int COLORREF_SLOTS = 512;   // job slots in the table
constexpr int COLORREF_THREADS = 64;  // slots that can be in use at once

// One job slot.
// The compact reference copy's faces by grid cell of their sphere centres, with each cell's
// sphere round its faces' spheres: a worker passes over a cell whose sphere cannot reach its
// patch's rectangle (a pass over every face for each patch cost the patches times the faces).
// The faces whose sphere is no number are in no cell: every worker tests them.
struct ColorRefCells {
    std::vector<int> start, faces, always;
    std::vector<CVector> centre;
    std::vector<float> radius;
};
// The cells of a compact reference copy (each face's sphere in its Center and coef).
void ListColorRefCells(const CObject3D* referenceCopy, ColorRefCells& cells);

struct ColorRefJob {
    CObject3D* target = nullptr;
    CObject3D* reference = nullptr;  // the caller's reference (its grid serves point clouds), or null
    int patch = 0;                   // from 1
    Texs texture;
    std::atomic<unsigned char> done{1};  // 1: free or finished; the worker stores 1 last (release)
    CVector viewMin, viewMax;        // patch bounds in view space, with margins
    CVector localMin, localMax;      // patch bounds in the target's local space, with margins
    CMatrix view, alignment;
    CVector direction;               // the patch's mean normal
    int flag = 0;                    // the run's flag argument
    // Filled by the run for its worker: the patch's faces as a light copy sharing the target's
    // vertices (QuickDup2 of those faces; freed by the worker), and the compact copy of a mesh
    // reference that every worker of the run reads (owned by the run; each face's bounding sphere
    // in its Center and coef).
    CObject3D* patchFaces = nullptr;
    const CObject3D* referenceCopy = nullptr;
    const ColorRefCells* referenceCells = nullptr;  // the copy's cells (owned by the run), or null
};

extern ColorRefJob datacolorref[COLORREF_SLOTS];
extern std::thread ths[COLORREF_THREADS];
// Job slots in use: -1 until the first job, then min(2 x processors, 64); a caller may set it
// (1 to 64) before a run.
extern std::atomic<int> COLREF_NB;

// Globals of a run (plain ints unless said; one run at a time).
extern int PROJECT_COLOREF_POINTCLOUD;       // the reference is a point cloud coloured per vertex
extern int STRICT_MAPPING_COLORREF;          // tighter patches and the packer's strict layout
// Set by the callers: 0 normal; nonzero: projection mode (colours ray-cast from the scene's added
// objects); 111 also skips the rendering of the reference. A run without reference sets it for
// itself and leaves it at 0.
extern int POINTCLOUD_PROJECT_ADDITIONNALS;
// A square vertex-colour texture already mapped on the target, blended in by the workers, its
// side, and the run's copy of the target that carries its mapping.
extern char* PROJECT_COLOREF_POINTCLOUD_PTRTEX;
extern int PROJECT_COLOREF_POINTCLOUD_SIZE;
extern CObject3D* PROJECT_COLOREF_POINTCLOUD_OBJ;
// Point size of the viewer (1 at start; the view sets it) and the scene's view scale (15 for a
// new scene, 10 once the editor made an object): point-cloud references are splatted in dots of
// int(PROJECT_COLOREF_POINTCLOUD_SCALE x 12 / COLORREF_VIEW_SCALE + 1).
extern float PROJECT_COLOREF_POINTCLOUD_SCALE;
extern float COLORREF_VIEW_SCALE;
// Patches a run makes at most: the rows of texcoo (524,288); tests lower it.
extern int COLORREF_PATCH_LIMIT;
// Images the last bake packed: patches of GenerateTextureFromVerticesColorRef, groups of the bakes
// by face groups (0 when it made none).
extern int COLORREF_PATCHES;
// 256 bytes of 255: the 8 x 8 white texture of the target's depth pass, filled once at start.
extern unsigned char blanc[256];

// Paints a new texture for target from reference (a textured mesh; with pointCloud set, a point
// cloud coloured per vertex; null: colours ray-cast from the scene's added objects). flag set:
// size budget 6144, looser patch growth and the reference drawn at its own depth. True when a
// texture was made: the target's faces then carry its slot and the patch ids in their lightmap
// numbers; false when no patch could be made (or the texture could not be stored: more patches
// than the tile table holds, patches too thin to shrink under 16,384 a side, no free slot), with
// no slot taken. Shows "Remeshing Textures..." in the progress bar.
bool GenerateTextureFromVerticesColorRef(CObject3D* target, CObject3D* reference, int pointCloud, int flag);
bool GenerateTextureFromVerticesColorRef(CObject3D* target, CObject3D* reference, int pointCloud);
// Takes the first free slot below COLREF_NB (yielding until one is), fills it and starts
// COLORREF_thread on it.
void UploadThreadColorRef(CObject3D* target, CObject3D* reference, CVector& direction, int patch, Texs* texture,
                          CVector& viewMin, CVector& viewMax, CVector& localMin, CVector& localMax, CMatrix& view,
                          CMatrix& alignment, int flag, CObject3D* patchFaces, const CObject3D* referenceCopy,
                          const ColorRefCells* referenceCells = nullptr);
// Returns once every used slot is done, with their threads joined.
void WaitThreadColorRef();
// The patch worker: paints job->texture from the reference seen through the job's view.
void COLORREF_thread(ColorRefJob* job);
