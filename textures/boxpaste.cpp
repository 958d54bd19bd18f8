/*
 * Encloses selected geometry in a box, for meshes and for point clouds. The mesh tools measure the
 * selection along the world axes, a fitted frame or an upright frame, and hand the box to Paste,
 * which puts it in place of the tagged faces or makes it a new world object. The cloud tools place
 * their box through its own position and hand it to Finish, which deletes the selected points and
 * appends the box to the added objects. In both, tag2 carries the user's selection and tag is the
 * working mark that the fitting steps read, so tagging has to come before fitting.
 */
#include "textures/boxpaste.h"

#include "animation/objecttags.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "modelling/degen.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float START = 10000000.0f;

// Bounds that start inverted, so the first point added sets both ends.
struct Bounds {
    CVector lo = vmake(START, START, START), hi = vmake(-START, -START, -START);
    // Tests for the inverted start state, not for zero size: a single point gives lo.x == hi.x,
    // which is not empty and yields a box of size 0.
    bool empty() const { return lo.x > hi.x; }
    void add(const CVector& p)
    {
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    CVector size() const { return vmake(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z); }
    CVector centre() const { return vmake((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f); }
};

// Accepts null, which SelectedMesh relies on when the meshing returns nothing.
void Release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// A selected box of the given size centred on the origin, each vertex then placed by `place`.
template <class Place>
CObject3D* Box(const CVector& size, Place place)
{
    CObject3D* box = new CObject3D();
    box->Cube(size.x, size.y, size.z);
    for (int v = 0; v < box->nVertices; v++) {
        // Positions are changed before the normals are calculated, so the normals follow any
        // rotation done by place. Setting tag2 leaves the new box selected.
        box->Vertices[v].Stok = place(box->Vertices[v].Stok);
        box->Vertices[v].tag2 = 1;
    }
    box->CalculateNormals(-1);
    return box;
}

bool Shift() { return TabKeys[329] != 0; }

// Appends to the world (added) list; false with a message when the table is full.
bool Append(CObject3D* o, bool added)
{
    // A reference, so the increment below moves the counter that belongs to the chosen table.
    int& count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    CObject3D** table = added ? Scene.AddedObjects : Scene.WorldObjects;
    if (count >= SCENE_OBJECTS) {
        POK_INFO(added ? "The scene holds 8192 added objects: no room for the box."
                       : "The scene holds 8192 world objects: no room for the box.");
        // On failure the box still belongs to the caller, who has to release it.
        return false;
    }
    resetobjecttags(o);
    o->SceneGroup = Scene.SceneId;
    table[count++] = o;
    return true;
}

// Steps common to the mesh tools: reversed faces on a world object of non-zero status, then the
// box replaces the faces of non-zero tag, or (Shift) becomes a new world object.
void Paste(CObject3D* object, CObject3D* box)
{
    if (!TOGGLE_ADDED && object->Status != 0) box->InverseOrientation();
    // With Shift the source object keeps its faces; only the new box enters the world list.
    if (Shift()) {
        if (!Append(box, false)) Release(box);
        return;
    }
    // The copy holds the faces that stay. It is null when nothing remains, and the box alone then
    // becomes the object's geometry.
    CObject3D* rest = object->DuplicateSelected2(0);
    CObject3D* keep = box;
    if (rest) {
        // Deselects what remains, so that only the pasted box is selected afterwards.
        for (int v = 0; v < rest->nVertices; v++) rest->Vertices[v].tag2 = 0;
        rest->Add(box);
        Release(box);
        keep = rest;
    }
    TakeArraysOf(object, keep);
    object->Modified = 1;
}

// The tags of PlaneSelected and NormalsSelected: selected vertices, else marked faces, else all.
void TagForFrame(CObject3D* o)
{
    // Runs before the selection is read, because the tags must describe the vertices and faces as
    // they stand after the cleaning.
    CleanNaN(o);
    bool vertices = false, faces = false;
    for (int v = 0; v < o->nVertices; v++) vertices |= o->Vertices[v].tag2 != 0;
    for (int f = 0; f < o->nFaces; f++) faces |= o->Faces[f].tag2 != 0;
    // Selected vertices win over marked faces. One selected corner is enough to tag a face.
    if (vertices) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2;
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            if (o->Vertices[face.v0].tag || o->Vertices[face.v1].tag || o->Vertices[face.v2].tag) face.tag = 1;
        }
    } else if (faces) {
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            face.tag = face.tag2;
            if (face.tag) o->Vertices[face.v0].tag = o->Vertices[face.v1].tag = o->Vertices[face.v2].tag = 1;
        }
    } else {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 1;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 1;
    }
}

