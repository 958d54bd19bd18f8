// Tiling of face regions with bent copies of a reference object, stored as added objects.
#include "modelling/autopatch.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/bendbinding.h"
#include "modelling/boxes.h"
#include "modelling/flatten.h"
#include "modelling/planecut.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

constexpr int ADDED_MAX = 8192;
// Copies along one axis of a region beyond which the tiling is refused (a reference tiny against
// the region would otherwise run for ever and overflow the counts).
constexpr double TILES_PER_AXIS_MAX = 4096;

const char* const FULL_MESSAGE = "The scene holds 8192 added objects: the copy was not added.";

struct Sizes {
    float sizeX, sizeZ, maxY;
};

CObject3D* addedAt(int i)
{
    if (i < 0 || i >= Scene.NbAddedObjects || i >= ADDED_MAX || !Scene.AddedObjects) return nullptr;
    return Scene.AddedObjects[i];
}

// A reference that stands in for an added object is measured by that object's vertices. With no
// vertices at all the result stays at -100000.
float maxYOf(CObject3D* reference)
{
    CObject3D* source = reference;
    if (reference->ImpostorIndex >= 0 && addedAt(reference->ImpostorIndex)) source = addedAt(reference->ImpostorIndex);
    float maxY = -100000.0f;
    for (int i = 0; i < source->nVertices; i++) maxY = std::fmax(maxY, source->Vertices[i].Stok.y);
    return maxY;
}

// Width and depth come from the reference's own box, while the height may come from the object its
// ImpostorIndex names.
Sizes sizesOf(CObject3D* reference)
{
    CVector mn, mx;
    Box(reference, mn, mx);
    return {mx.x - mn.x, mx.z - mn.z, maxYOf(reference)};
}

// The added-object array has room for a new copy, or the copies join an existing group object.
bool roomForCopies()
{
    if (POZADDED_SINGLE && addedAt(POZADDED_SINGLE_START)) return true;
    return Scene.NbAddedObjects < ADDED_MAX;
}

void clearMarks(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
}

// Other values of MODECUT leave the part as it is.
void flatten(CObject3D* B)
{
    if (MODECUT == 2) FlattenEdgesZero(B, CHECK_FLATTEN);
    else if (MODECUT == 3) FlattenEdgesShortZero(B, CHECK_FLATTEN);
}

}  // namespace

// Merges the piece into the current group or starts a new one. R stays the caller's to release,
// because what is stored is the object made by ConvertLinear.
void StoreSingleCopy(CObject3D* R, bool undo)
{
    if (R->nFaces <= 0) return;
    // The group object may have gone since the last copy. A stale index is reset here so that a
    // new group starts instead.
    if (POZADDED_SINGLE_START >= 0 && !addedAt(POZADDED_SINGLE_START)) POZADDED_SINGLE_START = -666;
    if (POZADDED_SINGLE && POZADDED_SINGLE_START >= 0) {
        if (undo) backup_undo(-666666, POZADDED_SINGLE_START);
        CObject3D* G = addedAt(POZADDED_SINGLE_START);
        clearMarks(R);
        CObject3D* D = ConvertLinear(R, SMALLF, SMALLF2);
        if (!D) return;
        // T is built from D's placement, so position and rotation must be carried over before it
        // is computed.
        D->Coo = R->Coo;
        D->Rot = R->Rot;
        // Points go from D's local space to the world and then into G's local space. With D at
        // (5,0,0), G at (2,0,0) and no rotation, D's origin lands at (3,0,0) in G.
        const CMatrix T = PlacementMatrix(D) * PlacementMatrix(G).Inverse4x4();
        for (int i = 0; i < D->nVertices; i++) D->Vertices[i].Stok = vmulPoint(D->Vertices[i].Stok, T);
        G->Add(D);
        G->Modified = 1;
        ReleaseObject(D);
        return;
    }
    if (Scene.NbAddedObjects >= ADDED_MAX) {
        POK_INFO(FULL_MESSAGE);
        return;
    }
    if (undo) backup_undo(-555, 0);
    clearMarks(R);
    CObject3D* D = ConvertLinear(R, SMALLF, SMALLF2);
    if (!D) return;
    D->Coo = R->Coo;
    D->Rot = R->Rot;
    std::memset(D->Name, 0, sizeof D->Name);
    std::strcpy(D->Name, "SINGLE");
    ReleaseKeys(D);
    ResetWO(D);
    // The index is taken before the count grows, so it names the slot filled next. Later copies
    // join this object while POZADDED_SINGLE is set.
    POZADDED_SINGLE_START = Scene.NbAddedObjects;
    Scene.AddedObjects[Scene.NbAddedObjects++] = D;
}

