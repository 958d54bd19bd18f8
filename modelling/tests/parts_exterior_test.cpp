// Splitting into elements, coplanar flood fills, blocks per texture, exterior face selection.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/exterior.h"
#include "modelling/parts.h"

#include <cmath>
#include <random>
#include <vector>

using namespace mfix;

namespace {

// Moves o's vertices by d (local positions), keeping it placed at the origin.
CObject3D* shifted(CObject3D* o, CVector d)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, d);
    return placed(o);
}

}  // namespace

// Joins one to five solids whose centres lie four units apart along x, splits them again and
// expects one piece per solid, with the volumes adding up to what went in.
TEST(Parts, ElementsOfSeparateSolids)
{
    // The seed is fixed, so a failing round can be repeated exactly.
    std::mt19937 rng(3);
    const int rounds = KESTOMAR_SANITIZED ? 6 : 25;
    for (int r = 0; r < rounds; r++) {
        const int k = 1 + (int)(rng() % 5);
        CObject3D* all = nullptr;
        double vol = 0;
        for (int e = 0; e < k; e++) {
            // The shape follows e, so five solids come out as cube, sphere, torus, cube, sphere;
            // only the cube's size, 0.5 to 0.9, is drawn.
            CObject3D* s = e % 3 == 0 ? cube(0.5f + 0.1f * (rng() % 5)) : e % 3 == 1 ? sphere(0.8f, 8) : torus(1, 0.3f, 8);
            shifted(s, vmake(4.0f * e, 0.1f * (rng() % 7), 0));
            vol += volume(s);
            // The first solid becomes the joined object itself and must stay alive until the end
            // of the round; each later one is released once it has been added.
            if (!all) {
                all = s;
            } else {
                all->Add(s);
                release(s);
            }
        }
        std::vector<CObject3D*> parts = SplitIntoElements(all);
        ASSERT_EQ((int)parts.size(), k);
        double sum = 0;
        for (CObject3D* p : parts) {
            EXPECT_STREQ(p->Name, "ELEMENTS");
            // A split into many small pieces carries none of the tables made on first use.
            EXPECT_FALSE(p->Rare.Made() || p->Keys.Made() || p->Attribut.Made() || p->LightSlots.Made() ||
                         p->ObjectLights.Made() || p->Effects.Made() || p->SceneValues.Made() || p->Physic.Made());
            valid(p);
            closed(p);
            sum += volume(p);
            release(p);
        }
        // The tolerance is a thousandth of the volume, taken through fabs so that a negative
        // volume could not turn it into a negative bound.
        EXPECT_NEAR(sum, vol, 1e-3 * std::fabs(vol));
        // The split leaves its source alone, so the joined object is still the test's to release
        // after all the pieces are gone.
        release(all);
    }
}

TEST(Parts, CoplanarFillAndTextureBlocks)
{
    // A large flat grid: the fill covers every face without exhausting the call stack.
    CObject3D* g = new CObject3D;
    g->FlatGrid(10, 10, 200);
    g->SetF012();
    // Tags are cleared first so that the count below sees only what the fill wrote, recognised by
    // the value 4 passed to it.
    for (int j = 0; j < g->nFaces; j++) g->Faces[j].tag = 0;
    TagyCoplanarFaces(g, 0, 0, 4);
    int tagged = 0;
    for (int j = 0; j < g->nFaces; j++) tagged += g->Faces[j].tag == 4;
    EXPECT_EQ(tagged, g->nFaces);
    release(g);

    // A cube: the fill stays on one side's two triangles.
    CObject3D* c = cube();
    c->SetF012();
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = 0;
    TagyCoplanarFaces(c, 0, 0, 1);
    tagged = 0;
    for (int j = 0; j < c->nFaces; j++) tagged += c->Faces[j].tag == 1;
    // A cube has 12 triangles, two to a side. Neighbours across the cube's edges stand at right
    // angles, so a fill that only followed neighbours without comparing planes would reach all 12.
    EXPECT_EQ(tagged, 2);

    // Three pairs, each a key followed by a value. Key 3 stands in pairs 0 and 2 and the first
    // must win; key 7 is pair 1; 30 occurs only as a value, so the search must not find it.
    int pairs[6] = {3, 30, 7, 70, 3, 31};
    EXPECT_EQ(getnRT(3, pairs, 3), 0);
    EXPECT_EQ(getnRT(7, pairs, 3), 1);
    EXPECT_EQ(getnRT(30, pairs, 3), -1);

    // Textures 5, 2 and one beyond the 4,096-entry range: blocks in increasing order, morph keys
    // following their vertices.
    const short tex[3] = {5, 2, 9000};
    // Texture numbers cycle face by face, giving four faces to each of the three textures and
    // different textures to the two triangles of one side, so the blocks cannot follow the cube's
    // sides.
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].nT = tex[j % 3];
    c->nKeys = 1;
    // A key holds six floats per vertex. The first three are set to twice the position and the
    // rest to zero, which lets each vertex be matched with its key after the reordering.
    c->Keys[0] = new float[(size_t)c->nVertices * 6];
    for (int i = 0; i < c->nVertices; i++)
        for (int m = 0; m < 6; m++) c->Keys[0][6 * i + m] = m < 3 ? (&c->Vertices[i].Stok.x)[m] * 2 : 0;
    const double vol = volume(c);
    RemodelizeTex(c);
    EXPECT_EQ(c->nFaces, 12);
    // Starting below every texture number lets the first face pass; from then on each number may
    // only repeat or rise, so 2, 2, 2, 2, 5 and so on is accepted and 5, 2 is not.
    int last = -1;
    for (int j = 0; j < c->nFaces; j++) {
        EXPECT_GE(c->Faces[j].nT, last);
        last = c->Faces[j].nT;
    }
    EXPECT_EQ(c->Faces[0].nT, 2);
    // The vertex count is read again here because the regrouping may change it. Doubling a float
    // is exact, so equality needs no tolerance.
    for (int i = 0; i < c->nVertices; i++)
        EXPECT_EQ(c->Keys[0][6 * i], c->Vertices[i].Stok.x * 2) << "vertex " << i;
    valid(c);
    closed(c);
    EXPECT_NEAR(volume(c), vol, 1e-5);
    release(c);
}