// Builds a rotation with n in the second row and the two directions derived from it in the first
// and third. The rest stays identity, so the matrix carries no translation.
CMatrix Frame(CVector n)
{
    CMatrix m;
    m.Id();
    CVector t, s;
    t.Base(n, 1);
    s.Base(n, 0);
    const CVector rows[3] = {t, n, s};
    for (int r = 0; r < 3; r++) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

// Each tagged vertex counts equally whatever its faces' area, so densely meshed regions weigh
// more. Norm must be up to date.
CVector MeanNormal(CObject3D* o)
{
    CVector n = vmake(0, 0, 0);
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag) vaccum(n, o->Vertices[v].Norm);
    return vdirection(n);
}

// The upright frame from a principal axis: A the axis's horizontal direction, u = -y, B = A x u
// turned; x when the axis is vertical.
void Upright(CVector a, CVector* A, CVector* u, CVector* B)
{
    *u = vmake(0, -1, 0);
    // For a = (0.6, 0.8, 0) this gives b = (0, 0, -0.6), hence B = (0, 0, -1) and A = (1, 0, 0):
    // the height of a drops out and only its horizontal direction counts.
    CVector b = vcross(a, *u);
    // The squared length of b is a.x² + a.z², so it vanishes for a vertical axis; normalising it
    // would then give no usable direction.
    if (vdot(b, b) < 1e-12f) b = vcross(vmake(1, 0, 0), *u);
    *B = vdirection(b);
    *A = vdirection(vcross(*u, *B));
}

// Null when no box could be fitted. The caller frees the result through the Physic of the same
// object, after copying what it needs.
CPOB* Fit(CObject3D* o)
{
    CPOBGenerator generator;
    return generator.POBFrom2(o, 1, 0);
}

}  // namespace

// Leaves the tags set by TagForFrame on the object; PastaBoxOriented reads them afterwards to pick
// its points.
CMatrix NormalsSelected(CObject3D* object)
{
    TagForFrame(object);
    return Frame(MeanNormal(object));
}

// Tags the object like NormalsSelected, then fits the plane by least squares, measuring the error
// along z.
CMatrix PlaneSelected(CObject3D* object)
{
    TagForFrame(object);
    // Normal equations of z = a x + b y + c over the tagged vertices, solved by Cramer's rule.
    double s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, r[3] = {0, 0, 0};
    for (int v = 0; v < object->nVertices; v++) {
        if (!object->Vertices[v].tag) continue;
        const CVector& p = object->Vertices[v].Stok;
        const double row[3] = {p.x, p.y, 1.0};
        // Each vertex adds the products of (x, y, 1) with itself to s and with z to r. Doubles
        // keep these sums of squares precise.
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) s[i][j] += row[i] * row[j];
            r[i] += row[i] * p.z;
        }
    }
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    // The determinant is a sum of products of three entries, so it is compared with the cube of
    // the largest one, which makes the test independent of the model's scale. If all points have x
    // = 5, the first row is 5 times the third and d is 0. The negated comparison also catches a d
    // that is not a number.
    const double d = det(s);
    double scale = 0;
    for (auto& row : s)
        for (double x : row) scale = std::max(scale, std::fabs(x));
    // A selection in a plane parallel to z (or a line, or a point) has no such plane: the frame
    // of the mean normal serves.
    if (!(std::fabs(d) > 1e-9 * scale * scale * scale)) return Frame(MeanNormal(object));
    double k[3];
    for (int c = 0; c < 3; c++) {
        double m[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) m[i][j] = j == c ? r[i] : s[i][j];
        // Column c is replaced by the right-hand side, giving a, b and c in turn.
        k[c] = det(m) / d;
    }
    // z = a x + b y + c has the normal (a, b, -1): for z = 2x + 3 that is (2, 0, -1) before
    // normalising. The offset k[2] is not needed, as only the direction matters.
    return Frame(vdirection(vmake((float)k[0], (float)k[1], -1.0f)));
}

