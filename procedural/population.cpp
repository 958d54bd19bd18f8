/*
 * Places copies of a mesh over a target object, either on the target's selected vertices or at
 * jittered points of an x-z grid dropped onto its faces. PopulationCommand turns an editor command
 * ID into one of these two paths and returns false for an ID it does not handle. The vertex path
 * picks candidates, thins them at random to a computed count, then merges the copies into the
 * target, gathers them in one new object or adds them separately. The grid path intersects a
 * vertical segment with the target at each point and gathers the copies in one new object. Both
 * paths test their limits before storing in the shared Scene lists, because storeAdded does no
 * bounds test itself.
 */
#include "procedural/population.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Separate "IMPOSTOR" objects a run may make at most, counting those already in the scene.
constexpr int SEPARATE_COPIES = 4096;

// The sign every orienting normal takes: -1 for an added target, for a world target -1 when its
// status word is 0 and +1 otherwise.
float normalSign(bool added, const CObject3D* target) { return added || target->Status == 0 ? -1.0f : 1.0f; }

// Stores o as the next added object with the settings every tool-made object gets; returns its slot.
int storeAdded(CObject3D* o, const char* name)
{
    // The copy stops one byte short and the next line writes the terminator, because strncpy adds
    // none when the name fills the buffer.
    std::strncpy(o->Name, name, sizeof o->Name - 1);
    o->Name[sizeof o->Name - 1] = 0;
    o->SceneGroup = Scene.SceneId;
    resetobjecttags(o);
    o->Status = 2;
    // The count grows here, so a caller that wants to mark the new slot in WorldObjectSelected
    // must either do so beforehand with the old count or use the returned slot.
    const int slot = Scene.NbAddedObjects++;
    Scene.AddedObjects[slot] = o;
    return slot;
}

bool addedRoom(int count)
{
    // Tests the whole batch at once, so a run that would overflow the list is refused before its
    // first copy is stored.
    if (Scene.NbAddedObjects + count <= SCENE_OBJECTS) return true;
    POK_INFO("The scene cannot hold more than 8192 added objects: nothing was added.");
    return false;
}

// Leans n two thirds of the way from itself towards its horizontal part (a vertical n stays).
CVector horizontal(CVector n)
{
    CVector h = vmake(n.x, 0.0f, n.z);
    h.Normalise();
    // For n = (0.6, 0.8, 0), h is (1, 0, 0) and the blend is (0.864, 0.272, 0), about (0.95, 0.30,
    // 0) once normalised. The blend is shorter than 1, hence the second Normalise.
    CVector r = vadd(vscale(n, 0.34f), vscale(h, 0.66f));
    r.Normalise();
    return r;
}

// The shift divisor of the copy count by the target's vertex count.
int shiftDivisor(int v)
{
    if (v <= 30000) return 7;
    if (v <= 100000) return 10;
    if (v <= 150000) return 15;
    if (v <= 200000) return 20;
    if (v <= 300000) return 30;
    if (v <= 500000) return 40;
    return 50;
}

// The selected object of the active kind, null when the index or slot is empty.
CObject3D* selectedTarget(bool added)
{
    // The same index serves both lists, so it must be tested against the count of the list in use;
    // after a switch of kind it may lie past the end.
    const int i = Scene.CurrentWorldObject;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (i < 0 || i >= count || i >= SCENE_OBJECTS) return nullptr;
    return added ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
}