TEST(Exterior, NestedCubesPlaneAndEmpty)
{
    CObject3D* outer = cube(4);
    CObject3D* inner = cube(1);
    outer->Add(inner);
    release(inner);
    placed(outer);
    SelectExterior(outer);
    // Added faces come after the existing ones: 0 to 11 are the outer cube and must be selected,
    // 12 and up are the enclosed cube and must not be.
    for (int j = 0; j < outer->nFaces; j++) EXPECT_EQ(outer->Faces[j].tag2, j < 12 ? 1 : 0) << "face " << j;
    release(outer);

    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 6);
    placed(g);
    SelectExterior(g);
    // An open sheet has no inside, so each of its faces counts as exterior even though its edges
    // have no neighbour.
    for (int j = 0; j < g->nFaces; j++) EXPECT_EQ(g->Faces[j].tag2, 1);
    release(g);

    // With no faces there are no bounds to compute and nothing to mark; the call must simply
    // return.
    CObject3D* e = new CObject3D;
    SelectExterior(e);
    EXPECT_EQ(e->nFaces, 0);
    release(e);
}

TEST(Exterior, ShellsKeepTheirOuterSurface)
{
    // A solid with a hidden copy inside: the kept faces are the outer solid's, closed.
    const int rounds = KESTOMAR_SANITIZED ? 2 : 6;
    for (int r = 0; r < rounds; r++) {
        // Even rounds use cubes of size 3, 5 and 7, odd rounds spheres of 9, 11 and 13 divisions.
        // The two sanitized rounds still cover one of each.
        CObject3D* o = r % 2 ? sphere(3, 8 + r) : cube(3 + r);
        // Taken before the small sphere is added, so it counts the outer solid's faces only.
        const int n = o->nFaces;
        CObject3D* in = sphere(0.5f, 6);
        o->Add(in);
        release(in);
        placed(o);
        SelectExterior(o);
        // The selection is left in tag2, while the copy below is asked for the faces marked 1, so
        // the result is carried over into tag first.
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 ? 1 : 0;
        CObject3D* shell = o->DuplicateSelected2(1);
        ASSERT_TRUE(shell);
        // The count alone would miss an outer face traded for an inner one; the closedness check
        // that follows would catch that as a hole.
        EXPECT_EQ(shell->nFaces, n);
        valid(shell);
        closed(shell);
        release(shell);
        release(o);
    }
}

