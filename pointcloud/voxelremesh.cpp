/*
 * Rebuilds an object's surface by sweeping rays through it into a byte volume, smoothing that
 * volume and extracting a welded iso-surface from it. Frame fixes the widened box and the
 * voxel-to-object matrix; the sweeps fill one volume per axis, a vote merges them, and Extract,
 * Orient and PlaceVoxelMesh turn the result into a mesh in the source's frame. Surface serves the
 * two entry points that keep the source's texture number, Rebuild the two that make a spherical
 * colour texture or none. The steps share process-wide settings such as
 * RAYON_MINIMAL_COLLIDE_REMODEL, so the entry points that remesh hold RemeshLock throughout.
 * Refused input gives a duplicate of the source, while null means the command was cancelled.
 */
#include "pointcloud/voxelremesh.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "image/resample.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/cancel.h"
#include "pointcloud/colorref.h"
#include "pointcloud/faceproximity.h"
#include "pointcloud/remap.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"
#include "pointcloud/voxelise.h"
#include "procedural/volum.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Voxels per axis, indexed by a quality or mode that the entry points have checked to be 0 to 3.
// Memory grows with the cube: 50 gives 125,000 bytes per volume, 200 gives 8,000,000.
const int VOXEL_REMESH_RESOLUTION[4] = {50, 100, 150, 200};