namespace {

// One copy of source placed at Pointer on region r of target, measured on face f; maxY from
// reference. angleY turns the copy's local positions about y first (TagSpec2).
void placeCopy(CObject3D* source, CObject3D* reference, CObject3D* target, int r, int f, float facing, bool turn,
               float angleY)
{
    if (!source || !reference || !target || f < 0 || f >= target->nFaces) return;
    backup_undo(-555, 0);
    if (!roomForCopies()) {
        POK_INFO(FULL_MESSAGE);
        return;
    }
    const float maxY = maxYOf(reference);
    const CVector n = target->Faces[f].NormCalc;
    const CVector P0 = target->Faces[f].p0->Calc;
    // Makes n.x + d zero on a plane 0.6 of the height behind the face: with n = (0,1,0), P0 at y =
    // 10 and maxY = 2, d is -8.8 and the plane lies at y = 8.8.
    const float d = 0.6f * maxY - vdot(n, P0);
    // The region's faces become the target's selection here, so any selection made before is
    // overwritten.
    for (int j = 0; j < target->nFaces; j++) target->Faces[j].tag2 = target->Faces[j].tag == r ? 1 : 0;
    target->Modified = 1;

    CMatrix M;
    M.Id();
    M.RotationDegre(ANGLE_IMPOSTORS_PATCH2, ANGLE_IMPOSTORS_PATCH, 0);
    M.Orientation_y(vmake(0, 0, 0), vscale(n, -facing));
    float ax, ay, az;
    M.Eulers(&ax, &ay, &az);

    CObject3D* copy = source->Duplicate2();
    if (!copy) return;
    // The turn acts on local positions before scaling and placing, so the copy spins about its own
    // y axis and not about a world axis.
    if (turn) {
        CMatrix Y;
        Y.Id();
        Y.RotationDegre(0, angleY, 0);
        for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Stok = vmulPoint(copy->Vertices[i].Stok, Y);
    }
    CMatrix S, I;
    S.Id();
    S.Scaling(RADIUS_IMPOSTORS_PATCHSILLY, RADIUS_IMPOSTORS_PATCHSILLY, RADIUS_IMPOSTORS_PATCHSILLY);
    I.Id();
    copy->Apply(S, I);
    // Eulers gives radians and Rot holds degrees, hence the factor 180/pi.
    copy->Rot = vmake(ax * 57.29578f, ay * 57.29578f, az * 57.29578f);
    // The key state chooses between standing the copy on Pointer and lifting it by its height
    // along the normal. With maxY = 2 and facing 1 the lifted copy sits 2 units out and EFCBOSF is
    // 1.4, against 0.6 without the lift.
    if (TabKeys[329]) {
        copy->Coo = Pointer;
        EFCBOSF = 0.3f * maxY;
    } else {
        copy->Coo = vadd(Pointer, vscale(n, facing * maxY));
        EFCBOSF = 0.7f * maxY;
    }
    copy->Calculate();

    EdgesForCutByObjSelectedFacesTag(copy, target, r);
    FoldOverHinges(copy);
    // From here the copy is in world coordinates: its placement becomes the identity, so that a
    // later Calculate keeps the bent positions.
    copy->Coo = vmake(0, 0, 0);
    copy->Rot = vmake(0, 0, 0);
    copy->CalculateNormals(-1);
    copy->Calculate();

    for (int j = 0; j < copy->nFaces; j++) {
        const CFace& g = copy->Faces[j];
        // One corner with a weight above 0.9 is enough to count the face as flat, so faces on the
        // seam go to the flat part.
        copy->Faces[j].tag = g.p0->Weights[0] > 0.9f || g.p1->Weights[0] > 0.9f || g.p2->Weights[0] > 0.9f ? 1 : 0;
    }
    CObject3D* A = copy->DuplicateSelected2(0);  // the bent part
    CObject3D* B = copy->DuplicateSelected2(1);  // the flat part
    CObject3D* R = nullptr;
    // Without a flat part nothing is stored, even when bent faces exist.
    if (B) {
        flatten(B);
        if (A && A->nFaces > 0) {
            A->Coo = vmake(0, 0, 0);
            A->Rot = vmake(0, 0, 0);
            // The placement is the identity at this point, so world and local positions are the
            // same. The cut plane is given in world coordinates and its result is read back from
            // Calc below.
            for (int i = 0; i < A->nVertices; i++) A->Vertices[i].Calc = A->Vertices[i].Stok;
            CObject3D* C = CutByPlaneSelectedFaces(A, n.x, n.y, n.z, d);
            if (C) {
                for (int i = 0; i < C->nVertices; i++) C->Vertices[i].Stok = C->Vertices[i].Calc;
                C->Add(B);
                // B is released only after C has taken its faces; on the other two paths R is B
                // itself and is released at the end.
                ReleaseObject(B);
                R = C;
            } else {
                R = B;  // nothing of the bent part is kept above the cut
            }
        } else {
            R = B;
        }
    }
    if (A) ReleaseObject(A);
    if (R) {
        R->Rot = vmake(0, 0, 0);
        // The centre must be read before BoundingCentered moves the vertices. Used as the
        // position, it puts the piece back where it was.
        const CVector c = R->BoundingCenter();
        R->BoundingCentered();
        R->Coo = c;
        // No further undo step, since one was taken on entry.
        StoreSingleCopy(R, false);
        ReleaseObject(R);
    }
    ReleaseObject(copy);
}

using Placer = std::function<void(int region, int face)>;

// Tiles region r: one copy when the reference (cell cellX x cellZ) is larger than the region, else
// a grid spaced by half a cell. measuringFace -1: the region's lowest face.
void tileRegion(CObject3D* target, int r, int measuringFace, float facing, float cellX, float cellZ, float spread,
                const Placer& place)
{
    // Vertex tags mark the region's vertices, so that shared ones enter the extents once.
    for (int i = 0; i < target->nVertices; i++) target->Vertices[i].tag = 0;
    CVector normals = vmake(0, 0, 0), centres = vmake(0, 0, 0);
    int count = 0, lowest = -1;
    for (int j = 0; j < target->nFaces; j++) {
        CFace& f = target->Faces[j];
        if (f.tag != r) continue;
        f.p0->tag = f.p1->tag = f.p2->tag = 1;
        if (lowest < 0) lowest = j;
        vaccum(normals, f.NormCalc);
        vaccum(centres, vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f));
        count++;
    }
    if (count == 0) return;
    const int face = measuringFace >= 0 ? measuringFace : lowest;
    CVector N = normals;
    N.Normalise();
    CMatrix F;
    F.Id();
    // The frame's y axis follows the region's averaged normal, so its x and z rows lie in the
    // region. Extents measured there fit a sloping region as well as a level one.
    F.Orientation_y(vmake(0, 0, 0), vscale(N, -facing));
    const CVector XF = F.row(0), ZF = F.row(2);
    const CMatrix Fi = F.Inverse4x4();
    float xmin = 1000000, xmax = -1000000, zmin = 1000000, zmax = -1000000;
    for (int i = 0; i < target->nVertices; i++) {
        if (!target->Vertices[i].tag) continue;
        const CVector p = vmulPoint(target->Vertices[i].Calc, Fi);
        xmin = std::fmin(xmin, p.x);
        xmax = std::fmax(xmax, p.x);
        zmin = std::fmin(zmin, p.z);
        zmax = std::fmax(zmax, p.z);
    }
    const float ex = spread * (xmax - xmin), ez = spread * (zmax - zmin);
    const CVector C = vscale(centres, 1.0f / (float)count);
    // The region's extents are first enlarged by spread, and the single copy needs the cell to
    // exceed both of them.
    if (cellX > ex && cellZ > ez) {
        Pointer = C;
        place(r, face);
        return;
    }
    const double tx = (double)ex / (double)cellX, tz = (double)ez / (double)cellZ;
    // The comparisons are negated so that a NaN is refused too, and they run before the conversion
    // to int, which could overflow otherwise.
    if (!(tx < TILES_PER_AXIS_MAX) || !(tz < TILES_PER_AXIS_MAX)) {
        POK_INFO("The reference is too small for the faces: no copy was placed.");
        return;
    }
    // A region 10 wide with spread 1.3 and a cell of 4 gives 13 / 4 = 3.25, so nX is 3: seven
    // positions 2 apart, from -6 to 6. An axis shorter than its cell gives 0 and a single row.
    const int nX = (int)tx, nZ = (int)tz;
    for (int i = -nX; i <= nX; i++)
        for (int j = -nZ; j <= nZ; j++) {
            // The placing functions take their position from the global Pointer, so it must be set
            // before each call.
            Pointer = vadd(C, vadd(vscale(XF, (float)i * cellX * 0.5f), vscale(ZF, (float)j * cellZ * 0.5f)));
            place(r, face);
        }
}

