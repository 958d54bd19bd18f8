/*
 * Scatters grass blades, copies of an object or fur plumes over the selected world object and
 * stores the result as added objects of the scene. The dialog entry points check the request
 * against the vertex limit, take an undo record and write a script line around the Create
 * functions. Those turn the surface into a list of placements with scatter, build one merged mesh
 * (or separate objects in mode 666) and hand over copies, grass and merged copies being cut into
 * x-z quadrants first. The random table is shared state: the same inputs give the same result only
 * while the number and order of draws stay as they are.
 */
#include "procedural/grass.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A scattered point on the surface in world coordinates, with the interpolated unit normal there,
// already negated if the caller of scatter asked for that.
struct Placement {
    CVector position, normal;
};

// Set once a chunk found the added objects full during one tool run: the message is shown once.
bool chunksRefused = false;

// The random table turns every 65536 draws: a skip of a typed 2147483647 is the same skip as
// its remainder, without seconds of draws.
void skip(int n)
{
    // For example 2147483647 leaves 65535 draws. A negative n gives a remainder of zero or less,
    // so nothing is drawn.
    for (int i = 0; i < n % 65536; i++) staticrandom();
}

// Ranges over 0 to 0.9999 in steps of 0.0001 and never reaches 1.
float unitDraw() { return (float)(staticrandom() % 10000) * 0.0001f; }

// Refreshes BoxMinMax of every added object: a referring object the box of its source's local
// vertices placed by its own rotation and position, any other the box of its world vertices.
void refreshAddedBoxes(ZOR* scene)
{
    for (int i = 0; i < scene->NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = scene->AddedObjects[i];
        if (!o) continue;
        float* b = o->Rare->BoxMinMax;
        // The box is laid out as min x, max x, min y, max y, min z, max z. It starts inside out so
        // that the first vertex sets both ends; an object without vertices keeps it that way, and
        // underAdded then finds no point inside.
        b[0] = b[2] = b[4] = 10000000.0f;
        b[1] = b[3] = b[5] = -10000000.0f;
        const int ref = o->AddedReference;
        CObject3D* src = ref >= 0 && ref < scene->NbAddedObjects ? scene->AddedObjects[ref] : nullptr;
        CMatrix M;
        M.Id();
        M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        // Calc is read below for this object's own vertices, so it must be brought up to date
        // first. A referring object takes the source's Stok through M instead and needs no such
        // call.
        if (!src) o->Calculate();
        CObject3D* from = src ? src : o;
        for (int v = 0; v < from->nVertices; v++) {
            const CVector p = src ? vmulPoint(src->Vertices[v].Stok, M) : o->Vertices[v].Calc;
            b[0] = std::fmin(b[0], p.x);
            b[1] = std::fmax(b[1], p.x);
            b[2] = std::fmin(b[2], p.y);
            b[3] = std::fmax(b[3], p.y);
            b[4] = std::fmin(b[4], p.z);
            b[5] = std::fmax(b[5], p.z);
        }
    }
}

// Whether (x, z) lies strictly inside the x-z box of an added object not named NAV... or TAG...
bool underAdded(float x, float z)
{
    // Relies on refreshAddedBoxes having run since the added objects last changed. Height is left
    // out of the test, so a point far above or below an object still counts as under it.
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        const CObject3D* o = Scene.AddedObjects[i];
        if (!o || std::strncmp(o->Name, "NAV", 3) == 0 || std::strncmp(o->Name, "TAG", 3) == 0) continue;
        const float* b = o->Rare->BoxMinMax;
        if (x > b[0] && x < b[1] && z > b[4] && z < b[5]) return true;
    }
    return false;
}

// The selected world object after Calculate, null when there is none.
CObject3D* selectedWorld(ZOR* scene)
{
    // Calculate runs here because scatterFits and scatter read the world positions in Calc. The
    // index means a world object only until selectNew points it at an added one, so fetch the
    // surface before that call.
    const int i = scene->CurrentWorldObject;
    if (i < 0 || i >= scene->NbWorldObjects || i >= SCENE_OBJECTS) return nullptr;
    CObject3D* o = scene->WorldObjects[i];
    if (o) o->Calculate();
    return o;
}