namespace {

constexpr float PI_F = 3.14159265358979f;

// The widened box and the grid-to-object matrix of a resolution.
struct VoxelFrame {
    // The source's radius, kept because later steps scale their search distances by it.
    float R = 0;
    CVector min, max, size;
    CMatrix M;
    int n = 0;
};

// With `stop`, asked between its passes over the object and in the faces' distances: once it
// said so the frame is incomplete (the caller leaves).
VoxelFrame Frame(CObject3D* source, int n, bool (*stop)() = nullptr)
{
    VoxelFrame f;
    f.n = n;
    f.R = source->CalculateRadius();
    if (stop && stop()) return f;
    CVector lo, hi;
    Box(source, lo, hi);
    // The margin keeps the surface off the faces of the grid, so that empty voxels surround it.
    // With R = 10 the box grows by 2 on every side.
    const float m = 0.2f * f.R;
    f.min = vsub(lo, vmake(m, m, m));
    f.max = vadd(hi, vmake(m, m, m));
    f.size = vsub(f.max, f.min);
    f.M.Id();
    // Maps voxel i to min + i * size / n on each axis, with a scale of its own per axis. Skipped
    // for n <= 0, which ReModelizeObjectVoxel can pass, as the division would have no meaning.
    if (n > 0) f.M.Scaling(f.size.x / (float)n, f.size.y / (float)n, f.size.z / (float)n);
    f.M.Translation(f.min.x, f.min.y, f.min.z);
    // Overwrites a global that outlives this call. ReModelizeObjectSurface and CarryTexture later
    // put other fractions of the radius in it.
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * f.R;
    if (stop && stop()) return f;
    PrecalcDistFaces(source, stop);
    return f;
}

// Reports the reason and hands back a duplicate, so that the caller can tell a refusal from a
// cancel, which gives null.
CObject3D* Refuse(CObject3D* source, const char* why)
{
    POK_INFO(why);
    return source->Duplicate2();
}

// The iso-surface of the smoothed volume at level 15.1, cells of two voxels, welded; in voxel
// coordinates; an object without faces when there is none, or when the command worker was
// cancelled meanwhile (the iso-surface then stops between planes).
CObject3D* Extract(unsigned char* smoothed, int n, float mappingTolerance)
{
    // The buffer stays the caller's and must outlive this call. For n < 2 there is no cell to walk
    // and the result is an object without faces.
    CVolum volume;
    CObject3D* A = nullptr;
    if (n >= 2) {
        VOLUM_K_ITERATIONS = 32;
        volume.SetVolum(smoothed, n);
        // The samples are whole bytes, so none can lie exactly on a level of 15.1: a voxel of 15
        // is below it and one of 16 above.
        volume.SetEquipotentielle(15.1f, 0.0001f);
        volume.step = 2.0f;
        volume.Init();
        volume.Calculate();
        VOLUM_K_ITERATIONS = 3;
        // Must come before volume.Free(), since it reads the volume's own object. A null here,
        // whether from no faces, a cancel or the conversion, becomes an empty object below, so
        // callers never receive null.
        if (volume.Object.nFaces > 0 && !CloudCancelled()) A = ConvertLinear(&volume.Object, SMALLF, mappingTolerance, 1, CloudCancelled);
        volume.Free();
    }
    VOLUM_K_ITERATIONS = 3;
    return A ? A : new CObject3D();
}

// Voxel coordinates to the source's frame; the fields no step sets cleared, so that the same
// source gives the same record whatever the heap held.
void PlaceVoxelMesh(CObject3D* A, const CMatrix& M, short texture)
{
    PlaceResultRecords(A, M, 1.0f, texture);
    // Computed after the placement: the matrix may scale the axes differently, which would tilt
    // normals taken in voxel coordinates.
    A->CalculateNormals(-1);
    A->Modified = 1;
}

// Faces turned when the voxelisation's outward flag disagrees with the source's kind.
void Orient(CObject3D* A, const CObject3D* source, bool outward)
{
    // Status 0 wants an outward surface, any other value an inward one. So Status 0 with outward
    // false is turned, and Status 0 with outward true is kept. Both callers do this before
    // PlaceVoxelMesh computes the normals.
    if (A->nFaces > 0 && ((source->Status == 0 && !outward) || (source->Status != 0 && outward))) A->InverseOrientation();
}

// The remeshers poll the command worker's cancel between their steps and in the sweeps' rows;
// a cancelled remesh frees what it built and gives null (the caller's object stays).
CObject3D* Dropped(CObject3D* made)
{
    // Returns null so that a cancelled step can release its mesh and leave in one statement.
    ReleaseObject(made);
    return nullptr;
}

// Steps 1 to 9 of the surface remesher: the welded, oriented and placed surface, filling the
// progress bar to `to`; null once cancelled.
CObject3D* Surface(CObject3D* source, int quality, VoxelFrame& F, float to)
{
    // Relies on the callers having checked the quality and that the source has a face, since
    // Faces[0] is read below.
    const int n = VOXEL_REMESH_RESOLUTION[quality];
    F = Frame(source, n, CloudCancelled);
    if (CloudCancelled()) return nullptr;
    // The cast comes first so that the whole product is computed in size_t.
    const size_t n3 = (size_t)n * n * n;
    std::vector<unsigned char> z(n3, 0), x(n3, 0), y(n3, 0);
    PrepareRaySource(source);
    if (CloudCancelled()) return nullptr;
    const short texture = source->Faces[0].nT;
    // n samples along an axis have n - 1 gaps between them, 49 for n = 50.
    const CVector s = vscale(F.size, 1.0f / (float)(n - 1));
    CloudProgress sweeps(0.0f, 0.7f * to);
    const bool outward = CalculateMergedVoxel(source, n, z.data(), x.data(), y.data(), F.min, F.max, s.x, s.y, s.z, &sweeps);
    if (CloudCancelled()) return nullptr;
    // The majority of the axes: a voxel marked by one sweep alone is outside. Copying the voxel
    // below it instead grew one sweep's wrong span into a wall along y.
    VoteVolumes(z.data(), x.data(), y.data(), n3);
    // Swapping with an empty vector gives the memory back at once; clear() would keep the
    // capacity. From here z holds the voted volume and x, zeroed, is reused as the output of the
    // smoothing.
    std::vector<unsigned char>().swap(y);
    std::fill(x.begin(), x.end(), 0);
    SmoothVolume(z.data(), x.data(), n, true);
    CloudProgress(0.0f, 1.0f)(0.8 * to);
    if (CloudCancelled()) return nullptr;
    CObject3D* A = Extract(x.data(), n, SMALLF2);
    if (CloudCancelled()) return Dropped(A);
    Orient(A, source, outward);
    PlaceVoxelMesh(A, F.M, texture);
    CloudProgress(0.0f, 1.0f)(to);
    return A;
}

// The source's texture carried onto A in two remap passes; false (A released, null) once the
// command worker is cancelled.
bool CarryTexture(CObject3D* source, CObject3D*& A, const VoxelFrame& F)
{
    // A is taken by reference because the split below replaces the object. The first remap pass
    // works on the whole mesh; the second runs after the faces it left unmapped have been split.
    source->SetF012Near();
    // visited is the record of the remap: a face still at 0 after the first pass counts as
    // unmapped.
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].visited = 0;
    const int T = RemapWorkerCount();
    // Length of one voxel's diagonal in object units, handed to the jobs next to the radius.
    const float D = F.n > 1 ? vscale(F.size, 1.0f / (float)(F.n - 1)).Norme() : 0.0f;
    REMAP_CLOSE_TO_CLOSE = 0;
    const float saved = RAYON_MINIMAL_COLLIDE_REMODEL;
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.15f * F.R;
    std::vector<RemapJob> jobs(T);
    // Gives each of the T jobs its range of the target's faces. It has to run again whenever the
    // target changes, because both the pointer and the face count go stale.
    auto assign = [&](CObject3D* target) {
        const std::vector<std::pair<int, int>> ranges = RemapRanges(target->nFaces, T, false);
        for (int k = 0; k < T; k++) {
            jobs[(size_t)k].first = ranges[(size_t)k].first;
            jobs[(size_t)k].end = ranges[(size_t)k].second;
            jobs[(size_t)k].radius = F.R;
            jobs[(size_t)k].voxelDiagonal = D;
            jobs[(size_t)k].target = target;
            jobs[(size_t)k].stopOnCancel = true;
        }
    };
    // Undoes everything the function has set up: the jobs' sources, both globals and A itself. It
    // must therefore be the last thing done before returning false.
    auto cancelled = [&] {
        if (!CloudCancelled()) return false;
        ReleaseRemapSources(jobs);
        REMAP_CLOSE_TO_CLOSE = 1;
        RAYON_MINIMAL_COLLIDE_REMODEL = saved;
        A = Dropped(A);
        return true;
    };
    assign(A);
    // The sources are prepared once and serve both passes; they are released after the second or
    // by the cancel path.
    PrepareRemapSources(jobs, source);
    RunRemapJobs(jobs);
    if (cancelled()) return false;
    CloudProgress(0.0f, 1.0f)(0.85);
    // The unmapped faces close to the source are split once and probed again.
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = 0;
    // Marks the three corners of each unmapped face for the split. The tags were cleared just
    // before, so marks left by earlier steps do not count.
    for (int f = 0; f < A->nFaces; f++)
        if (A->Faces[f].visited == 0) A->Faces[f].p0->tag = A->Faces[f].p1->tag = A->Faces[f].p2->tag = 1;
    CObject3D* S = A->SplitEdges2();
    ReleaseObject(A);
    A = S;
    // The split made a new object, so its face distances have to be computed before the jobs use
    // it.
    PrecalcDistFaces(A);
    assign(A);
    REMAP_CLOSE_TO_CLOSE = 1;
    RunRemapJobs(jobs);
    if (cancelled()) return false;
    ReleaseRemapSources(jobs);
    A->SetMappingVerticesFromFaces();
    // The tags were only working marks for the split; the result leaves with them at 0.
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag = 0;
    REMAP_CLOSE_TO_CLOSE = 1;
    RAYON_MINIMAL_COLLIDE_REMODEL = saved;
    return true;
}

}  // namespace