TEST(Parts, QuadrantPieces)
{
    // Builds an upright unit square at a constant x, running half a unit to each side of z and
    // from y 0 to -1.
    auto wall = [](float x, float z) {
        CObject3D* q = new CObject3D;
        q->Quad(vmake(x, 0, z - 0.5f), vmake(x, 0, z + 0.5f), vmake(x, -1, z + 0.5f), vmake(x, -1, z - 0.5f));
        // The corners are taken from Calc and stored as local positions in Stok, which the checks
        // on the pieces read.
        for (int i = 0; i < q->nVertices; i++) q->Vertices[i].Stok = q->Vertices[i].Calc;
        return placed(q);
    };
    CObject3D* all = wall(-2, -2);
    for (CVector p : {vmake(2, 0, -2), vmake(-2, 0, 2), vmake(2, 0, 2)}) {
        CObject3D* w = wall(p.x, p.z);
        all->Add(w);
        release(w);
    }
    placed(all);
    // The object is moved after its geometry is built. The walls at local x -2 now stand at world
    // x 1, so four pieces can only result if the quadrants are judged in local positions.
    all->Coo.Init(3, 0, 0);
    std::vector<CObject3D*> parts = QuadrantsOf(all);
    ASSERT_EQ(parts.size(), 4u);
    // Expected order of the pieces: x changes sign fastest, then z, so piece 1 is at (2, -2) and
    // piece 2 at (-2, 2).
    const float xs[4] = {-2, 2, -2, 2}, zs[4] = {-2, -2, 2, 2};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(parts[(size_t)k]->nFaces, 2);
        valid(parts[(size_t)k]);
        EXPECT_NEAR(parts[(size_t)k]->Vertices[0].Stok.x, xs[k], 1e-5f) << k;
        // Whichever corner comes first, it is at one end of the wall, hence half a unit from its
        // middle in z.
        EXPECT_NEAR(std::fabs(parts[(size_t)k]->Vertices[0].Stok.z - zs[k]), 0.5f, 1e-5f) << k;
        EXPECT_NEAR(parts[(size_t)k]->Coo.x, 3, 1e-5f);
        release(parts[(size_t)k]);
    }
    release(all);

    // One coplanar region over every quadrant goes wholly to the first.
    CObject3D* g = new CObject3D;
    g->FlatGrid(4, 4, 6);
    placed(g);
    parts = QuadrantsOf(g);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->nFaces, g->nFaces);
    release(parts[0]);
    release(g);

    // A closed solid: every piece closed or not, together they hold every face.
    CObject3D* s = sphere(1, 12);
    parts = QuadrantsOf(s);
    int faces = 0;
    for (CObject3D* p : parts) {
        valid(p);
        faces += p->nFaces;
        release(p);
    }
    EXPECT_EQ(faces, s->nFaces);
    release(s);
}

namespace {

// The selection as the scans make it: the neighbours by CObject3D's outward searches and every
// segment tested against every face. The reference the box tree must agree with.
int neighbourAt(const CFace& f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// Selects a face once at least two of its three sides border a selected face or nothing, and
// repeats until a whole pass changes nothing. Marks are only ever added, so the loop must end.
void growByScans(CObject3D* o)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            if (f.tag2) continue;
            int n = 0;
            for (int k = 0; k < 3; k++) {
                const int g = neighbourAt(f, k);
                // An open edge counts like a selected neighbour: a face with two open edges is
                // taken even if nothing next to it is selected.
                n += g < 0 || o->Faces[g].tag2 != 0;
            }
            if (n >= 2) {
                f.tag2 = 1;
                changed = true;
            }
        }
    }
}