// Whether scattering copies of `each` vertices over o at k copies a unit of area (scatter's count)
// stays within SCATTER_VERTICES vertices; else it says so. A typed density of 2147483647 asked for
// billions of copies and ran out of memory.
bool scatterFits(CObject3D* o, double k, double each)
{
    // The cross product's length is twice the triangle's area, and scatter uses the same measure,
    // so the two counts agree. With legs of 100 and 100 a face measures 10000; at a rate of 0.6
    // that is about 6000 copies, or 48000 vertices at 8 each. A zero or negative rate passes, and
    // scatter then yields nothing.
    double area = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const CVertex &a = o->Vertices[face.v0], &b = o->Vertices[face.v1], &c = o->Vertices[face.v2];
        area += vcross(vsub(b.Calc, a.Calc), vsub(c.Calc, a.Calc)).Norme();
    }
    if (area * k * each <= (double)SCATTER_VERTICES) return true;  // a NaN rate fails too
    char m[160];
    std::snprintf(m, sizeof m, "The density asks for more than %d vertices: nothing was added.", SCATTER_VERTICES);
    POK_INFO(m);
    return false;
}

// These three rates repeat in double the float k that CreateGrass, CreateImpostors and
// CreatePlumes compute. Change both places together, or the limit is checked against another count
// than the one scattered. grassRate divides by width, so callers test width > 0 first.
double grassRate(int density, int width) { return 0.15 * density / (2.5 * width); }
double impostorRate(int density, float radius) { return 0.15 * density / (100.0 * radius); }
double furRate(int density) { return 0.0015 * density; }
// In mode 666 a copy counts as one vertex, so the limit then bounds the number of copies.
double impostorVertices(const CObject3D* source, int vertical) { return vertical == 666 ? 1 : source->nVertices; }

// One point per counted copy, by area: k copies a unit of area, carried from face to face.
// drawW: every copy draws a third value; keep decides from it and the face whether it stays;
// after draws more values are skipped per copy.
template <class Keep>
std::vector<Placement> scatter(CObject3D* o, float k, bool negate, bool drawW, int after, Keep keep)
{
    std::vector<Placement> out;
    // The fraction left over by one face passes to the next, so faces too small for a whole copy
    // still add up. Three faces worth 0.4 each reach 1.2 on the third, which gets one copy and
    // leaves 0.2.
    float acc = 0.0f;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const CVertex &a = o->Vertices[face.v0], &b = o->Vertices[face.v1], &c = o->Vertices[face.v2];
        const CVector ab = vsub(b.Calc, a.Calc), ac = vsub(c.Calc, a.Calc);
        acc += vcross(ab, ac).Norme() * k;
        while (acc > 1.0f) {
            acc -= 1.0f;
            const float s = unitDraw();
            // Limiting t to less than 1 - s keeps s + t at or below 1, so the point stays inside
            // the triangle: s = 0.5 leaves t below 0.5.
            const float t = unitDraw() * (1.0f - s);
            Placement p;
            p.position = vadd(a.Calc, vadd(vscale(ab, s), vscale(ac, t)));
            // The vertex normals are blended with the same weights as the position, then brought
            // back to unit length because a blend of unit vectors is shorter.
            CVector n = vadd(a.NormCalc, vadd(vscale(vsub(b.NormCalc, a.NormCalc), s), vscale(vsub(c.NormCalc, a.NormCalc), t)));
            n.Normalise();
            p.normal = negate ? vscale(n, -1.0f) : n;
            const int w = drawW ? staticrandom() : 0;
            // A rejected copy has used up as many draws as a kept one, so the answer of keep does
            // not shift the positions of the copies after it.
            if (keep(face, p, w)) out.push_back(p);
            skip(after);
        }
    }
    return out;
}

// The chunk's vertices centred on its box; its position moves by the old centre.
void centre(CObject3D* o)
{
    const CVector c = o->BoundingCentered();
    o->Coo = vadd(o->Coo, c);
    o->Rot.Init(0, 0, 0);
}