// A selection from (1, 0, 2) to (5, 2, 4) gives a box of size (4, 2, 2) moved to (3, 1, 3). The
// move is written into the vertices, so the box shares the object's coordinates.
void PastaBox(CObject3D* object)
{
    if (!object || !object->Vertices || !object->Faces) return;
    Bounds b;
    if (Scene.FaceSelectionMode) {
        for (int f = 0; f < object->nFaces; f++) {
            CFace& face = object->Faces[f];
            face.tag = face.tag2;
            if (face.tag)
                for (int v : {face.v0, face.v1, face.v2}) b.add(object->Vertices[v].Stok);
        }
    } else {
        for (int v = 0; v < object->nVertices; v++)
            if (object->Vertices[v].tag2) b.add(object->Vertices[v].Stok);
    }
    if (b.empty()) return;  // nothing selected: nothing to enclose
    const CVector c = b.centre();
    Paste(object, Box(b.size(), [&](const CVector& p) { return vmake(p.x + c.x, p.y + c.y, p.z + c.z); }));
}

void PastaBoxOriented(CObject3D* object)
{
    if (!object || !object->Vertices || !object->Faces) return;
    // Shift acts twice here: it chooses the normals instead of the plane for the frame, and Paste
    // then reads it again to make a new object.
    const CMatrix M = Shift() ? NormalsSelected(object) : PlaneSelected(object);
    const CMatrix inv = M.Inverse4x4();
    std::vector<CVector> q;
    CVector mean = vmake(0, 0, 0);
    for (int v = 0; v < object->nVertices; v++)
        if (object->Vertices[v].tag) {
            // Taken into the frame by the inverse, where the oriented box becomes axis-aligned and
            // plain minima and maxima are enough.
            q.push_back(vmulPoint(object->Vertices[v].Stok, inv));
            vaccum(mean, q.back());
        }
    if (q.empty()) return;
    const float n = (float)q.size();
    // Bounds are measured around the mean, so both the mean and the centre of the bounds have to
    // be added back. For coordinates 10, 10 and 40 the mean is 20, the offsets run from -10 to 20,
    // the size is 30 and the centre 5: the box corners at -15 and 15 return to 10 and 40.
    mean = vmake(mean.x / n, mean.y / n, mean.z / n);
    Bounds b;
    for (const CVector& p : q) b.add(vmake(p.x - mean.x, p.y - mean.y, p.z - mean.z));
    const CVector cb = b.centre();
    Paste(object, Box(b.size(), [&](const CVector& p) {
              return vmulPoint(vmake(p.x + cb.x + mean.x, p.y + cb.y + mean.y, p.z + cb.z + mean.z), M);
          }));
}

// Keeps the box upright: the fitted box supplies only a heading, and the extents are measured
// again from the tagged points.
void PastaBoxHorizontalOriented(CObject3D* object)
{
    if (!object || !object->Vertices || !object->Faces) return;
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = 0;
    if (Scene.FaceSelectionMode) {
        for (int f = 0; f < object->nFaces; f++) {
            CFace& face = object->Faces[f];
            face.tag = face.tag2;
            if (face.tag) object->Vertices[face.v0].tag = object->Vertices[face.v1].tag = object->Vertices[face.v2].tag = 1;
        }
    } else {
        for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = object->Vertices[v].tag2;
        for (int f = 0; f < object->nFaces; f++) {
            CFace& face = object->Faces[f];
            if (object->Vertices[face.v0].tag || object->Vertices[face.v1].tag || object->Vertices[face.v2].tag) face.tag = 1;
        }
    }
    std::vector<CVector> points;
    for (int v = 0; v < object->nVertices; v++)
        if (object->Vertices[v].tag) points.push_back(object->Vertices[v].Stok);
    if (points.empty()) return;
    CPOB* box = Fit(object);
    if (!box) return;
    // Copied because the box is freed on the next line.
    const CVector axis = box->axis1;
    object->Physic->FreePob(box);
    CVector A, u, B;
    Upright(axis, &A, &u, &B);
    float lo[3] = {START, START, START}, hi[3] = {-START, -START, -START};
    for (const CVector& p : points) {
        // Height is measured as plain y, not along u, which points down. So cY is added directly
        // to y below. For heights 1 to 5 the size is 4 and cY is 3; the corner at v.y = 2 becomes
        // -2 + 3 = 1 and the one at -2 becomes 5.
        const float c[3] = {vdot(p, A), p.y, vdot(p, B)};
        for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    const float cA = (lo[0] + hi[0]) * 0.5f, cY = (lo[1] + hi[1]) * 0.5f, cB = (lo[2] + hi[2]) * 0.5f;
    Paste(object, Box(vmake(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]), [&](const CVector& v) {
              return vmake(v.x * A.x + v.y * u.x + v.z * B.x + cA * A.x + cB * B.x,
                           v.x * A.y + v.y * u.y + v.z * B.y + cA * A.y + cB * B.y + cY,
                           v.x * A.z + v.y * u.z + v.z * B.z + cA * A.z + cB * B.z);
          }));
}