CObject3D* ReModelizeObjectSurface(CObject3D* source, int quality, int textureMode)
{
    // Held to the end because the steps change globals. The mutex is recursive, so a thread that
    // already holds it can enter again.
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (quality < 0 || quality > 3) return Refuse(source, "The quality must be 0 to 3.");
    if (source->nFaces <= 0) return Refuse(source, "The object has no face to remesh.");
    VoxelFrame F;
    CObject3D* A = Surface(source, quality, F, 0.6f);
    if (!A) return nullptr;
    // Replaces the 0.01 R left by Frame. CarryTexture raises it to 0.15 R for its own passes and
    // then restores this value.
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.1f * F.R;
    PrecalcDistFaces(A);
    if (A->nFaces > 0) {
        if (textureMode == 1) {
            // A failure without a cancel is only reported: the mesh is still returned. Any
            // textureMode other than 1 carries the source's texture over instead.
            if (!GenerateTextureFromVerticesColorRef(A, source, 0, 0) && !CloudCancelled())
                POK_INFO("Object is obsolete with this triangulation");
            if (CloudCancelled()) return Dropped(A);
        } else if (!CarryTexture(source, A, F)) {
            // CarryTexture has already released A, so there is nothing left to drop.
            return nullptr;
        }
    }
    RemeshHeaderTransfer(A, source);
    return A;
}