// Fills in the scene fields and appends the object. On true the scene holds the pointer; on false
// the object still belongs to the caller, who must release it.
bool storeChunk(CObject3D* o, const char* name, int flags)
{
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        if (!chunksRefused) POK_INFO("The scene cannot hold more than 8192 added objects: the remaining pieces were not added.");
        chunksRefused = true;
        return false;
    }
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    resetobjecttags(o);
    o->CalculateNormals(-1);
    o->Status2 = flags;
    o->Status = 2;
    o->SceneGroup = Scene.SceneId;
    o->Full = 1;
    Scene.AddedObjects[Scene.NbAddedObjects++] = o;
    return true;
}

// Stores a duplicate and leaves the chunk with the caller, which is why recurs and the Create
// functions release their own meshes afterwards. A chunk without faces adds nothing, and a
// duplicate that finds no room is released at once.
void addChunk(CObject3D* chunk)
{
    if (chunk->nFaces == 0) return;
    CObject3D* copy = chunk->Duplicate2();
    copy->Coo = chunk->Coo;
    copy->Rot = chunk->Rot;
    if (!storeChunk(copy, "GRASS", 10)) ReleaseObject(copy);
}

// Cuts the chunk into four quadrants per level and stores the pieces at maxDepth, so a depth of 2
// gives at most 16 objects. A maxDepth of 0 or less stores the chunk whole. Group is the number of
// consecutive faces that must stay together, and it must be at least 1 or the grouping loop would
// not advance.
void recurs(int depth, int maxDepth, CObject3D* chunk, int group)
{
    // Centring comes first because the quadrants are told apart by the signs of x and z, which
    // needs the origin in the middle of the box.
    centre(chunk);
    if (depth >= maxDepth) {
        addChunk(chunk);
        return;
    }
    for (int f = 0; f < chunk->nFaces; f++) {
        CFace& face = chunk->Faces[f];
        const CVector c = vscale(vadd(vadd(face.p0->Stok, face.p1->Stok), face.p2->Stok), 1.0f / 3.0f);
        if (c.x == 0.0f || c.z == 0.0f) continue;
        // Tag 1 is -x -z, 2 is +x -z, 3 is -x +z and 4 is +x +z, judged by the face's centroid.
        face.tag = c.z < 0.0f ? (c.x < 0.0f ? 1 : 2) : (c.x < 0.0f ? 3 : 4);
    }
    // Whole blades or copies move together: a group takes the lowest quadrant among its faces.
    for (int q = 1; q <= 4; q++)
        for (int g = 0; g < chunk->nFaces; g += group) {
            // Membership goes by face index, so the faces of one blade or copy must follow each
            // other in the chunk. The last group may be shorter.
            const int end = std::min(g + group, chunk->nFaces);
            bool holds = false;
            for (int f = g; f < end && !holds; f++) holds = chunk->Faces[f].tag == q;
            if (holds)
                for (int f = g; f < end; f++) chunk->Faces[f].tag = q;
        }
    for (int q = 1; q <= 4; q++) {
        CObject3D* sub = chunk->DuplicateSelected2(q);
        if (!sub) continue;
        // The piece's vertices are still relative to the parent's centre, so it starts from the
        // parent's position; the recursion then centres it on its own box.
        sub->Coo = chunk->Coo;
        sub->Rot.Init(0, 0, 0);
        if (sub->nFaces > 0) recurs(depth + 1, maxDepth, sub, group);
        ReleaseObject(sub);
    }
}

// The editor's bookkeeping around a new merged mesh: it becomes the selected added object.
void selectNew()
{
    // Call this before the pieces are stored: the count is then the index the first of them will
    // get.
    Scene.CurrentWorldObject = Scene.NbAddedObjects;
    TOGGLE_ADDED = 1;
}

}  // namespace

// Four faces are the front and back quads of one blade along one axis, two triangles each. A blade
// with both axes is two such groups, which may land in different pieces.
void RecursGrass(int depth, int maxDepth, CObject3D* chunk) { recurs(depth, maxDepth, chunk, 4); }

void RecursGrassImp(int depth, int maxDepth, CObject3D* chunk, CObject3D* source)
{
    // One group is a whole copy of the source. The fallback to 1 keeps the group step above zero
    // for a source without faces.
    recurs(depth, maxDepth, chunk, source->nFaces > 0 ? source->nFaces : 1);
}