// Splits target into coplanar regions numbered from 1 in the face tags (only the selected faces
// when some are selected); returns the next free number (1: no region).
int tagRegions(CObject3D* target)
{
    bool selected = false;
    for (int j = 0; j < target->nFaces; j++) {
        target->Faces[j].tag = 0;
        // The selection has to be read now, because placeCopy later overwrites tag2 on the same
        // target.
        if (target->Faces[j].tag2) selected = true;
    }
    target->SetF012();
    target->Calculate();
    if (selected)
        for (int j = 0; j < target->nFaces; j++)
            if (target->Faces[j].tag2 == 0) target->Faces[j].tag = -666;
    int k = 1;
    for (int seed = 0; seed < target->nFaces; seed++) {
        // Tag 0 means not yet assigned. Unselected faces hold -666 and so never start a region.
        if (target->Faces[seed].tag != 0) continue;
        target->TagCoplanarFacesSet(seed, seed, k);
        // The seed gets its number here whatever the search tagged, so every region holds at least
        // one face.
        target->Faces[seed].tag = k;
        k++;
    }
    return k;
}

bool usable(CObject3D* reference, CObject3D* target, const Sizes& s)
{
    if (!reference || !target || target->nFaces <= 0) return false;
    // Written as a negated test so that a NaN size is refused too. The tiling divides by these
    // sizes.
    if (!(s.sizeX > 0) || !(s.sizeZ > 0)) {
        POK_INFO("The reference object has no extent: no copy was placed.");
        return false;
    }
    if (!roomForCopies()) {
        POK_INFO(FULL_MESSAGE);
        return false;
    }
    return true;
}