// Removes the points of non-zero tag2 and renumbers the faces that survive.
void PCDeleteVertices(CObject3D* cloud)
{
    if (!cloud || !cloud->Vertices || cloud->nVertices < 1) return;
    int kept = 0;
    for (int v = 0; v < cloud->nVertices; v++) kept += cloud->Vertices[v].tag2 == 0;
    // With nothing selected there is no work; with everything selected the cloud is left as it is,
    // so it never ends up without points here.
    if (kept == 0 || kept == cloud->nVertices) return;
    // Maps old numbers to new, -1 for a removed point. Selection marks 0, 1, 0 give 0, -1, 1, so a
    // face corner on point 2 moves to 1.
    std::vector<int> index(cloud->nVertices, -1);
    CVertex* vertices = new CVertex[kept];
    for (int v = 0, k = 0; v < cloud->nVertices; v++)
        if (cloud->Vertices[v].tag2 == 0) {
            index[v] = k;
            vertices[k++] = cloud->Vertices[v];
        }
    // Faces using a removed point go; the others take the new numbers.
    int faces = 0;
    for (int f = 0; f < cloud->nFaces; f++) {
        // Worked on as a copy, since the list is compacted in place. The write position never
        // passes f, so no unread face is overwritten.
        CFace face = cloud->Faces[f];
        if (index[face.v0] < 0 || index[face.v1] < 0 || index[face.v2] < 0) continue;
        face.Init(index[face.v0], index[face.v1], index[face.v2]);
        cloud->Faces[faces++] = face;
    }
    if (faces == 0 && cloud->nFaces > 0) {
        delete[] cloud->Faces;
        cloud->Faces = nullptr;
    }
    cloud->nFaces = faces;
    delete[] cloud->Vertices;
    cloud->Vertices = vertices;
    cloud->nVertices = kept;
    // Comes after the arrays and counts have been replaced, so that it works on the new numbering.
    if (cloud->Faces) cloud->SetFaces();
    cloud->Modified = 1;
}

namespace {

// Tag 1 on every point with numbers for coordinates.
void TagNumbers(CObject3D* cloud)
{
    for (int v = 0; v < cloud->nVertices; v++) {
        const CVector& p = cloud->Vertices[v].Stok;
        cloud->Vertices[v].tag = !(floatnanish(p.x) || floatnanish(p.y) || floatnanish(p.z));
    }
}

void Finish(CObject3D* cloud, CObject3D* box)
{
    // The room is checked before any point is deleted; with a full table the user would otherwise
    // lose the points and get no box.
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        Append(box, true);  // tells the user
        Release(box);
        return;
    }
    PCDeleteVertices(cloud);
    Append(box, true);
}

// The mesh over the selected points, through the point-cloud library; null without it.
CObject3D* SelectedMesh(CObject3D* cloud)
{
    TagNumbers(cloud);
    // A point must be both selected and have usable coordinates to keep its tag for the meshing.
    for (int v = 0; v < cloud->nVertices; v++)
        cloud->Vertices[v].tag = cloud->Vertices[v].tag == 1 ? cloud->Vertices[v].tag2 : 0;
    if (!ModelizePointCloudSLAMBasic) {
        POK_INFO("The point cloud meshing is not available: nothing was pasted.");
        return nullptr;
    }
    CObject3D* mesh = ModelizePointCloudSLAMBasic(cloud);
    if (!mesh || mesh->nFaces < 1) {
        Release(mesh);
        return nullptr;
    }
    // The whole mesh is tagged because the box fit that follows is to cover all of it.
    for (int v = 0; v < mesh->nVertices; v++) mesh->Vertices[v].tag = 1;
    for (int f = 0; f < mesh->nFaces; f++) mesh->Faces[f].tag = 1;
    return mesh;
}