// Builds every kept blade into one mesh of two-sided quads, then splits and stores it. Nothing
// happens without a selected world object, an axis, a valid texture slot and a positive width. A
// nonzero noUnder keeps all blades without looking at the added objects.
void CreateGrass(int texture, int width, int height, int density, int split, int axisX, int axisZ, int force, int noUnder)
{
    CObject3D* o = selectedWorld(&Scene);
    if (!o || (!axisX && !axisZ) || texture < 0 || texture >= SCENE_TEXTURES || width <= 0) return;
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 added objects: no grass was added.");
        return;
    }
    const int quads = (axisX ? 1 : 0) + (axisZ ? 1 : 0);
    if (!scatterFits(o, grassRate(density, width), 8.0 * quads)) return;
    chunksRefused = false;
    refreshAddedBoxes(&Scene);
    initrandom();
    // Force acts twice: it moves the starting point in the random table, giving another
    // arrangement, and it sets how many blades survive under added objects.
    skip(force);
    const float k = 0.15f * (float)density / (2.5f * (float)width);
    std::vector<Placement> blades = scatter(o, k, o->Status == 0, true, 0, [&](const CFace& face, const Placement&, int w) {
        if (noUnder) return true;
        const CVector c = vscale(vadd(vadd(face.p0->Calc, face.p1->Calc), face.p2->Calc), 1.0f / 3.0f);
        // The test uses the centre of the face, so all blades of a face are judged as under or not
        // under together. Of those under, force 100 keeps remainders 901 to 999 and force 0 keeps
        // none. The LL constant keeps the subtraction from overflowing for a very negative force.
        return !underAdded(c.x, c.z) || (w % 1000) > 1000LL - force;
    });
    CObject3D* mesh = new CObject3D;
    // One axis takes a front and a back quad: 8 vertices and 4 faces. These sizes must match what
    // the loop below writes.
    mesh->Init((int)blades.size() * 8 * quads, (int)blades.size() * 4 * quads);
    const InfoTexture& tex = Scene.Textures[texture];
    const float aspect = tex.width > 0 && tex.height > 0 ? (float)tex.height / (float)tex.width : 1.0f;
    const float e = SMALLF3;
    const float map[4][2] = {{1 - e, 1 - e}, {e, 1 - e}, {e, e}, {1 - e, e}};
    int v = 0, f = 0;
    for (const Placement& p : blades) {
        // The scale runs from 0.7 to just under 1. A width of 10 gives a half width of 0.175 to
        // 0.25, since the corners lie at plus and minus w from the point.
        const float scale = 0.7f + (float)(staticrandom() % 10000) * 0.00003f;
        float w = (float)width * 0.025f * scale;
        // Remainders 998 and 999, two in a thousand, make a blade 1.7 times wider; height has its
        // own separate draw.
        if (staticrandom() % 1000 > 997) w *= 1.7f;
        float h = (float)height * 0.025f * scale;
        if (staticrandom() % 1000 > 997) h *= 1.7f;
        h *= aspect;
        const CVector& N = p.normal;
        CVector U[2];
        U[0].Base(N, 0);
        U[1].Base(N, 1);
        CMatrix R;
        R.Id();
        // Turns the blade about its normal by 0 to about 1.5706 radians, just short of a quarter
        // turn.
        R.RotationAngleVecteur(N, (float)(staticrandom() % 10000) * 0.00015708f);
        // The blade extends from the point against the placement normal, so the negate argument
        // given to scatter decides on which side of the surface it grows.
        const CVector down = vscale(N, -h);
        for (int axis = 0; axis < 2; axis++) {
            if (!(axis == 0 ? axisX : axisZ)) continue;
            const CVector u = vmulDir(U[axis], R);
            for (int side = 0; side < 2; side++) {
                // Front quad, then the back one a hair wider with the opposite winding.
                const float half = side == 0 ? w : w + e, sign = side == 0 ? 1.0f : -1.0f;
                const CVector a = vadd(p.position, vscale(u, sign * half)), b = vsub(p.position, vscale(u, sign * half));
                const CVector corners[4] = {a, b, vadd(b, down), vadd(a, down)};
                for (int c = 0; c < 4; c++) {
                    CVertex& vx = mesh->Vertices[v + c];
                    // Clears the fields that are not set here before position and texture
                    // coordinates are written.
                    std::memset(static_cast<void*>(&vx), 0, sizeof vx);
                    vx.Stok = corners[c];
                    vx.Map.Init(map[c][0], map[c][1]);
                }
                mesh->Carre(f, v, v + 1, v + 2, v + 3);
                for (int g = f; g < f + 2; g++) {
                    mesh->Faces[g].nT = (short)texture;
                    mesh->Faces[g].Flag = 1;
                }
                v += 4;
                f += 2;
            }
        }
    }
    mesh->SetFaces();
    mesh->CalculateNormals(-1);
    centre(mesh);
    std::strcpy(mesh->Name, "GRASS");
    mesh->Full = 1;
    // Must stay after the scatter, which needed the old selection, and before the pieces are
    // stored.
    selectNew();
    if (split > 0) RecursGrass(0, split, mesh);
    else addChunk(mesh);
    ReleaseObject(mesh);
}