CObject3D* VoxelVolum(CObject3D* source, int quality)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (quality < 0 || quality > 3) return Refuse(source, "The quality must be 0 to 3.");
    if (source->nFaces <= 0) return Refuse(source, "The object has no face to remesh.");
    VoxelFrame F;
    // The surface alone, without a texture step, so it may fill the progress bar to the end.
    CObject3D* A = Surface(source, quality, F, 1.0f);
    if (!A) return nullptr;
    RemeshHeaderTransfer(A, source);
    return A;
}

// Longitude around y gives the column and latitude the row of a w x w texture. For w = 16 the
// direction (1, 0, 0) has theta = pi / 2 and phi = 0, hence column 4 and row 8. The length does
// not matter, only the direction from the origin.
bool SphericalTexel(float x, float y, float z, int w, int& column, int& row)
{
    const float r = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(r > 0)) return false;
    float theta;
    if (z > 0) {
        theta = std::atan(x / z);
        // Brings the quarter with x < 0 from negative angles up to 3 pi / 2 to 2 pi, so the column
        // is not negative.
        if (theta < 0) theta += 2 * PI_F;
    } else if (z < 0) {
        theta = PI_F - std::atan(x / -z);
    } else {
        theta = x > 0 ? PI_F / 2 : 3 * PI_F / 2;
    }
    // Rounding can push y / r slightly past 1, where asin would give NaN.
    const float phi = std::asin(std::fmax(-1.0f, std::fmin(1.0f, y / r)));
    column = (int)(theta / (2 * PI_F) * (float)w) % w;
    row = (int)((phi + PI_F / 2) * (float)w / PI_F) % w;
    return column >= 0 && row >= 0;
}

// Alpha is the occupancy mark: 0 is a hole, 255 a colour. Filling happens in place, so within one
// pass a colour can run on through a hole toward higher x and y, but it moves only one texel per
// pass toward lower ones.
void FillTextureHoles(unsigned char* t, int w)
{
    auto at = [t, w](int x, int y) { return t + 4 * ((size_t)y * w + x); };
    for (int pass = 0; pass < 4; pass++)
        for (int x = 1; x < w - 1; x++)
            for (int y = 1; y < w - 1; y++) {
                unsigned char* p = at(x, y);
                if (p[3] != 0) continue;
                const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& a : around) {
                    const unsigned char* q = at(a[0], a[1]);
                    if (q[3] != 255) continue;
                    p[0] = q[0];
                    p[1] = q[1];
                    p[2] = q[2];
                    p[3] = 255;
                    break;
                }
            }
    // Holes that remain, including those on the border which the passes skip, become white, and
    // the whole texture becomes opaque.
    for (int k = 0; k < w * w; k++) {
        unsigned char* p = t + 4 * (size_t)k;
        if (p[3] == 0) p[0] = p[1] = p[2] = 255;
        p[3] = 255;
    }
}