// The density grid's candidates: the selected vertices spread so that crowded cells give at most
// the quota T each. Empty when the selection has no extent along some axis.
std::vector<int> densityCandidates(CObject3D* t)
{
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f), mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    bool any = false;
    for (int i = 0; i < t->nVertices; i++) {
        if (!t->Vertices[i].tag2) continue;
        const CVector& p = t->Vertices[i].Stok;
        mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
        any = true;
    }
    std::vector<int> out;
    if (!any) return out;
    const float sx = mx.x - mn.x, sy = mx.y - mn.y, sz = mx.z - mn.z;
    const float L = std::max(sx, std::max(sy, sz));
    // The longest axis gets 32 cells and the others a share in proportion, truncated. Extents of
    // 10, 5 and 0.2 give 32, 16 and 0 cells, so a selection thinner than a 32nd of its longest
    // side counts as flat too.
    const int nx = L > 0.0f ? (int)(sx * 32.0f / L) : 0, ny = L > 0.0f ? (int)(sy * 32.0f / L) : 0,
              nz = L > 0.0f ? (int)(sz * 32.0f / L) : 0;
    // A flat selection leaves an axis without cells: the cell of a vertex is undefined there.
    if (nx < 1 || ny < 1 || nz < 1 || !(sx > 0.0f) || !(sy > 0.0f) || !(sz > 0.0f)) return out;
    std::vector<std::vector<int>> cells((size_t)nx * ny * nz);
    for (int v = 0; v < t->nVertices; v++) {
        if (!t->Vertices[v].tag2) continue;
        const CVector& p = t->Vertices[v].Stok;
        // Scaling by nx - 1 rather than nx keeps the vertex at the maximum inside the grid: with
        // 32 cells it lands in cell 31, not 32.
        const int i = (int)((p.x - mn.x) * (float)(nx - 1) / sx), j = (int)((p.y - mn.y) * (float)(ny - 1) / sy),
                  k = (int)((p.z - mn.z) * (float)(nz - 1) / sz);
        cells[((size_t)k * ny + j) * nx + i].push_back(v);
    }
    int sum = 0, n = 0;
    for (const std::vector<int>& c : cells)
        if (!c.empty()) {
            // The cast truncates after each addition, so a cell adds the whole part of the fourth
            // root of its size: 16 vertices add 2, 15 add 1.
            sum = (int)((float)sum + std::sqrt(std::sqrt((float)c.size())));
            n++;
        }
    // The quota is the square of the truncated mean. Cells of 1, 16 and 81 vertices add 1 + 2 + 3
    // = 6 over 3 cells, a mean of 2, so T is 4. Here n cannot be 0, since at least one selected
    // vertex was filed.
    const int T = (sum / n) * (sum / n);
    if (T < 1) return out;
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++)
            for (int k = 0; k < nz; k++) {
                const std::vector<int>& c = cells[((size_t)k * ny + j) * nx + i];
                if (c.empty()) continue;
                const int m = std::min(T, (int)c.size());
                // In a cell with T vertices or more, m equals T and the index is p itself, so the
                // cell gives its first T vertices in vertex order.
                for (int p = 0; p < m; p++) out.push_back(c[std::min((size_t)((long long)p * m / T), c.size() - 1)]);
            }
    return out;
}