// Places copies of source over the selected world object, leaving ownership of source with the
// caller. Mode 666 stores one full copy plus small named cubes; the other values of vertical merge
// all copies into one mesh that is split like grass. The unnamed parameters have no effect here.
void CreateImpostors(CObject3D* source, int, int, int density, int split, int, int, int force, int under, int vertical)
{
    CObject3D* o = selectedWorld(&Scene);
    if (!o || !source || source->nVertices == 0) return;
    if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 added objects: no copy was added.");
        return;
    }
    chunksRefused = false;
    refreshAddedBoxes(&Scene);
    initrandom();
    skip(force);
    const float radius = source->CalculateRadius();
    // Written as a negated comparison so that a NaN radius is refused along with zero; the rate
    // divides by it.
    if (!(radius > 0.0f) || !scatterFits(o, impostorRate(density, radius), impostorVertices(source, vertical))) return;
    const float k = 0.15f * (float)density / (100.0f * radius);
    std::vector<Placement> places = scatter(o, k, o->Status == 0, true, force, [&](const CFace&, const Placement& p, int w) {
        // Here the copy's own point is tested, not the centre of its face. Under an added object
        // only remainder 999 survives, one in a thousand, unless under is 1, which keeps all.
        return under == 1 || !underAdded(p.position.x, p.position.z) || (w % 1000) >= 999;
    });
    // No return lies between here and the matching call at the end. Adding one would skip that
    // call and hand the caller's object back changed.
    if (source->Status != 0) source->InverseOrientation();
    auto angle = [&] {
        // Each copy passes over 3 + force values before its angle draw, so force 5 skips 8. The
        // angle is again just short of a quarter turn.
        skip(3 + force);
        return (float)(staticrandom() % 10000) * 0.00015708f;
    };
    if (vertical == 666) {
        // One full copy and impostor cubes that name it.
        int base = -1;
        for (const Placement& p : places) {
            const float a = angle();
            if (Scene.NbAddedObjects >= SCENE_OBJECTS) {
                POK_INFO("The scene cannot hold more than 8192 added objects: the remaining copies were not added.");
                break;
            }
            const int slot = Scene.NbAddedObjects;
            char name[128];
            CObject3D* c;
            if (base < 0) {
                c = source->Duplicate2();
                std::snprintf(name, sizeof name, "BASEIMP%d", slot);
                // The slot is the index storeChunk is about to use, so the base's name carries its
                // own index and the cubes after it can refer to it.
                base = slot;
            } else {
                c = new CObject3D;
                c->Cube(0.5f, 0.5f, 0.5f);
                std::snprintf(name, sizeof name, "IMP%d", slot);
                std::free(c->KeyNames);
                // The old string goes back to the C heap and the new one comes from it, so the two
                // calls must stay a matching pair.
                c->KeyNames = (char*)std::malloc(128);
                std::snprintf(c->KeyNames, 128, "IMPOSTORNAME \"BASEIMP%d\"", base);
            }
            c->Coo = p.position;
            // The draw is kept in radians as the rotation's degrees (a turn of less than 1.6 degrees).
            c->Rot.Init(0, a, 0);
            // The result can be ignored because room was checked at the top of this pass.
            storeChunk(c, name, 2);
        }
    } else {
        // The extra one keeps the room above zero when no placement was kept.
        CGenerator g((int)places.size() * source->nVertices + 1, (int)places.size() * source->nFaces + 1);
        for (const Placement& p : places) {
            const float a = angle();
            CMatrix M;
            M.Id();
            M.RotationAngleVecteur(vmake(0, 1, 0), a);
            // Vertical 0 orients the copy by the surface normal; other values only move it to the
            // point, so it stays upright on a slope.
            if (vertical == 0) M.Orientation_y(p.position, p.normal);
            else M.Translation(p.position);
            g.AddMatrix(source, M);
        }
        CObject3D* mesh = g.pResObjet();
        centre(mesh);
        std::strcpy(mesh->Name, "GRASS");
        mesh->Full = 1;
        selectNew();
        RecursGrassImp(0, split, mesh, source);
        ReleaseObject(mesh);
    }
    if (source->Status != 0) source->InverseOrientation();
}