namespace {

// The main sequence of the colour remesher; slot < 0: no colour texture (faces of number 1023).
CObject3D* Rebuild(CObject3D* source, int n, int slot, int side)
{
    VoxelFrame F = Frame(source, n, CloudCancelled);
    if (CloudCancelled()) return nullptr;
    // Below two voxels per axis nothing is swept: the volumes stay empty, Extract gives an object
    // without faces, and that object is returned.
    const bool sweeps = n >= 2;
    const size_t n3 = sweeps ? (size_t)n * n * n : 0;
    std::vector<unsigned char> z(n3, 0), x(n3, 0), y(n3, 0);
    PrepareRaySource(source);
    if (CloudCancelled()) return nullptr;
    std::vector<unsigned char> texture(slot >= 0 ? (size_t)side * side * 4 : 0, 0);
    bool outward = false;
    if (sweeps) {
        VoxelSweepOptions zo;
        zo.outward = &outward;
        // Paints the colours found where a span enters and leaves the object, at the texels in
        // those directions from the origin. A later span overwrites an earlier one on the same
        // texel.
        VoxelSpanCallback paint = [&](const RayHit& entry, const RayHit& exit, int i, int j, int z0, int z1) {
            const CVector P[2] = {vmulPoint(vmake((float)i, (float)j, (float)z0), F.M),
                                  vmulPoint(vmake((float)i, (float)j, (float)z1), F.M)};
            const int colour[2] = {entry.colour, exit.colour};
            for (int e = 0; e < 2; e++) {
                int c, r;
                if (!SphericalTexel(P[e].x, P[e].y, P[e].z, side, c, r)) continue;
                unsigned char* t = &texture[4 * ((size_t)r * side + c)];
                // The colour is packed with its first channel in bits 16 to 23: 0x336699 is stored
                // as 0x33, 0x66, 0x99.
                t[0] = (unsigned char)(colour[e] >> 16);
                t[1] = (unsigned char)(colour[e] >> 8);
                t[2] = (unsigned char)colour[e];
                t[3] = 255;
            }
        };
        if (slot >= 0) {
            zo.colours = true;
            // Only the address is stored, so paint has to live until the z sweep is done. The x
            // and y sweeps paint nothing.
            zo.span = &paint;
        }
        CloudProgress stage[3] = {{0.0f, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.6f}};
        VoxelSweepOptions xo, yo;
        zo.progress = &stage[0];
        xo.progress = &stage[1];
        yo.progress = &stage[2];
        VoxelSweep(source, 2, z.data(), n, F.min, F.max, zo);
        VoxelSweep(source, 0, x.data(), n, F.min, F.max, xo);
        VoxelSweep(source, 1, y.data(), n, F.min, F.max, yo);
        if (CloudCancelled()) return nullptr;
        VoteVolumes(z.data(), x.data(), y.data(), n3);
    }
    std::vector<unsigned char>().swap(y);
    std::fill(x.begin(), x.end(), 0);
    if (slot >= 0) FillTextureHoles(texture.data(), side);
    if (sweeps) SmoothVolume(z.data(), x.data(), n);
    CloudProgress(0.0f, 1.0f)(0.65);
    if (CloudCancelled()) return nullptr;
    CObject3D* A = Extract(x.data(), n, SMALLF2);
    if (CloudCancelled()) return Dropped(A);
    CloudProgress(0.0f, 1.0f)(0.8);
    Orient(A, source, outward);
    PlaceVoxelMesh(A, F.M, (short)(slot >= 0 ? slot : 1023));
    CObject3D* C = A;
    if (A->nFaces > 0) {
        // Each step yields a new object and the former one is released right after, so a single
        // mesh is owned at each cancel check.
        CObject3D* B = A->PlanarOptimize();
        ReleaseObject(A);
        if (CloudCancelled()) return Dropped(B);
        CloudProgress(0.0f, 1.0f)(0.9);
        B->SphericalMapping();
        C = ConvertLinear(B, SMALLF, SMALLF2, 1, CloudCancelled);
        ReleaseObject(B);
        if (!C) C = new CObject3D();
        if (CloudCancelled()) return Dropped(C);
    }
    // The colour texture goes into its slot once nothing can cancel the remesh any more.
    if (slot >= 0) {
        unsigned char* big = (unsigned char*)std::malloc(texture.size());
        std::memcpy(big, texture.data(), texture.size());
        // Each call doubles the side, so mode 0 goes from 16 to 32 to 64 and mode 3 from 64 to
        // 256.
        big = textureupscale(big, side, side);
        big = textureupscale(big, 2 * side, 2 * side);
        LoadTexturePTR(slot, big, 4 * side, 4 * side, 100, 0, 0, 0, 0);
        std::free(big);
    }
    CloudProgress(0.0f, 1.0f)(1.0);
    RemeshHeaderTransfer(C, source);
    return C;
}

}  // namespace