// The faces of a placed mesh filed by their x-z rectangles in a grid over its box, so that a
// vertical segment is tested against the faces that can meet it only, in face order.
class FaceColumns {
public:
    // Reads the Calc positions of the faces' corners, so t must have been calculated first, and mn
    // and mx must be the box of those same positions.
    FaceColumns(const CObject3D* t, const CVector& mn, const CVector& mx) : x0(mn.x), z0(mn.z)
    {
        // About as many cells as faces, so a lookup usually meets few of them; the cap of 1024
        // bounds the table at about a million cells.
        side = (int)std::min(1024.0, std::max(1.0, std::sqrt((double)t->nFaces)));
        wx = (mx.x - mn.x) / (float)side;
        wz = (mx.z - mn.z) / (float)side;
        const size_t cells = (size_t)side * side;
        std::vector<int> lo((size_t)t->nFaces * 4);
        start.assign(cells + 1, 0);
        for (int f = 0; f < t->nFaces; f++) {
            const CFace& face = t->Faces[f];
            const CVector &a = face.p0->Calc, &b = face.p1->Calc, &c = face.p2->Calc;
            int* r = &lo[(size_t)f * 4];
            r[0] = cellX(std::min(a.x, std::min(b.x, c.x)));
            r[1] = cellX(std::max(a.x, std::max(b.x, c.x)));
            r[2] = cellZ(std::min(a.z, std::min(b.z, c.z)));
            r[3] = cellZ(std::max(a.z, std::max(b.z, c.z)));
            // First pass of a counting sort. Each count goes one place late, so that the running
            // sum below leaves in start[k] the beginning of cell k and in start[k + 1] its end:
            // counts of 2, 0 and 3 become 0, 2, 2, 5.
            for (int i = r[0]; i <= r[1]; i++)
                for (int j = r[2]; j <= r[3]; j++) start[(size_t)i * side + j + 1]++;
        }
        for (size_t k = 1; k <= cells; k++) start[k] += start[k - 1];
        faces.resize((size_t)start[cells]);
        // A separate write cursor per cell, because start must keep the beginnings for at(). The
        // second pass takes the faces in index order, which is what keeps each cell's list in face
        // order.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int f = 0; f < t->nFaces; f++) {
            const int* r = &lo[(size_t)f * 4];
            for (int i = r[0]; i <= r[1]; i++)
                for (int j = r[2]; j <= r[3]; j++) faces[(size_t)fill[(size_t)i * side + j]++] = f;
        }
    }
    // The faces filed under (x, z), none outside the box.
    struct Range {
        const int *b, *e;
        const int* begin() const { return b; }
        const int* end() const { return e; }
    };
    Range at(float x, float z) const
    {
        // Written as a negated test so that a NaN coordinate is refused too, before it could reach
        // the conversion to int.
        if (!(x >= x0 && x <= x0 + wx * side && z >= z0 && z <= z0 + wz * side)) return {nullptr, nullptr};
        const size_t c = (size_t)cellX(x) * side + cellZ(z);
        // The pointers lead into this object's own array and are valid only as long as it lives.
        return {faces.data() + start[c], faces.data() + start[c + 1]};
    }

private:
    int cell(float v, float o, float w) const
    {
        // A box without width on this axis puts everything in cell 0 instead of dividing by zero.
        // The clamp below is needed because a value on the box's far side divides to `side`, one
        // past the last cell. Filing and lookup share this function, so both round alike and a
        // face is found in the cell of any point its rectangle holds.
        if (!(w > 0.0f)) return 0;
        return std::min(std::max((int)((v - o) / w), 0), side - 1);
    }
    int cellX(float x) const { return cell(x, x0, wx); }
    int cellZ(float z) const { return cell(z, z0, wz); }

    float x0, z0, wx = 0, wz = 0;
    int side = 1;
    // start has one entry more than there are cells; the faces of cell k are faces[start[k]] to
    // faces[start[k + 1] - 1]. A face spanning several cells is listed in each.
    std::vector<int> start, faces;
};

enum class Spread { Plain, Density };

// Removes entries at random until `keep` remain, in their order: each draw rand() % (entries left)
// names the entry removed among those left, as erasing it from the list would, but the entry is
// found through a tree of counts (log n a draw, where erasing moved the rest of the list).
void thinAtRandom(std::vector<int>& cand, int keep)
{
    const int n = (int)cand.size();
    // keep must not be negative, or the loop below would reach rand() % 0; the caller clamps it.
    if (n <= keep) return;
    std::vector<int> tree((size_t)n + 1, 0);  // Fenwick tree of the entries left
    for (int i = 1; i <= n; i++) {
        tree[(size_t)i] += 1;
        // Each node hands its finished count to its parent, which builds the tree in a single pass
        // instead of one update per entry.
        const int up = i + (i & -i);
        if (up <= n) tree[(size_t)up] += tree[(size_t)i];
    }
    int top = 1;
    while (top * 2 <= n) top *= 2;
    std::vector<char> gone((size_t)n, 0);
    for (int left = n; left > keep; left--) {
        int r = std::rand() % left;  // the (r + 1)-th entry left goes
        int at = 0;
        // Descends by halving steps, skipping a block when all its remaining entries come before
        // the wanted one. With 5 entries left of 5 and r = 3, step 4 is refused (4 > 3), step 2 is
        // taken (r becomes 1), step 1 is taken (r becomes 0), and at = 3 is the fourth entry.
        for (int step = top; step > 0; step /= 2)
            if (at + step <= n && tree[(size_t)(at + step)] <= r) {
                at += step;
                r -= tree[(size_t)at];
            }
        gone[(size_t)at] = 1;  // entry at (0-based) is the one
        for (int i = at + 1; i <= n; i += i & -i) tree[(size_t)i] -= 1;
    }
    int w = 0;
    for (int i = 0; i < n; i++)
        if (!gone[(size_t)i]) cand[(size_t)w++] = cand[(size_t)i];
    cand.resize((size_t)w);
}