// Builds the strip that fur is made of: four rows of two vertices, rising from y = 0 to l over the
// first segment and then running flat to z = 3w. The strip is 2w wide, and the caller must release
// it.
CObject3D* Plume(float w, float l)
{
    CObject3D* o = new CObject3D;
    o->Init(16, 12);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 16);
    std::strcpy(o->Name, "OBJ");
    const float e = SMALLF3;
    const float y[4] = {0.0f, l, l, l}, z[4] = {0.0f, w, 2 * w, 3 * w}, v[4] = {0.0f, 0.333f, 0.666f, 1.0f};
    for (int back = 0; back < 2; back++)
        for (int r = 0; r < 4; r++)
            for (int s = 0; s < 2; s++) {
                // Front vertices are 0 to 7 and back ones 8 to 15; the right one of the back's row
                // 2 is 8 + 4 + 1 = 13.
                CVertex& vx = o->Vertices[8 * back + 2 * r + s];
                vx.Stok.Init(s ? w : -w, y[r] + (back ? e : 0.0f), z[r]);
                vx.Map.Init((float)s, v[r]);
            }
    for (int r = 0; r < 3; r++) {
        o->Carre(2 * r, 2 * r, 2 * r + 1, 2 * r + 3, 2 * r + 2);
        // The back quads fill faces 6 to 11 and list their corners in reverse, so they face the
        // other way; the offset e in y keeps them off the front ones.
        o->Carre(6 + 2 * r, 10 + 2 * r, 11 + 2 * r, 9 + 2 * r, 8 + 2 * r);
    }
    for (int f = 0; f < 12; f++) o->Faces[f].tag = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// Adds one merged fur object made of copies of strip, which stays the caller's. It neither
