// Face selection by texture colour (see colourselect.h).
#include "modelling/colourselect.h"

#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

// Extends a face selection to faces whose texture shows the same colours. SelectColouredBasic
// samples the textures of the faces selected in tag2, marks their colours in a COLORDATA cube and
// sums their normals. It then either grows outwards from those faces through their neighbours or
// tests the whole object, on three threads when the mesh is large. Both ways decide through
// FaceTheSameColorCD and collect their hits in tag, which is merged into tag2 at the end. This
// flag is shared by all the tests and must be set before they start: non-zero asks for the exact
// colour cell, 0 also accepts adjacent higher cells.
int FaceTheSameColorStrict = 0;

namespace {

constexpr int SAMPLES = 16;

// Null for an index out of range or a texture without pixels, so callers need no other check.
const InfoTexture* usable(int t)
{
    if (t < 0 || t >= SCENE_TEXTURES) return nullptr;
    const InfoTexture& s = Scene.Textures[t];
    return s.used && s.pixels && s.width > 0 && s.height > 0 ? &s : nullptr;
}

inline int texel(float u, int W)
{
    // Coordinates repeat with the texture. Adding 100 widths makes moderately negative values
    // positive before the cut: u = -0.25 with W = 64 gives 6384, whose remainder is 48. Values
    // below -100 leave a negative remainder, corrected below.
    const double c = std::trunc((double)u * W + 100.0 * W);
    if (!std::isfinite(c)) return 0;
    long long k = (long long)std::fmod(c, (double)W);
    if (k < 0) k += W;
    return (int)k;
}

// The 16 samples of a face, from its first corner; false without a usable texture.
bool samples(const CObject3D* o, int f, Col* out)
{
    const CFace& F = o->Faces[f];
    const InfoTexture* T = usable(F.nT);
    if (!T) return false;
    const CVector2 &a = F.p0->Map, &b = F.p1->Map, &c = F.p2->Map;
    int n = 0;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            // i moves from the first corner towards the opposite edge and j runs along that edge:
            // i = 3, j = 0 is the second corner and i = j = 3 the third. With i = 0 all four
            // samples fall on the first corner.
            const float u = a.x + (float)i * ((b.x - a.x) / 3 + (float)j * (c.x - b.x) / 9);
            const float v = a.y + (float)i * ((b.y - a.y) / 3 + (float)j * (c.y - b.y) / 9);
            const unsigned char* p = T->pixels + ((size_t)texel(v, T->height) * (size_t)T->width + (size_t)texel(u, T->width)) * 4;
            out[n++] = {p[0], p[1], p[2]};
        }
    return true;
}

}  // namespace

COLORDATA::COLORDATA(const COLORDATA& o) : size(o.size)
{
    // Copies the cells themselves, so that each worker can own a cube and its destructor frees
    // only that one.
    if (o.data) {
        data = new unsigned char[(size_t)size * size * size];
        std::memcpy(data, o.data, (size_t)size * size * size);
    }
}

COLORDATA::~COLORDATA() { delete[] data; }

// Scales each channel from 0-255 to 0-23: 128 becomes 2944 / 255 = 11, and only 255 reaches 23.
int COLORDATA::cell(const Col& c) { return c.r * 23 / 255 + SIZE * (c.g * 23 / 255 + SIZE * (c.b * 23 / 255)); }

void COLORDATA::Mark(const Col& c)
{
    // Allocated at the first mark; the trailing parentheses clear the cells.
    if (!data) data = new unsigned char[(size_t)size * size * size]();
    data[cell(c)] = 1;
}

bool COLORDATA::Marked(const Col& c) const { return data && data[cell(c)]; }

bool COLORDATA::Confound2(const Col* s, int n) const
{
    if (!data) return false;
    for (int k = 0; k < n; k++) {
        const int x = s[k].r * 23 / 255, y = s[k].g * 23 / 255, z = s[k].b * 23 / 255;
        for (int dz = 0; dz < 2; dz++)
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    // A sample matches its own cell or one up to a step higher in each channel:
                    // red 100 falls in step 9, so 9 and 10 are tried. Steps past the last are
                    // skipped, as the index would run into the next row.
                    if (x + dx >= SIZE || y + dy >= SIZE || z + dz >= SIZE) continue;
                    if (data[(x + dx) + SIZE * ((y + dy) + SIZE * (z + dz))]) return true;
                }
    }
    return false;
}

bool COLORDATA::Confound2(const CList<Col>& list) const
{
    std::vector<Col> s;
    for (const CElement<Col>* e = list.first; e; e = e->next) s.push_back(e->data);
    return Confound2(s.data(), (int)s.size());
}

bool _FaceTheSameColorCD(CObject3D* object, int face, const COLORDATA* cd, int orientation, const CVector& normal)
{
    Col s[SAMPLES];
    if (!samples(object, face, s)) return false;
    bool match = false;
    if (FaceTheSameColorStrict) {
        // One matching sample out of the 16 is enough, here as in the tolerant test.
        for (int k = 0; k < SAMPLES && !match; k++) match = cd->Marked(s[k]);
    } else {
        match = cd->Confound2(s, SAMPLES);
    }
    // For unit normals, 0.7 allows about 45 degrees between the face and the reference direction.
    return match && (!orientation || vdot(object->Faces[face].Norm, normal) > 0.7f);
}