// Returns 1 only when the copies were merged into the target. New added objects and refused runs
// both return 0.
int populateVertices(CObject3D* rep, int percent, int shift, int control, float minScale, Spread spread, bool lean)
{
    const bool added = TOGGLE_ADDED != 0;
    CObject3D* t = selectedTarget(added);
    if (!t || !rep) return 0;
    const int index = Scene.CurrentWorldObject;
    // A world target with a tree or nodes takes the copies into its own mesh; any other target
    // gets them as new added objects.
    const bool merge = !added && ((Scene.WorldTrees && Scene.WorldTrees[index]) || (Scene.NbNodes && Scene.NbNodes[index] > 0));
    const float sign = normalSign(added, t);

    CVector rmin, rmax, tmin, tmax;
    Box(rep, rmin, rmax);
    Box(t, tmin, tmax);
    const float mObj = std::min(rmax.x - rmin.x, std::min(rmax.y - rmin.y, rmax.z - rmin.z));
    const float Mt = std::max(tmax.x - tmin.x, std::max(tmax.y - tmin.y, tmax.z - tmin.z));
    // Compares the target's longest side with the replicate's shortest, capped at 10: sides of 100
    // and 20 give 5, sides of 100 and 2 give 100 / 10 = 10. Small replicates thus get more copies,
    // up to that cap.
    const float ratio = Mt / std::max(0.1f * Mt, mObj);

    std::vector<int> cand;
    if (spread == Spread::Density) {
        cand = densityCandidates(t);
        if (cand.empty()) {
            POK_INFO("The selected vertices have no extent along an axis: nothing was placed.");
            return 0;
        }
    } else {
        for (int i = 0; i < t->nVertices; i++)
            if (t->Vertices[i].tag2) cand.push_back(i);
    }
    // The percentage is only a starting figure. With 4000 selected vertices, 25 percent, no shift
    // and a ratio of 5, k is 1000 and the plain factor leaves 5 * 0.0025 * 1000 = 12.5, so 12
    // copies.
    long long k = (long long)percent * (long long)cand.size() / 100;
    if (shift) k /= shiftDivisor(t->nVertices);
    const float factor = spread == Spread::Density ? 0.01f : 0.0025f;
    // Two boxes without extent make the ratio 0 / 0; the finite test turns that into no copies
    // rather than converting a NaN to int.
    const int count = (int)(std::isfinite(ratio) ? ratio * factor * (float)k : 0.0f);
    thinAtRandom(cand, std::max(count, 0));

    // One object holds all the copies when there are more than 256 without control, or more than
    // the separate copies still allowed.
    const bool single = !merge && ((control == 0 && count > 256) || count > SEPARATE_COPIES - Scene.NbAddedObjects);
    if (!merge && !single && !cand.empty() && !addedRoom((int)cand.size())) return 0;
    if (single && !addedRoom(1)) return 0;
    // Computed in 64 bits so that the limit test sees the true product; the casts to int for the
    // generator's capacity come after it.
    const long long nv = (long long)cand.size() * rep->nVertices + (merge ? 10000 : 0),
                    nf = (long long)cand.size() * rep->nFaces + (merge ? 10000 : 0);
    if ((merge || single) && (nv > POPULATE_MAX_ELEMENTS || nf > POPULATE_MAX_ELEMENTS)) {
        POK_INFO("Too many copies for one object: nothing was placed.");
        return 0;
    }

    // Done after the last refusal, so a refused run leaves the previous selection marks as they
    // were.
    std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
    t->Calculate();

    // With a minimum scale of 0.5, a draw of 0 to 99 gives sizes from 0.5 to 0.995. Without
    // scaling no random number is drawn. The lean is applied to the already signed normal.
    auto frame = [&](CVector origin, CVector n) {
        if (lean) n = horizontal(n);
        CMatrix M;
        M.Id();
        if (minScale > 0.0f) {
            const float s = (float)(std::rand() % 100) * ((1.0f - minScale) * 0.01f) + minScale;
            M.Scaling(s, s, s);
        }
        M.Orientation_y(origin, n);
        return M;
    };

    if (merge) {
        CGenerator g((int)nv, (int)nf);
        for (int v : cand) {
            const CVertex& tv = t->Vertices[v];
            // Uses Stok and Norm, not Calc and NormCalc as the other branches do, because the
            // result is added to the target's own mesh and not placed as an object of its own.
            CMatrix M = frame(tv.Stok, vscale(tv.Norm, sign));
            if (M.isNan()) continue;
            // Each copy takes the colour and bone references of the vertex it stands on.
            for (int j = 0; j < rep->nVertices; j++) {
                rep->Vertices[j].Diffuse = tv.Diffuse;
                std::memcpy(rep->Vertices[j].Index, tv.Index, sizeof tv.Index);
            }
            g.AddMatrix(rep, M);
        }
        CObject3D* r = g.pResObjet();
        t->Add(r);
        // Add is followed by a release because this mesh never enters the scene's list, unlike the
        // objects passed to storeAdded.
        ReleaseObject(r);
        return 1;
    }
    if (single) {
        // The capacity is at least 1 since cand may be empty here: with more than 4096 added
        // objects, even a count of 0 exceeds the negative remainder.
        CGenerator g((int)std::max(nv, 1LL), (int)std::max(nf, 1LL));
        for (int v : cand) {
            const CVertex& tv = t->Vertices[v];
            g.AddMatrix(rep, frame(tv.Calc, vscale(tv.NormCalc, sign)));
        }
        CObject3D* r = g.pResObjet();
        WorldObjectSelected[Scene.NbAddedObjects] = 1;
        storeAdded(r, "IMPOSTOR");
        r->Status2 = 10;
        // The copies were built at the target's placed positions, so the object itself must stay
        // at the origin without rotation or they would be moved twice.
        r->Coo.Init(0, 0, 0);
        r->Rot.Init(0, 0, 0);
        r->CalculateNormals(-1);
        r->Modified = 1;
        return 0;
    }
    for (int v : cand) {
        const CVertex& tv = t->Vertices[v];
        // The frame is built at the origin because the position goes into Coo separately; the
        // angles go into Rot in degrees, 57.2958 being 180 / pi.
        CMatrix M = frame(vmake(0, 0, 0), vscale(tv.NormCalc, sign));
        CObject3D* c = rep->Duplicate2();
        WorldObjectSelected[Scene.NbAddedObjects] = 1;
        storeAdded(c, "IMPOSTOR");
        c->Status2 = 10;
        c->Coo = tv.Calc;
        float ax, ay, az;
        M.Eulers(&ax, &ay, &az);
        c->Rot.Init(ax * 57.2958f, ay * 57.2958f, az * 57.2958f);
        c->CalculateNormals(-1);
        c->Modified = 1;
    }
    return 0;
}

}  // namespace