// Works in stages whose order matters: neighbours and centres, a visibility test per face, growth,
// spreading to nearby coplanar faces, growth again, and removal of isolated faces. Results are
// left in the f01, f12, f20 and tag2 of the faces.
void exteriorByScans(CObject3D* o)
{
    const int nf = o->nFaces;
    o->Calculate();
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        f.f01 = o->Face_01QZ(j, 0, nf);
        f.f12 = o->Face_12QZ(j, 0, nf);
        f.f20 = o->Face_20QZ(j, 0, nf);
    }
    CVector gmin, gmax;
    BoxCalc(o, gmin, gmax);
    // The margin of 10 puts the far ends of the test segments above and below the whole model, so
    // no face can lie beyond them in height.
    gmin = vsub(gmin, vmake(10, 10, 10));
    gmax = vadd(gmax, vmake(10, 10, 10));
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        f.tag2 = 0;
        // All centres must be ready before the next loop, which compares each face's centre with
        // those of all the others.
        f.Center = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
    }
    // The face itself is skipped because the segments start on its own surface and could otherwise
    // be reported as blocked by it.
    auto blocked = [&](int self, CVector A, CVector B) {
        for (int g = 0; g < nf; g++)
            if (g != self && o->IntersectFace(A, B, &o->Faces[g])) return true;
        return false;
    };
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        const CVector P[3] = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
        const CVector c = f.Center, n = f.NormCalc;
        float ext[3];
        for (int a = 0; a < 3; a++) {
            float lo = (&P[0].x)[a], hi = lo;
            for (int k = 1; k < 3; k++) {
                lo = std::fmin(lo, (&P[k].x)[a]);
                hi = std::fmax(hi, (&P[k].x)[a]);
            }
            ext[a] = hi - lo;
        }
        // The largest extent must exceed both others strictly. Extents 3, 1, 0 give e 3, half 6
        // and reach 18; with 2, 2, 0 neither wins, e stays -1, half is -2 and reach 10. The tree
        // version has to agree in such ties too.
        float e = -1;
        for (int a = 0; a < 3; a++)
            if (ext[a] > ext[(a + 1) % 3] && ext[a] > ext[(a + 2) % 3]) e = ext[a];
        const float half = 2 * e, reach = half + 12;
        // Candidates are chosen by their centres within a square in x and z; height is ignored,
        // since the segments run up or down past the whole model.
        std::vector<int> occluders;
        for (int g = 0; g < nf; g++) {
            const CVector& q = o->Faces[g].Center;
            if (g != j && q.x > c.x - reach && q.x < c.x + reach && q.z > c.z - reach && q.z < c.z + reach)
                occluders.push_back(g);
        }
        // For faces that look mainly up or down, four long segments along the normal are tried
        // first, from the centre and from points three quarters of the way to each corner. If all
        // are blocked, the face is passed over without the slanted tests.
        if (std::fabs(n.y) > 0.5f) {
            const CVector along = vscale(n, 100);
            CVector from[4] = {c, vscale(vadd(vscale(P[0], 3), c), 0.25f), vscale(vadd(vscale(P[1], 3), c), 0.25f),
                               vscale(vadd(vscale(P[2], 3), c), 0.25f)};
            bool all = true;
            for (int k = 0; k < 4 && all; k++) all = blocked(j, from[k], vadd(from[k], along));
            if (all) continue;
        }
        // Starting points halfway between the centre and the corners lie inside the triangle, away
        // from the edges it shares with its neighbours.
        const CVector origins[4] = {c, vscale(vadd(c, P[0]), 0.5f), vscale(vadd(c, P[1]), 0.5f),
                                    vscale(vadd(c, P[2]), 0.5f)};
        // Each starting point is joined to eight box corners, two choices each for x, z and y, so
        // up to 32 segments are tried and one free segment is enough.
        const float xs[2] = {c.x - half, c.x + half}, zs[2] = {c.z - half, c.z + half};
        bool free = false;
        for (int k = 0; k < 4 && !free; k++)
            for (int xi = 0; xi < 2 && !free; xi++)
                for (int zi = 0; zi < 2 && !free; zi++)
                    for (int yi = 0; yi < 2 && !free; yi++) {
                        CVector O = origins[k], E = vmake(xs[xi], yi ? gmax.y : gmin.y, zs[zi]);
                        // Drops ends that are not in front of the face. With the normal (0, 1, 0)
                        // and O at height 0, an end at -10 gives 10 and is skipped, one at 10
                        // gives -10 and is tested.
                        if (vdot(vsub(O, E), n) >= 0) continue;
                        bool hit = false;
                        for (int g : occluders)
                            if (o->IntersectFace(O, E, &o->Faces[g])) {
                                hit = true;
                                break;
                            }
                        free = !hit;
                    }
        if (free) f.tag2 = 1;
    }
    growByScans(o);
    // Spreads the selection to faces with nearly the same normal, in the same plane and with
    // centres less than one unit apart. A face marked here can pass the mark on when its own turn
    // comes later in the loop, so the order of the faces affects the result.
    for (int j = 0; j < nf; j++) {
        if (!o->Faces[j].tag2) continue;
        const CVector nfj = o->Faces[j].NormCalc, cf = o->Faces[j].Center;
        const float d = vdot(nfj, cf);
        for (int g = 0; g < nf; g++) {
            CFace& h = o->Faces[g];
            if (!h.tag2 && vdot(h.NormCalc, nfj) > 0.99f && std::fabs(vdot(nfj, h.Center) - d) < SMALLF &&
                vdist2(h.Center, cf) < 1.0f)
                h.tag2 = 1;
        }
    }
    // The faces just added may give others their second selected side, so growth has to run again.
    growByScans(o);
    // Unselects faces with no selected neighbour. A lone triangle shows why this comes last:
    // growth counts its three open edges and selects it, then the same three edges clear it here.
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        if (!f.tag2) continue;
        int n = 0;
        for (int k = 0; k < 3; k++) {
            const int g = neighbourAt(f, k);
            n += g < 0 || o->Faces[g].tag2 == 0;
        }
        if (n == 3) f.tag2 = 0;
    }
}

}  // namespace