CObject3D* ReModelizeObject(CObject3D* source, int mode)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (mode < 0 || mode > 3) return Refuse(source, "The mode must be 0 to 3.");
    if (source->nFaces <= 0) return Refuse(source, "The object has no face to remesh.");
    // Looked up before the long work, so that a full texture table is refused at once.
    const int slot = Scene.GetIndexTextureNotUsed();
    if (slot < 0) return Refuse(source, "There is no free texture slot for the colour texture.");
    return Rebuild(source, VOXEL_REMESH_RESOLUTION[mode], slot, 16 * (mode + 1));
}

CObject3D* ReModelizeObjectVoxel(CObject3D* source, int n)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (source->nFaces <= 0) return Refuse(source, "The object has no face to remesh.");
    return Rebuild(source, n, -1, 0);
}

// A single z sweep without the vote, followed by a direct projection of the source's mapping onto
// the new vertices. Only Extract looks at the cancel here, so a cancelled call gives an object
// without faces rather than null.
CObject3D* ReModelizeObjectTest(CObject3D* source, int mode)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    if (mode < 0 || mode > 3) return Refuse(source, "The mode must be 0 to 3.");
    if (source->nFaces <= 0) return Refuse(source, "The object has no face to remesh.");
    const int n = VOXEL_REMESH_RESOLUTION[mode];
    VoxelFrame F = Frame(source, n);
    const size_t n3 = (size_t)n * n * n;
    std::vector<unsigned char> v(n3, 0), smoothed(n3, 0);
    PrepareRaySource(source);
    VoxelSweepOptions zo;
    zo.loneCrossing = false;
    zo.negateNormals = source->Status == 0;
    VoxelSweep(source, 2, v.data(), n, F.min, F.max, zo);
    SmoothVolume(v.data(), smoothed.data(), n);
    CObject3D* A = Extract(smoothed.data(), n, 1000.0f);
    PlaceVoxelMesh(A, F.M, source->Faces[0].nT);
    // Brings both meshes into the same box of 0 to 1 per axis, so that distances between them do
    // not depend on the object's size.
    auto normalised = [&F](const CVector& p) {
        return vmake((p.x - F.min.x) / F.size.x, (p.y - F.min.y) / F.size.y, (p.z - F.min.z) / F.size.z);
    };
    for (CObject3D* o : {A, source})
        for (int i = 0; i < o->nVertices; i++) {
            // Overwrites the working fields of the source as well; its stored positions are only
            // read.
            o->Vertices[i].Calc = normalised(o->Vertices[i].Stok);
            o->Vertices[i].NormCalc = o->Vertices[i].Norm;
        }
    for (int j = 0; j < A->nFaces; j++) A->Faces[j].NormCalc = A->Faces[j].Norm;
    PrecalcDistFacesCalc(source);
    PrecalcDistFacesCalc(A);
    // Squared once here, to be compared with squared distances in the loop below without a root
    // per pair.
    for (int f = 0; f < source->nFaces; f++) source->Faces[f].coef *= source->Faces[f].coef;
    for (int i = 0; i < A->nVertices; i++) {
        CVertex& v = A->Vertices[i];
        float best = 10000.0f;
        // A unit normal gives a segment reaching 4 to either side, more than the unit box's
        // diagonal of about 1.73, so it crosses the whole box.
        CVector a = vsub(v.Calc, vscale(v.NormCalc, 4.0f)), b = vadd(v.Calc, vscale(v.NormCalc, 4.0f));
        for (int f = 0; f < source->nFaces; f++) {
            CFace& F2 = source->Faces[f];
            // The cheap distance test comes first and spares most intersections, as every vertex
            // is tried against every source face.
            if (!(vdist2(v.Calc, F2.Center) < F2.coef) || !source->IntersectFace(a, b, &F2)) continue;
            // HitPoint belongs to the latest intersection, so it is read before the next face is
            // tried. The nearest hit wins; a vertex without one keeps the mapping it had.
            const float d2 = vdist2(source->Rare->HitPoint, v.Calc);
            if (d2 < best) {
                best = d2;
                v.Map = FaceMapCoord(source, f, source->Rare->HitPoint);
            }
        }
    }
    A->Modified = 1;
    if (A->nVertices > 0) {
        // The centre is stored before Centered() runs, so that Coo records where the mesh stood.
        A->Coo = A->Center();
        A->Centered();
    }
    return A;
}