// The oriented box of the mesh over the selected points: its centre, axes and half sizes. False
// (nothing to paste) without a mesh or a fit; the mesh is kept for the caller when asked.
struct CloudFit {
    // The axes belong to half by position: half[k] is the extent from the centre along axis[k].
    CVector centre, axis[3];
    float half[3];
};
// On success with keep given, the caller owns the mesh and must release it. On failure keep is not
// written and nothing is left to free.
bool FitSelected(CObject3D* cloud, CloudFit* fit, CObject3D** keep = nullptr)
{
    if (!cloud || !cloud->Vertices) return false;
    CObject3D* mesh = SelectedMesh(cloud);
    if (!mesh) return false;
    CPOB* box = Fit(mesh);
    if (box) {
        *fit = {box->centre, {box->axis1, box->axis2, box->axis3}, {box->upper[0], box->upper[1], box->upper[2]}};
        mesh->Physic->FreePob(box);
    }
    // The box has already been freed here; the pointer is only compared with null.
    if (box && keep) *keep = mesh;
    else Release(mesh);
    return box != nullptr;
}

}  // namespace

// World-aligned and needs no meshing: the bounds come straight from the selected points.
void PCPastaBox(CObject3D* cloud)
{
    if (!cloud || !cloud->Vertices) return;
    TagNumbers(cloud);
    Bounds b;
    for (int v = 0; v < cloud->nVertices; v++)
        if (cloud->Vertices[v].tag && cloud->Vertices[v].tag2) b.add(cloud->Vertices[v].Stok);
    if (b.empty()) return;
    // The vertices stay centred on the origin and the centre goes into Coo, unlike the mesh tools,
    // which write it into the vertices.
    CObject3D* box = Box(b.size(), [](const CVector& p) { return p; });
    box->Coo = b.centre();
    box->Rot = vmake(0, 0, 0);
    Finish(cloud, box);
}

void PCPastaBoxOriented(CObject3D* cloud)
{
    CloudFit fit;
    if (!FitSelected(cloud, &fit)) return;
    const CVector* a = fit.axis;
    // Half sizes are doubled because Box takes full lengths: halves (1, 2, 3) make a 2 x 4 x 6 box
    // reaching 1, 2 and 3 from its centre. The rotation is written into the vertices, which is why
    // Rot is zero.
    CObject3D* box = Box(vmake(2 * fit.half[0], 2 * fit.half[1], 2 * fit.half[2]), [&](const CVector& v) {
        return vmake(v.x * a[0].x + v.y * a[1].x + v.z * a[2].x, v.x * a[0].y + v.y * a[1].y + v.z * a[2].y,
                     v.x * a[0].z + v.y * a[1].z + v.z * a[2].z);
    });
    box->Coo = fit.centre;
    box->Rot = vmake(0, 0, 0);
    Finish(cloud, box);
}

// As PCPastaBoxOriented, but only the heading of the first axis is kept and the extents are
// measured again on the mesh, which FitSelected therefore hands over.
void PCPastaBoxOrientedHorizontal(CObject3D* cloud)
{
    CloudFit fit;
    CObject3D* mesh = nullptr;
    if (!FitSelected(cloud, &fit, &mesh)) return;
    CVector A, u, B;
    Upright(fit.axis[0], &A, &u, &B);
    // Must run before the loop, which reads the Calc positions.
    mesh->Calculate();
    float lo[3] = {START, START, START}, hi[3] = {-START, -START, -START};
    for (int v = 0; v < mesh->nVertices; v++) {
        const CVector& p = mesh->Vertices[v].Calc;
        // Here height is measured along u, so it is negated: heights 1 to 5 become -5 to -1 and cu
        // is -3. Multiplying by u.y = -1 below brings the centre back to 3.
        const float c[3] = {vdot(p, A), vdot(p, u), vdot(p, B)};
        for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    // Only the bounds are needed from here on.
    Release(mesh);
    CObject3D* box = Box(vmake(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]), [&](const CVector& v) {
        return vmake(v.x * A.x + v.y * u.x + v.z * B.x, v.x * A.y + v.y * u.y + v.z * B.y, v.x * A.z + v.y * u.z + v.z * B.z);
    });
    const float cA = (lo[0] + hi[0]) * 0.5f, cu = (lo[1] + hi[1]) * 0.5f, cB = (lo[2] + hi[2]) * 0.5f;
    box->Coo = vmake(cA * A.x + cu * u.x + cB * B.x, cA * A.y + cu * u.y + cB * B.y, cA * A.z + cu * u.z + cB * B.z);
    box->Rot = vmake(0, 0, 0);
    Finish(cloud, box);
}