// restarts the random table nor changes the selection, so ScatterFur can run several passes over
// the same surface with fresh draws in each.
void CreatePlumes(ZOR* scene, CObject3D* strip, CVector comb, int, int, int density, int, int texture)
{
    if (!scene || !strip) return;
    refreshAddedBoxes(scene);
    for (int i = 0; i < scene->NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (scene->WorldObjects[i]) scene->WorldObjects[i]->Calculate();
    CObject3D* o = selectedWorld(scene);
    if (!o) return;
    if (scene->NbAddedObjects >= SCENE_OBJECTS) {
        POK_INFO("The scene cannot hold more than 8192 added objects: no fur was added.");
        return;
    }
    if (!scatterFits(o, furRate(density), strip->nVertices)) return;
    std::vector<Placement> places =
        scatter(o, 0.0015f * (float)density, o->Status != 0, false, 0, [](const CFace&, const Placement&, int) { return true; });
    CGenerator g((int)places.size() * strip->nVertices + 1, (int)places.size() * strip->nFaces + 1);
    CVector D = comb;
    D.Normalise();
    for (const Placement& p : places) {
        skip(3);
        const CVector& N = p.normal;
        // Tilts the strip about its x axis by 0 to about -0.314 radians, 18 degrees at most.
        const float a = (float)(staticrandom() % 10000) * -0.000031415926f;
        CVector X = vcross(D, N);
        // A comb along the normal gives no side direction: any perpendicular of the normal serves.
        if (X.Norme2() < 1e-12f) X.Base(N, 0);
        X.Normalise();
        CMatrix P;
        P.Id();
        const CVector cols[3] = {X, N, D};
        for (int c = 0; c < 3; c++) {
            P.m[0][c] = cols[c].x;
            P.m[1][c] = cols[c].y;
            P.m[2][c] = cols[c].z;
        }
        P.m[3][0] = p.position.x;
        P.m[3][1] = p.position.y;
        P.m[3][2] = p.position.z;
        CMatrix M;
        M.Id();
        M.RotationAngleVecteur(vmake(1, 0, 0), a);
        M.Mul(P);
        g.AddMatrix(strip, M);
    }
    CObject3D* fur = g.pResObjet();
    centre(fur);
    fur->CalculateNormals(-1);
    for (int f = 0; f < fur->nFaces; f++) fur->Faces[f].nT = (short)texture;
    std::strcpy(fur->Name, "FUR");
    fur->Full = 1;
    CObject3D* copy = fur->Duplicate2();
    copy->Coo = fur->Coo;
    std::strcpy(copy->Name, "FUR");
    resetobjecttags(copy);
    copy->Status2 = 2;
    copy->Status = 2;
    copy->SceneGroup = scene->SceneId;
    copy->Full = 1;
    // The room test near the top covers this append, since nothing in between adds an object.
    scene->AddedObjects[scene->NbAddedObjects++] = copy;
    ReleaseObject(fur);
}

namespace {

// The selected world object of the edited scene, without placing it.
bool worldSelected()
{
    // Tests only; unlike selectedWorld it does not run Calculate, which suits the early checks of
    // the dialogs.
    const int i = Scene.CurrentWorldObject;
    return i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS && Scene.WorldObjects[i];
}

}  // namespace

bool GrassDialogOk(int texture, int width, int height, int density, int split, int axisX, int axisZ, int force, int under)
{
    if (!worldSelected()) return false;
    // Refused before its undo record: a refused OK leaves no record.
    const int quads = (axisX ? 1 : 0) + (axisZ ? 1 : 0);
    // Quads and width are tested first because the rate divides by width.
    if (width > 0 && quads && !scatterFits(selectedWorld(&Scene), grassRate(density, width), 8.0 * quads)) return false;
    backup_undo(GRASS_UNDO, 0);
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %d %d", under == 1 ? "IMPOSTORS" : "IMPOSTORSNOUNDER", texture,
                  width, height, density, split, axisX, axisZ, force);
    ADDSCRIPT_LINE(line);
    // The last argument is noUnder, which turns the test against added objects off, hence the
    // inversion: under 1 passes 0 and has the blades tested.
    CreateGrass(texture, width, height, density, split, axisX, axisZ, force, under == 1 ? 0 : 1);
    return true;
}

bool BankImpostorsDialogOk(int bank, int width, int height, int density, int split, int force, int axisX, int axisZ,
                           int ground, int vertical)
{
    if (!worldSelected() || bank < 0 || bank >= 4 || !Bank_Object[bank]) return false;
    CObject3D* placed = Bank_Object[bank];
    if (ground) {
        // A copy standing on the ground: its largest y (its lowest point, up being -y) at 0.
        placed = placed->Duplicate2();
        if (!placed) return false;
        float top = -1e30f;
        for (int v = 0; v < placed->nVertices; v++) top = std::fmax(top, placed->Vertices[v].Stok.y);
        // A largest y of 2 moves all vertices by -2. The shift is made on the duplicate, so the
        // bank's object keeps its place.
        for (int v = 0; v < placed->nVertices; v++) placed->Vertices[v].Stok.y -= top;
    }
    const float radius = placed->CalculateRadius();
    if (placed->nVertices > 0 && radius > 0.0f &&
        !scatterFits(selectedWorld(&Scene), impostorRate(density, radius), impostorVertices(placed, vertical))) {
        // Only the duplicate made for ground may be released; without it placed is the bank's own
        // object.
        if (placed != Bank_Object[bank]) ReleaseObject(placed);
        return false;
    }
    // The dialogs place with under 0: the line names the keyword that replays that placement.
    const char* keyword = vertical == 666 ? "VERTICALSINGLEIMPOSTORS BANK" : vertical == 1 ? "VERTICALIMPOSTORS BANK" : "IMPOSTORS BANK";
    char line[192];
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d", keyword, bank, width, height, density, split, force);
    ADDSCRIPT_LINE(line);
    backup_undo(GRASS_UNDO, 0);
    CreateImpostors(placed, width, height, density, split, axisX, axisZ, force, 0, vertical);
    if (placed != Bank_Object[bank]) ReleaseObject(placed);
    return true;
}