bool FaceTheSameColorCD(CObject3D* object, int face, const COLORDATA* cd, int orientation, const CVector& normal)
{
    if (!_FaceTheSameColorCD(object, face, cd, orientation, normal)) return false;
    const CFace& F = object->Faces[face];
    // Every existing neighbour must match too, so faces on the rim of a coloured area are refused.
    // An open edge does not count against the face, but a neighbour without a usable texture does.
    for (int h : {F.f01, F.f12, F.f20})
        if (h >= 0 && h < object->nFaces && !_FaceTheSameColorCD(object, h, cd, orientation, normal)) return false;
    return true;
}

void recursFaceTheSameColorCD(CObject3D* object, const COLORDATA* cd, int orientation, const CVector& normal)
{
    // Breadth-first growth from the faces already tagged; a queue instead of recursion keeps large
    // areas off the call stack.
    std::deque<int> queue;
    for (int f = 0; f < object->nFaces; f++)
        if (object->Faces[f].tag != 0) queue.push_back(f);
    while (!queue.empty()) {
        const CFace& F = object->Faces[queue.front()];
        for (int h : {F.f01, F.f12, F.f20})
            if (h >= 0 && h < object->nFaces && object->Faces[h].tag == 0 && FaceTheSameColorCD(object, h, cd, orientation, normal)) {
                // Tagged on entering the queue, so no face is queued twice.
                object->Faces[h].tag = 1;
                queue.push_back(h);
            }
        queue.pop_front();
    }
}

void CD_thread(CD_PARAMS* p)
{
    for (int f = p->first; f < p->end; f++)
        if (FaceTheSameColorCD(p->object, f, p->cd, p->orientation, p->normal)) p->object->Faces[f].tag = 1;
    // Stored after the last tag, with release order, so a thread that reads it with acquire order
    // also sees the tags.
    p->done.store(1, std::memory_order_release);
}

void SelectColouredBasic(CObject3D* object, int orientation, int wholeObject, int tolerant)
{
    // The position neighbours clear the face tags; without a reference the tags stay as they were.
    std::vector<int> tags((size_t)object->nFaces);
    for (int f = 0; f < object->nFaces; f++) tags[(size_t)f] = object->Faces[f].tag;
    object->SetF012Near();
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = tags[(size_t)f];
    COLORDATA cd;
    CVector normal = vmake(0, 0, 0);
    int taken = 0;
    for (int f = 0; f < object->nFaces; f++) {
        Col s[SAMPLES];
        // tag2 holds the incoming selection; selected faces without a usable texture add neither
        // colour nor normal.
        if (!object->Faces[f].tag2 || !samples(object, f, s)) continue;
        for (const Col& c : s) cd.Mark(c);
        taken += SAMPLES;
        vaccum(normal, object->Faces[f].Norm);
    }
    if (taken == 0) return;
    normal = vdirection(normal);
    // Set before any worker starts, as they all read it.
    FaceTheSameColorStrict = tolerant == 0 ? 1 : 0;
    const int n = object->nFaces;
    if (!wholeObject) {
        for (int f = 0; f < n; f++) {
            CFace& F = object->Faces[f];
            // Only reference faces that gave samples start the growth.
            F.tag = F.tag2 && usable(F.nT) ? 1 : 0;
        }
        recursFaceTheSameColorCD(object, &cd, orientation, normal);
    } else {
        for (int f = 0; f < n; f++) object->Faces[f].tag = 0;
        if (n <= COLOUR_SELECT_THREADED_FACES) {
            for (int f = 0; f < n; f++)
                if (FaceTheSameColorCD(object, f, &cd, orientation, normal)) object->Faces[f].tag = 1;
        } else {
            // Each worker reads a cube of its own and writes the tags of its range alone.
            COLORDATA copy2(cd), copy3(cd);
            COLORDATA* cubes[3] = {&cd, &copy2, &copy3};
            // The last range takes the remainder: 10 faces split into 0-2, 3-5 and 6-9.
            const int bounds[4] = {0, n / 3, 2 * n / 3, n};
            CD_PARAMS params[3];
            std::thread workers[3];
            for (int k = 0; k < 3; k++) {
                params[k].object = object;
                params[k].first = bounds[k];
                params[k].end = bounds[k + 1];
                params[k].orientation = orientation;
                params[k].cd = cubes[k];
                params[k].normal = normal;
                try {
                    workers[k] = std::thread(CD_thread, &params[k]);
                } catch (const std::system_error&) {
                    CD_thread(&params[k]);  // no thread to be had: this range on the caller's
                }
            }
            // The workers use params and the cubes on this stack frame, so they must all end
            // before it is left.
            for (std::thread& w : workers)
                if (w.joinable()) w.join();
        }
    }
    // Only adds to the selection; faces selected before stay selected.
    for (int f = 0; f < n; f++)
        if (object->Faces[f].tag != 0) object->Faces[f].tag2 = 1;
}

void SelectColoured(CObject3D* object, int wholeObject, int tolerant)
{
    if (object->nFaces > COLOUR_SELECT_WARN_FACES) POK_INFO("This may take a while...");
    SelectColouredBasic(object, 0, wholeObject, tolerant);
}

void SelectColouredNorm(CObject3D* object, int wholeObject, int tolerant)
{
    if (object->nFaces > COLOUR_SELECT_WARN_FACES) POK_INFO("This may take a while...");
    // Orientation 1 adds the normal test, which SelectColoured leaves out.
    SelectColouredBasic(object, 1, wholeObject, tolerant);
}