// The three variants of the Compose tools: 0 the reference, 1 the X mirror, 2 the Z mirror, 3 the
// half turn.
struct Variants {
    // Entry 0 is borrowed from the caller and entries 1 to 3 are owned, so the destructor starts
    // at 1. Copying is disabled because two holders would release the same objects.
    CObject3D* v[4];
    explicit Variants(CObject3D* reference)
    {
        v[0] = reference;
        const float signs[3][2] = {{-1, 1}, {1, -1}, {-1, -1}};  // x, z factors of 1, 2, 3
        for (int k = 0; k < 3; k++) {
            CObject3D* d = reference->Duplicate2();
            for (int i = 0; i < d->nVertices; i++) {
                d->Vertices[i].Stok.x *= signs[k][0];
                d->Vertices[i].Stok.z *= signs[k][1];
            }
            // The half turn negates two axes, which keeps the winding, so only the two mirrors are
            // reversed. Normals are recomputed after that, when the winding is final.
            if (k < 2) d->InverseOrientation();  // a mirror turns the winding inside out
            d->CalculateNormals(-1);
            v[k + 1] = d;
        }
    }
    ~Variants()
    {
        for (int k = 1; k < 4; k++) ReleaseObject(v[k]);
    }
    Variants(const Variants&) = delete;
    Variants& operator=(const Variants&) = delete;
};