// Returns 1 when a new object was stored, 0 when the run was refused. The object passed in is
// recalculated for each copy, so its calculated state does not survive the call.
int GeneratePopulated(int added, int index, CObject3D* object)
{
    if (index < 0 || index >= SCENE_OBJECTS || !object) return 0;
    CObject3D* t = added ? (index < Scene.NbAddedObjects ? Scene.AddedObjects[index] : nullptr)
                         : (index < Scene.NbWorldObjects ? Scene.WorldObjects[index] : nullptr);
    if (!t || (added && t->AddedReference >= 0)) return 0;
    t->Calculate();
    const float sign = normalSign(added != 0, t);
    CVector tmin, tmax, omin, omax;
    BoxCalc(t, tmin, tmax);
    Box(object, omin, omax);
    // The grid step is 0.4 of the object's own extent, so neighbouring copies overlap: an object 2
    // wide on a target 40 wide gives a step of 0.8 and 50 columns.
    const float dx = 0.4f * (omax.x - omin.x), dz = 0.4f * (omax.z - omin.z);
    if (!(dx > 0.0f) || !(dz > 0.0f) || t->nVertices == 0) {
        POK_INFO("The object to populate with has no extent along x or z: nothing was placed.");
        return 0;
    }
    const double fx = (double)(tmax.x - tmin.x) / dx, fz = (double)(tmax.z - tmin.z) / dz;
    const long long nx = (long long)fx, nz = (long long)fz;
    // The product is taken in double because nx * nz times the element count could overflow an
    // integer before the comparison.
    if (!(fx < 1e9) || !(fz < 1e9) || (double)nx * nz * std::max(object->nVertices, object->nFaces) > (double)POPULATE_MAX_ELEMENTS) {
        POK_INFO("Too many copies for one object: nothing was placed.");
        return 0;
    }
    if (!addedRoom(1)) return 0;
    // nx or nz is 0 when the target is narrower than one step, hence the minimum capacity of 1.
    CGenerator g((int)std::max(nx * nz * object->nVertices, 1LL), (int)std::max(nx * nz * object->nFaces, 1LL));
    const FaceColumns columns(t, tmin, tmax);
    for (long long i = 0; i < nx; i++)
        for (long long j = 0; j < nz; j++) {
            // The jitter moves a point by up to half a step either way. Points of the first row
            // can thus leave the box; columns.at gives no faces for them and they are skipped.
            const float x = tmin.x + (tmax.x - tmin.x) * (float)i / (float)nx +
                            ((float)(staticrandom() % 10000) * 0.0001f - 0.5f) * dx;
            const float z = tmin.z + (tmax.z - tmin.z) * (float)j / (float)nz +
                            ((float)(staticrandom() % 10000) * 0.0001f - 0.5f) * dz;
            // The segment reaches 10 beyond the box at both ends, so faces lying on its top or
            // bottom are crossed rather than just touched by an end point.
            CVector A = vmake(x, tmin.y - 10.0f, z), B = vmake(x, tmax.y + 10.0f, z);
            float best = tmax.y + 10.0f;
            CVector N;
            bool hit = false;
            // The faces whose x-z rectangle holds the point, in face order: the first of equal
            // heights wins as in a scan of every face.
            for (int f : columns.at(x, z)) {
                if (!t->IntersectFace(A, B, &t->Faces[f])) continue;
                // Keeps the hit of smallest y. HitPoint is shared by all the tests on this target,
                // so it has to be read before the next IntersectFace.
                if (t->Rare->HitPoint.y < best) {
                    best = t->Rare->HitPoint.y;
                    N = vscale(t->Faces[f].NormCalc, sign);
                    hit = true;
                }
            }
            if (!hit) continue;
            CMatrix M;
            M.Id();
            M.Orientation_y(vmake(0, 0, 0), N);
            // Copied before the translation, so R holds the orientation alone while M also carries
            // the position.
            CMatrix R = M;
            M.Translation(x, best, z);
            object->Calculate(&M, &R);
            g.AddCalc(object);
        }
    CObject3D* r = g.pResObjet();
    Scene.CurrentWorldObject = storeAdded(r, "POPULATED");
    return 1;
}

