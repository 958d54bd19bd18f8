// Box-projection mapping: positions projected on a side of a box (the bounds of the selection,
// of the whole mesh, a given box or the oriented box of the selected faces) and that side
// stretched onto the unit square. A box without extent along a used axis maps that axis to 0.
#include "mesh/pobgenerator.h"
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <initializer_list>

using namespace refine;

namespace {

// Both ends start inverted, so the first point added sets them both. With no tagged vertex the box
// stays inverted, but the loops over tagged vertices then have nothing to map either.
struct Box {
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f);
    CVector mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    void add(const CVector& p)
    {
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
    // Normalised coordinates x', y', z'.
    CVector unit(const CVector& p) const
    {
        return vmake(ratio(p.x - mn.x, mx.x - mn.x), ratio(p.y - mn.y, mx.y - mn.y), ratio(p.z - mn.z, mx.z - mn.z));
    }
    // d may be negative: PlanarMappingBoundXYZ passes max - min as given, and with min 4, max 2
    // and a position of 3 this is -1 / -2, still 0.5.
    static float ratio(float a, float d) { return d != 0.0f ? a / d : 0.0f; }
};

// Reads the vertices' tag, so selectFaces and markSelectedVertices have to run first.
Box selectedBox(CObject3D* o)
{
    Box b;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag != 0) b.add(o->Vertices[i].Stok);
    return b;
}

void clearTags(CObject3D* o, bool selection)
{
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].tag = 0;
        if (selection) o->Faces[i].tag2 = 0;
    }
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        if (selection) o->Vertices[i].tag2 = 0;
    }
}

// Axis 0, 1 or 2 strictly smallest of e, or -1 when the smallest is shared.
int thinAxis(const CVector& e)
{
    // The tests are strict, so a tie fails them: extents (1, 1, 5) give -1, not 0, and the caller
    // decides what a tie means.
    if (e.x < e.y && e.x < e.z) return 0;
    if (e.y < e.x && e.y < e.z) return 1;
    if (e.z < e.y && e.z < e.x) return 2;
    return -1;
}

}  // namespace

void CObject3D::MappingBoundsFixed(int type)
{
    selectFaces(this);
    markSelectedVertices(this);
    Box b = selectedBox(this);
    // Any other type leaves every Map as it was.
    if (type < 0 || type > 2) return;
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        if (v.tag == 0) continue;
        CVector u = b.unit(v.Stok);
        if (type == 0) v.Map.Init(u.x, u.z);
        else if (type == 1) v.Map.Init(u.y, u.z);
        else v.Map.Init(u.x, u.y);
    }
}

// Each vertex picks its side from its own Norm, so the vertex normals must be up to date, and the
// corners of one face can land on different sides.
void CObject3D::PlanarMappingBound()
{
    selectFaces(this);
    markSelectedVertices(this);
    Box b = selectedBox(this);
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        if (v.tag == 0) continue;
        float ax = f_abs(v.Norm.x), ay = f_abs(v.Norm.y), az = f_abs(v.Norm.z);
        // Without a strictly largest component (a smoothed corner, a zero normal) the first of
        // the largest decides, x before y before z.
        int k;
        // Norm (0.6, 0.6, 0.2) fails all three strict tests and gets side 0 from the last branch.
        // Signs are dropped, so opposite sides of the box share one mapping.
        if (ax > ay && ax > az) k = 0;
        else if (ay > ax && ay > az) k = 1;
        else if (az > ay && az > ax) k = 2;
        else k = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
        CVector u = b.unit(v.Stok);
        if (k == 0) v.Map.Init(u.z, u.y);
        else if (k == 1) v.Map.Init(u.z, u.x);
        else v.Map.Init(u.x, u.y);
    }
    clearTags(this, false);
}

