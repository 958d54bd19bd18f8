// The raytracer: images of the scene `Scene` as the camera `Camera` with the view `MVIEW` sees it,
// rendered row by row on worker threads (one per processor, at most 32) and saved as PNG: colours
// (supersampled), flat colours, depth, normals, mapping and two stereo pairs.
//
// Each render prepares the scene (Tags: world data, edge planes, box trees and a bounding-volume
// hierarchy per mesh, by jobs on the render's worker count), then every worker casts its own rays
// through its RAYCAST object, which holds that worker's hit results; the scene is only read while
// workers run (rays move into a plant's frame rather than the plant's meshes to the plant, and
// into a referenced mesh's frame for the added objects that show it). Posed instances (the scene's clone records) cast shadows:
// those posed by bones or morph keys get a posed copy of the mesh, shared by the records of one
// pose, when the scene is prepared, so workers never place a shared mesh.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "mesh/object3d.h"

#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

constexpr int RAY_MAX_THREADS = 32;
// Clone records of the scene that cast shadows in a render.
constexpr int RAY_POSED_RECORDS = 1024;
// The corners that the posed copies of one render may hold together (1 << 24, about 200 MB);
// records whose copy would pass it cast no shadow, and the user is told.
extern size_t RAY_POSED_CORNERS;

// The raytracer's own words of an object (CObject3D::RayTracerTable). Inverted faces: non-zero
// when the object's faces are turned inside out (its rays meet the faces turned along them, its
// normals are negated for shading and its root box is tested).
enum { RAY_INVERTED_FACES = 0 };
// Read without making the object's table (the render's workers read it side by side).
inline int InvertedFaces(const CObject3D* o) { return o->RayTracerTable[RAY_INVERTED_FACES]; }
inline void SetInvertedFaces(CObject3D* o, int v) { o->RayTracerTable[RAY_INVERTED_FACES] = v; }


// The view the raytracer renders: the 3D view's size (rays are shot through it; the editor sets
// it), the output image's size (the export options, 640 x 480 at start), the view matrix (the
// editor's).
extern int RENDERX, RENDERY;
extern int TRI_screen_x, TRI_screen_y;
extern CMatrix MVIEW;
// Non-zero: camera rays that miss show the environment probe.
extern int TAG_ANIM_DRAWENV;
// Pixels made at their first read, once, by whichever thread reads first (a render's workers
// included); the maker keeps them.
class ProbePixelsMaker {
public:
    virtual ~ProbePixelsMaker() = default;
    const unsigned char* pixels() const {
        std::call_once(once, [this] { made = make(); });
        return made;
    }

protected:
    // The pixels (null: none), of the probe's width and height.
    virtual const unsigned char* make() const = 0;

private:
    mutable std::once_flag once;
    mutable const unsigned char* made = nullptr;
};
// The environment probe: RGBA pixels, rows of `width` (none: null pixels and no maker, camera
// rays that miss are black). With a maker, the pixels are the maker's, made at the first ray that
// reads them (a start that renders nothing never makes them).
struct RayProbe {
    const unsigned char* pixels = nullptr;
    unsigned width = 0, height = 0;
    std::shared_ptr<const ProbePixelsMaker> maker;
};
extern RayProbe probe;
// The probe's pixels: its own, else its maker's (made now if not yet).
const unsigned char* ProbePixels(const RayProbe& p);
// The probe's colour in a direction (black without a probe).
void Environment(CVector direction, int* r, int* g, int* b);
// 666 while an export renders, 0 otherwise.
extern int processing_world_illumination;
// A leaves texel blocks a ray only when its alpha is above this.
extern int ALPHA_LEAVES;
// The device's light slot of worker 0's lamps (worker i uses this + i): 32, so 32 workers stay
// inside the first 64 lights.
extern int RAY_LAMP_BASE;

// One worker's job: a row of samples.
struct RAYs {
    int index;  // worker 0..31
    int mode;   // 0 colour, 1 flat colour, 2 depth, 3 normal, 4 mapping, 5 and 6 stereo second passes
    int x1, x2;  // columns [x1, x2)
    int y;
    int width, height;
    uint8_t* samples;  // 4 bytes per sample, width x height, row-major
};

// What one ray met (the worker's own slots).
struct RayHit {
    int face = -1;
    CVector point = {0, 0, 0};
    float t = 0;
    CVector normal = {0, 0, 0};
};

// Aligned to a cache line: the workers' objects stand side by side in RayCastProc, and each
// worker writes its hit slots at every face test.
class alignas(64) RAYCAST {
public:
    int index = 0;  // worker index: its own hit slots and its own lamp light slot

    void ProcessRay(RAYs* job);