// The selection through the box tree of the faces, the vertex lists and the grid of edge starts
// gives the neighbours and the marks the scans of every face give: random scenes of cubes,
// spheres and tori, nested, touching, copied onto each other (faces matched by position), turned,
// with stray triangles, flat grids and faces with repeated corners.
TEST(Exterior, TheBoxTreeSelectsWhatTheScansSelect)
{
    std::mt19937 rng(45);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const int rounds = KESTOMAR_SANITIZED ? 4 : 40;
    // Counts both answers over all rounds, so the test cannot pass on scenes where everything, or
    // nothing, is selected.
    int selected = 0, unselected = 0;
    for (int r = 0; r < rounds; r++) {
        SCOPED_TRACE(r);
        CObject3D* o = new CObject3D;
        const int parts = 1 + (int)(rng() % 5);
        // A separate copy of the latest part, needed because the part itself is released after
        // being added. The loop owns it and replaces it each time.
        CObject3D* last = nullptr;
        for (int p = 0; p < parts; p++) {
            CObject3D* s;
            switch (rng() % 5) {
            case 0: s = cube(uni(0.2f, 4)); break;
            case 1: s = sphere(uni(0.2f, 3), 4 + (int)(rng() % 10)); break;
            case 2: s = torus(uni(0.5f, 2), uni(0.1f, 0.4f), 6 + (int)(rng() % 8)); break;
            case 3:
                s = new CObject3D;
                s->FlatGrid(uni(1, 4), uni(1, 4), 2 + (int)(rng() % 5));
                break;
            default:
                // A copy of the last part, at the same place: faces matched by position only.
                s = last ? last->Duplicate2() : cube(1);
                break;
            }
            // Later parts stay unmoved one time in four; for a copy of the last part this is what
            // makes its faces coincide with the earlier ones.
            if (!last || rng() % 4) {
                const CVector d = vmake(uni(-3, 3), uni(-3, 3), uni(-3, 3));
                const float a = uni(0, 3), b = uni(0, 3);
                for (int i = 0; i < s->nVertices; i++) {
                    CVector q = s->Vertices[i].Stok;
                    q = vmake(q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a), q.z);
                    q = vmake(q.x, q.y * std::cos(b) - q.z * std::sin(b), q.y * std::sin(b) + q.z * std::cos(b));
                    s->Vertices[i].Stok = rng() % 3 ? vadd(q, d) : q;  // a third stay centred: nested
                }
            }
            placed(s);
            if (last) release(last);
            last = s->Duplicate2();
            o->Add(s);
            release(s);
        }
        if (last) release(last);
        // Stray triangles, one with a repeated corner.
        CObject3D* t = new CObject3D;
        // Four vertices serve both triangles; the second names vertex 3 twice and so has no area,
        // which both selections must survive.
        t->Init(4, 2);
        for (int i = 0; i < 4; i++) t->Vertices[i].Stok = vmake(uni(-4, 4), uni(-4, 4), uni(-4, 4));
        t->Faces[0].Init(0, 1, 2);
        t->Faces[1].Init(1, 3, 3);
        t->SetFaces();
        t->CalculateNormals(-1);
        o->Add(t);
        release(t);
        placed(o);
        o->CalculateNormals(-1);

        // Copied before either selection runs, because both write their neighbours and marks into
        // the faces they are given.
        CObject3D* ref = o->Duplicate2();
        placed(ref);
        SelectExterior(o);
        exteriorByScans(ref);
        ASSERT_EQ(o->nFaces, ref->nFaces);
        for (int j = 0; j < o->nFaces; j++) {
            // Neighbours are compared as well as marks: a wrong neighbour may leave this scene's
            // marks unchanged and still mislead the growth in another.
            const CFace &a = o->Faces[j], &b = ref->Faces[j];
            ASSERT_EQ(a.f01, b.f01) << "face " << j;
            ASSERT_EQ(a.f12, b.f12) << "face " << j;
            ASSERT_EQ(a.f20, b.f20) << "face " << j;
            ASSERT_EQ(a.tag2, b.tag2) << "face " << j;
            (a.tag2 ? selected : unselected)++;
        }
        release(ref);
        release(o);
    }
    // Both answers were given often.
    EXPECT_GT(selected, 100);
    EXPECT_GT(unselected, 100);
}