int PopulateVertices(CObject3D* replicate, int percent, int shift, int control, float minScale)
{
    return populateVertices(replicate, percent, shift, control, minScale, Spread::Plain, false);
}

int PopulateVerticesHorizontal(CObject3D* replicate, int percent, int shift, int control, float minScale)
{
    return populateVertices(replicate, percent, shift, control, minScale, Spread::Plain, true);
}

int PopulateVerticesDensity(CObject3D* replicate, int percent, int shift, int control, float minScale)
{
    return populateVertices(replicate, percent, shift, control, minScale, Spread::Density, false);
}

int PopulateVerticesDensityHorizontal(CObject3D* replicate, int percent, int shift, int control, float minScale)
{
    return populateVertices(replicate, percent, shift, control, minScale, Spread::Density, true);
}

namespace {

// One block of five consecutive command IDs. ID 16802 falls in the block starting at 16800, so it
// runs PopulateVerticesDensity with PERCENTS[2], 25 percent, and scaling. The blocks do not
// overlap, so their order in the table is free.
struct VertexRow {
    int first;  // command IDs first .. first + 4 take the percentages below
    bool scaled;
    int (*run)(CObject3D*, int, int, int, float);
};

const VertexRow VERTEX_ROWS[] = {
    {16795, true, PopulateVertices},
    {16392, false, PopulateVerticesHorizontal},
    {16805, true, PopulateVerticesHorizontal},
    {16650, false, PopulateVerticesDensity},
    {16800, true, PopulateVerticesDensity},
    {16655, false, PopulateVerticesDensityHorizontal},
    {16810, true, PopulateVerticesDensityHorizontal},
};
const int PERCENTS[5] = {5, 10, 25, 50, 80};

// Returns true even when nothing was done: the command was recognised, and PopulationCommand
// passes this on as handled.
bool vertexPopulation(int (*run)(CObject3D*, int, int, int, float), int percent, bool scaled, float scaleChoice)
{
    if (!Scene.VertexSelection) {
        POK_INFO("You can not apply such operation without select vertices.");
        return true;
    }
    if (!ReplicateAdded) {
        POK_INFO("You must select a replicate.");
        return true;
    }
    // A scaled command without a positive scale ends here silently, with the vertex selection
    // kept.
    if (scaled && !(scaleChoice > 0.0f)) return true;
    // The -1 switches scaling off, as populateVertices scales only for a minimum above 0.
    const int r = run(ReplicateAdded, percent, TabKeys[329], TabKeys[332], scaled ? scaleChoice : -1.0f);
    Scene.VertexSelection = 0;
    // On 0 the editor is switched to object selection among the added objects, where the new
    // copies are marked; after a merge the current mode stays.
    if (r == 0) {
        TOGGLE_SELECTION = 1;
        TOGGLE_ADDED = 1;
        if (SendMessage) SendMessage(1, 12, 40179, 3);  // the editor's toolbar, when there is one
    }
    return true;
}

}  // namespace

bool PopulationCommand(int id, float scaleChoice)
{
    if (id >= 15723 && id <= 15726) {
        CObject3D* bank = Bank_Object[id - 15723];
        if (!bank || TOGGLE_SELECTION) {
            POK_NOTHING();
            return true;
        }
        // GeneratePopulated recalculates the object it is given at every grid point, so it works
        // on a duplicate, which is released here whatever the result.
        CObject3D* copy = bank->Duplicate2();
        const int r = GeneratePopulated(TOGGLE_ADDED, Scene.CurrentWorldObject, copy);
        ReleaseObject(copy);
        if (r == 0) POK_NOTHING();
        return true;
    }
    // The plain vertex population: 15888 (5 %) and 15807 to 15810.
    const int plain[5] = {15888, 15807, 15808, 15809, 15810};
    for (int k = 0; k < 5; k++)
        if (id == plain[k]) return vertexPopulation(PopulateVertices, PERCENTS[k], false, scaleChoice);
    for (const VertexRow& row : VERTEX_ROWS)
        if (id >= row.first && id < row.first + 5)
            return vertexPopulation(row.run, PERCENTS[id - row.first], row.scaled, scaleChoice);
    return false;
}