    // The nearest surface on the segment A to B: kind (1 added, 0 world or plant), plant level (-1
    // for objects), object (or plant), face and world point. Ties keep the earlier object and, within a mesh, the earlier face.
    bool raycast_intersect(CVector A, CVector B, int* added, int* level, int* object, int* face, CVector* point,
                           int depth);
    // Whether any surface other than the origin's own lies on the segment.
    bool test_intersect_raytracing(CVector& A, CVector& B, int origin_is_added, int origin_object, int origin_face);
    // Nearest front face of the mesh (facing the ray) with t below best: lowers best, leaves the hit
    // in `hit`.
    bool _intersection(CObject3D* o, CVector& A, CVector& B, float& best);
    // As _intersection on the faces turned along the ray (world objects posed by a bone tree).
    bool _intersection_m(CObject3D* o, CVector& A, CVector& B, float& best);
    // Nearest leaves face (facing the ray for sense above 0) whose texel alpha in `texture` is above
    // ALPHA_LEAVES; the hit goes to `hit`.
    bool intersection_leaves(CObject3D* o, CVector& A, CVector& B, int texture, float sense);
    // The alpha byte of the texture slot's texel under the point (of the mesh's own frame) of the
    // face; 0 when the slot holds no image or the point has no weights.
    int test_alpha(CObject3D* o, int face, CVector point, int texture);
    // One triangle with t below best (edge planes of PrecomputeSides); the hit goes to `hit`.
    bool objIntersectFace(CObject3D* o, CVector& A, CVector& B, int face, float best);
    // The box test against the root of the object's box tree (passes with the test switched off).
    bool AP(CObject3D* o, CVector& A, CVector& B);

    void function_calculate_color(int depth, CVector A, CVector B, CVector dir, int* r, int* g, int* b);
    void function_calculate_color_single(int depth, CVector A, CVector B, CVector dir, int* r, int* g, int* b);
    void function_calculate_normal(int depth, CVector A, CVector B, CVector dir, float* x, float* y, float* z);
    void function_calculate_mapping(int depth, CVector A, CVector B, CVector dir, float* u, float* v, int* texture);

    RayHit hit;
    long cameraHits = 0;  // camera rays (depth 0) that met a surface
};

// The quad P1..P4 (normal n) crosses the segment.
bool intersectABCD(const CVector& A, const CVector& B, const CVector& P1, const CVector& P2, const CVector& P3,
                   const CVector& P4, const CVector& n);
// The line through A and B meets the sphere.
bool test_sphere(const CVector* A, const CVector* B, float cx, float cy, float cz, float r);

// Prepares every world and added object of `Scene` for rays (world data, radius, edge planes, face
// tags cleared, the mesh's hierarchy, and the box tree where the root-box test reads it: added
// objects and world objects turned inside out; the box test is off for the other world objects),
// on RAY_NBTH threads (the processors before the first render).
void Tags();
// As Tags for video frames: hidden world and added objects (WorldVisible, AddedVisible) are left to
// shadow rays, added objects of placement mode 512 are placed by their stored matrices.
void TagsAnim();
// Frees what Tags built (the hierarchies, box trees and posed copies).
void RayRelease();

// Poses of world objects (the posed instances' shadows call these through Tags, on the render's
// thread). SetMorphObject: world data between morph keys a and b at t, placed by M (normals
// blended, normalised, then turned by M's rotation); keys outside the object's are refused.
// SetBonesObject: the bone tree interpolated between keys a and b at t, each vertex skinned by its
// first two bone links (0.92 and 0.08) and placed by M, face normals recomputed; nothing without
// a bone tree. Both leave the object's world data posed.
void SetMorphObject(int object, int key_a, int key_b, float t, CMatrix M);
void SetBonesObject(int object, int key_a, int key_b, float t, CMatrix M);
// An added object's world data placed by M (normals by its rotation), and back from its own
// position and rotation.
void SetAddedObject(int object, CMatrix M);
void RestoreAddedObject(int object);
// The bone tree's current pose kept and given back.
void SaveBonesObject(int object);
void RestoreBonesObject(int object);
// Local positions kept in the second position slot and given back.
void SaveMorphObject(int object);
void RestoreMorphObject(int object);
// Face tags cleared and the object's box tree rebuilt (the one the root-box test reads).
void PobCalc(CObject3D* o);

// Worker count: -1 until the first render, then the processors (at most 32); a caller may set it.
extern std::atomic<int> RAY_NBTH;
extern RAYs rays[RAY_MAX_THREADS];
extern std::atomic<int> RAY_TH_COUNTER[RAY_MAX_THREADS];
extern RAYCAST RayCastProc[RAY_MAX_THREADS];

// Renders the rows from `first` on, up to 16 per worker, on RAY_NBTH workers (the processors at
// first use, at most 32) and waits for them all; returns the number of rows rendered.
int CreateThreadsRaytracing(int mode, int first, int width, int height, uint8_t* samples);

// The still images; false (with a message) when nothing was written.
bool function_raytracing_rendering(const char* path);
bool function_raytracing_rendering_zbuffer(const char* path);
bool function_raytracing_rendering_normals(const char* path);
bool function_raytracing_rendering_mapping(const char* path);
bool function_raytracing_rendering_color_single(const char* path);
bool function_raytracing_rendering2_3d(const char* path);
bool function_raytracing_rendering2_3d_blue(const char* path);

// One frame of the video export: supersampled (2 x 2) or not, written as a JPEG 2000 image into
// the open stream (rate 15 supersampled, 25 plain) or as the PNG file "%s%d.png" of the path and
// the frame number. False when nothing was written.
bool function_raytracing_rendering_jpeg2000(FILE* stream, int supersample, int frame);
bool function_raytracing_rendering_jpeg2000(const char* path, int supersample, int frame);
// The video export's frame count, for the progress caption "Going... (frame / total)".
extern int nb_jpeg2000_total_sequences;
// Changes the caption of the open progress window; the editor sets it (logged as "progress
// CAPTION" until then).
extern void (*SetNameProgressBar)(const char* caption);

// Rays cast and rays that hit by the last render's camera rays (for reports).
extern std::atomic<long> RAY_CAST_COUNT, RAY_HIT_COUNT;