void tileAll(CObject3D* reference, CObject3D* target, float facing, bool oneCell, const Placer& place)
{
    const Sizes s = sizesOf(reference);
    if (!usable(reference, target, s)) return;
    const int regions = tagRegions(target);
    // Copies turned by varying angles have no fixed width and depth, so the smaller side serves
    // both axes: a 4 by 2 reference is laid on 2 by 2 cells, with 1 unit between copies.
    const float cx = oneCell ? std::fmin(s.sizeX, s.sizeZ) : s.sizeX;
    const float cz = oneCell ? std::fmin(s.sizeX, s.sizeZ) : s.sizeZ;
    for (int r = 1; r < regions; r++) {
        backup_undo(-555, 0);
        // Forgetting the group before each region gives each region a group object of its own.
        POZADDED_SINGLE_START = -666;
        tileRegion(target, r, -1, facing, cx, cz, 1.3f, place);
    }
}

}  // namespace

void AutoPatchSillyReplicateTag(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing)
{
    // The copied shape is ReplicateAdded, while reference supplies only the height.
    placeCopy(ReplicateAdded, reference, target, regionTag, face, facing, false, 0);
}

void AutoPatchSillyReplicateTagSpec(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing)
{
    placeCopy(reference, reference, target, regionTag, face, facing, false, 0);
}

void AutoPatchSillyReplicateTagSpec2(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing,
                                     float angleY)
{
    placeCopy(reference, reference, target, regionTag, face, facing, true, angleY);
}

void AutoPatchSillyReplicate(CObject3D* reference, CObject3D* target, float facing)
{
    tileAll(reference, target, facing, false, [&](int r, int f) {
        AutoPatchSillyReplicateTag(reference, target, r, f, facing);
    });
}

void AutoPatchSillyReplicateCompose(CObject3D* reference, CObject3D* target, float facing)
{
    // Checked here because the Variants constructor duplicates the reference at once, before
    // tileAll can test anything.
    if (!reference) return;
    // The variants must outlive the tiling, since the callback picks from them by reference for
    // each copy.
    Variants variants(reference);
    tileAll(reference, target, facing, false, [&](int r, int f) {
        CObject3D* v = variants.v[std::rand() % 4];
        AutoPatchSillyReplicateTagSpec(v, target, r, f, facing);
    });
}

void AutoPatchSillyReplicateComposeRotate(CObject3D* reference, CObject3D* target, float facing, int angleStep)
{
    if (!reference) return;
    Variants variants(reference);
    tileAll(reference, target, facing, true, [&](int r, int f) {
        CObject3D* v = variants.v[std::rand() % 4];
        // With angleStep 90 the remainder runs from 0 to 89, and taking off 45 gives whole degrees
        // from -45 to 44.
        const int draw = std::rand();
        // A step below 1 gives no turn (the draw is still taken, so the sequence stays the same).
        const float angle = angleStep >= 1 ? (float)(draw % angleStep - angleStep / 2) : 0.0f;
        AutoPatchSillyReplicateTagSpec2(v, target, r, f, facing, angle);
    });
}

void AutoPatchSillyReplicatePointer(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing)
{
    const Sizes s = sizesOf(reference ? reference : target);
    if (!usable(reference, target, s)) return;
    // tileRegion measures world positions and normals, so they are refreshed first. The regions
    // are not tagged here: the face tags must already hold regionTag.
    target->Calculate();
    backup_undo(-555, 0);
    POZADDED_SINGLE_START = -666;
    // The caller's face is used for measuring instead of the region's lowest one.
    tileRegion(target, regionTag, face, facing, s.sizeX, s.sizeZ, 1.2f, [&](int r, int f) {
        AutoPatchSillyReplicateTag(reference, target, r, f, facing);
    });
}