CVector furdir = {0, 0, 0};
int furdens = 100, furdens2 = 100, furdensity = 100, furhazard = 100, furseed = 100;

// Grows fur along one direction, or along four when fourAxes is set, and returns false if nothing
// was attempted. It writes no script line; FurDialogOk does that after success.
bool ScatterFur(CVector direction, int texture, int count1, int count2, int density, int width, int length, int fourAxes,
                bool undo)
{
    if (!worldSelected()) return false;
    // The number goes to the faces and becomes the current texture: a slot, or nothing grows.
    if (texture < 0 || texture >= SCENE_TEXTURES) {
        POK_INFO("The texture number must name a slot 0 to 447: no fur was added.");
        return false;
    }
    const float r = Scene.WorldObjects[Scene.CurrentWorldObject]->CalculateRadius();
    // The strip scales with the object: for a radius of 100, width 10 and length 100 give w = 1
    // and l of about 7.14.
    CObject3D* strip = Plume(0.001f * r * (float)width, r * 0.000714286f * (float)length);
    // The limit is tested for a single pass, before the undo record; CreatePlumes tests again on
    // each of the four.
    if (!scatterFits(selectedWorld(&Scene), furRate(density), strip->nVertices)) {
        ReleaseObject(strip);
        return false;
    }
    if (undo) backup_undo(FUR_UNDO, 0);
    // The random table restarts, so that the recorded line grows the same fur again.
    initrandom();
    if (!fourAxes) {
        CreatePlumes(&Scene, strip, direction, count1, count2, density, 0, texture);
    } else {
        // Along a perpendicular of the direction and its opposite with the strip turned a quarter
        // about x, then along the direction and its opposite with it turned a quarter about y too.
        CVector b;
        b.Base(direction, 1);
        auto turn = [&](float x, float y) {
            CMatrix M, N;
            M.Id();
            M.RotationDegre(x, y, 0);
            N.Id();
            N.RotationDegre(x, y, 0);
            // The strip is changed in place, so successive turns add up and the order of the
            // passes matters.
            strip->Apply(M, N);
        };
        turn(90, 0);
        CreatePlumes(&Scene, strip, b, count1, count2, density, 0, texture);
        // Each pass adds an object of its own, so each gets its own undo record.
        if (undo) backup_undo(FUR_UNDO, 0);
        CreatePlumes(&Scene, strip, vscale(b, -1), count1, count2, density, 0, texture);
        turn(0, 90);
        if (undo) backup_undo(FUR_UNDO, 0);
        CreatePlumes(&Scene, strip, direction, count1, count2, density, 0, texture);
        if (undo) backup_undo(FUR_UNDO, 0);
        CreatePlumes(&Scene, strip, vscale(direction, -1), count1, count2, density, 0, texture);
    }
    ReleaseObject(strip);
    TEXTURE_NT = texture;
    return true;
}

bool FurDialogOk(CVector direction, int texture, int count1, int count2, int density, int width, int length, int fourAxes)
{
    if (!ScatterFur(direction, texture, count1, count2, density, width, length, fourAxes, true)) return false;
    char line[256];
    // The direction is written with four decimals, so a component of 0.123456 is recorded as
    // 0.1235.
    std::snprintf(line, sizeof line, "%s %1.4f %1.4f %1.4f %d %d %d %d %d %d", fourAxes ? "PLUME4" : "PLUME", direction.x,
                  direction.y, direction.z, texture, count1, count2, density, width, length);
    ADDSCRIPT_LINE(line);
    return true;
}