// Lays the front and back of a flat object side by side: faces whose Norm along the thin axis is
// at least 0.1 fill the left half of the texture, the others the right half. It needs current face
// normals. Map belongs to the vertex, so a vertex shared by several selected faces keeps the value
// of the last one.
void CObject3D::PlanarMappingBound2()
{
    selectFaces(this);
    Box b;
    for (int i = 0; i < nVertices; i++) b.add(Vertices[i].Stok);
    int thin = thinAxis(vsub(b.mx, b.mn));
    if (thin < 0) {
        // No strictly thinnest axis: the first of the thinnest.
        CVector e = vsub(b.mx, b.mn);
        thin = (e.x <= e.y && e.x <= e.z) ? 0 : (e.y <= e.z ? 1 : 2);
    }
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        if (f.tag == 0) continue;
        for (int v : {f.v0, f.v1, f.v2}) {
            CVector u = b.unit(Vertices[v].Stok);
            float s, t;
            if (thin == 0) {
                s = u.z;
                t = u.y;
                // With u.z = 0.4 a front face gets s = 0.4 and ends at 0.2 after the halving
                // below; a back face gets 1.4 and ends at 0.7.
                if (f.Norm.x < 0.1f) s += 1.0f;
            } else if (thin == 1) {
                s = u.z;
                t = u.x;
                if (f.Norm.y < 0.1f) s += 1.0f;
            } else {
                s = u.x;
                t = u.y;
                if (f.Norm.z < 0.1f) s += 1.0f;
            }
            Vertices[v].Map.Init(0.5f * s, t);
        }
    }
    clearTags(this, true);
}

// Projects Calc where the other mappings here use Stok, so Calc must be filled beforehand and min
// and max given in the same space.
void CObject3D::PlanarMappingBoundXYZ(CVector min, CVector max)
{
    selectFaces(this);
    markSelectedVertices(this);
    CVector d = vsub(max, min);
    // Absolute extents, because a swapped min and max would otherwise make the longest axis look
    // the thinnest.
    int thin = thinAxis(vmake(f_abs(d.x), f_abs(d.y), f_abs(d.z)));
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        if (v.tag == 0) continue;
        const CVector& P = v.Calc;
        float x = Box::ratio(P.x - min.x, d.x), y = Box::ratio(P.y - min.y, d.y), z = Box::ratio(P.z - min.z, d.z);
        // Only a box thinnest in y turns its second coordinate round (z = 0.25 gives 0.75); a tie
        // for the thinnest takes x and z unturned.
        if (thin == 0) v.Map.Init(z, y);
        else if (thin == 1) v.Map.Init(x, 1.0f - z);
        else if (thin == 2) v.Map.Init(x, y);
        else v.Map.Init(x, z);
    }
    clearTags(this, true);
}

void CObject3D::PlanarMappingBoundOrtho()
{
    selectFaces(this);
    markSelectedVertices(this);
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(this, 1, 0);
    // The axes are copied out because the box is deleted on the next line.
    const CVector A[3] = {box->axis1, box->axis2, box->axis3};
    delete box;
    float lo[3] = {10000000.0f, 10000000.0f, 10000000.0f}, hi[3] = {-10000000.0f, -10000000.0f, -10000000.0f};
    for (int i = 0; i < nVertices; i++) {
        if (Vertices[i].tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            // The range is measured again along each axis from the tagged vertices, so their
            // coordinates span 0 to 1 whatever extents the box held.
            float p = vdot(Vertices[i].Stok, A[k]);
            if (p < lo[k]) lo[k] = p;
            if (p > hi[k]) hi[k] = p;
        }
    }
    // u follows the first axis; v follows whichever of the other two has the larger signed y, the
    // third when they are equal.
    const int kv = A[1].y > A[2].y ? 1 : 2;
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        if (v.tag == 0) continue;
        float p1 = vdot(v.Stok, A[0]), pv = vdot(v.Stok, A[kv]);
        v.Map.Init(Box::ratio(p1 - lo[0], hi[0] - lo[0]), Box::ratio(pv - lo[kv], hi[kv] - lo[kv]));
    }
    clearTags(this, false);
}
