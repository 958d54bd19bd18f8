/*
 * Repacks an object's texture into less height, reduces an image's colours and removes selected
 * vertices, with small geometry helpers beside them. OptimizeTexture splits the mapping into
 * islands, makes each usable one a body of a 2D world, and pushes the bodies towards row 0 and the
 * right edge. It then copies their texels to a new image, shifts the mapping to match and cuts off
 * the unused rows. The object and texture are committed only at the end, so earlier exits can
 * restore the saved tags and mapping. MinimalColors works on a copy and leaves its input alone.
 */
#include "textures/optimize.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "modelling/degen.h"
#include "physics/physic2d.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Compared with the size of the island list, whose entry 0 is unused, so at most 16383 islands are
// accepted.
constexpr int MAX_ISLAND_BODIES = 16384;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// One island as a body of the 2D world, with its start position and faces.
struct Island {
    // Belongs to the physics world, which must outlive the list of islands.
    CPhysicObject2D* body;
    // The body's position before any push; its distance from the final position gives the texel
    // shift.
    float x0, y0;
    std::vector<int> faces;
};

// The body's bounds are relative to its position, so the position is added to get mapping
// coordinates.
float Bottom(const Island& i) { return i.body->ymin + i.body->y; }
float Right(const Island& i) { return i.body->xmax + i.body->x; }
float Top(const Island& i) { return i.body->ymax + i.body->y; }

// Exchange sort: for each place k, every later island with a key strictly before k's is swapped
// into place k.
template <class Before>
void ExchangeSort(std::vector<Island>& v, Before before)
{
    // Islands with equal keys can change their relative order here, and the order decides which
    // island is pushed first. Another sorting method could therefore give a different packing.
    for (size_t k = 0; k < v.size(); k++)
        for (size_t m = k + 1; m < v.size(); m++)
            if (before(v[m], v[k])) std::swap(v[k], v[m]);
}

// Moves island k by (sx, sy) up to 500 times until it leaves the square or touches an island
// placed before it in the order; it stays at its last free position.
void Push(CPhysic2D& world, std::vector<Island>& order, size_t k, float sx, float sy)
{
    // Only islands earlier in the order are obstacles, so the list must be sorted with those
    // nearest the target edge first. With the half-texel steps used below, 500 steps move an
    // island at most 250 texels per call.
    CPhysicObject2D* b = order[k].body;
    for (int step = 0; step < 500; step++) {
        const float px = b->x, py = b->y;
        b->x += sx;
        b->y += sy;
        b->calculate();
        // The direction picks the border: a vertical push stops at 0, a horizontal one at 1.0. An
        // island already past that border stops on its first step and stays where it was.
        bool stop = sy != 0.0f ? b->ymin + b->y <= 0.0f : b->xmax + b->x >= 1.0f;
        for (size_t m = 0; !stop && m < k; m++) {
            CPhysicObject2D* other = order[m].body;
            // The cheap box test spares the full collision test for islands that are clearly
            // apart.
            if (!PHBound(other, b)) continue;
            world.nbContacts = 0;
            stop = world.collision(other, b);
        }
        if (stop) {
            // Undoes the step that hit something; calculate runs again because the position
            // changed.
            b->x = px;
            b->y = py;
            b->calculate();
            return;
        }
    }
}

// Puts back face corners saved as three consecutive entries per face.
void Give(CObject3D* object, const std::vector<CVector2>& corners)
{
    for (int f = 0; f < object->nFaces; f++) {
        object->Faces[f].mp0 = corners[3 * f];
        object->Faces[f].mp1 = corners[3 * f + 1];
        object->Faces[f].mp2 = corners[3 * f + 2];
    }
}

}  // namespace

// True when two edges are nearly parallel, that is when their cosine is within SMALLF of 1 or -1.
// Being a test of angle, it does not depend on the triangle's size.
bool Degen(CVector2& a, CVector2& b, CVector2& c)
{
    const float e[3][2] = {{b.x - a.x, b.y - a.y}, {c.x - a.x, c.y - a.y}, {c.x - b.x, c.y - b.y}};
    const float l[3] = {Length(e[0][0], e[0][1]), Length(e[1][0], e[1][1]), Length(e[2][0], e[2][1])};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    for (const auto& p : pairs) {
        const int i = p[0], j = p[1];
        // Skipping zero-length edges avoids a division by zero. If a and b coincide, the last pair
        // still compares c - b with the identical c - a and finds a cosine of 1.
        if (l[i] == 0.0f || l[j] == 0.0f) continue;
        const float cosine = (e[i][0] * e[j][0] + e[i][1] * e[j][1]) / (l[i] * l[j]);
        if (std::fabs(cosine) > 1.0f - SMALLF) return true;
    }
    return false;
}

// Half the absolute cross product, so winding does not matter: (0,0), (1,0), (0,1) gives 0.5.
float Area2(CVector2& a, CVector2& b, CVector2& c)
{
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// The boxes must overlap on both axes; boxes that merely touch count as overlapping.
bool PHBound(CPhysicObject2D* a, CPhysicObject2D* b)
{
    return a->xmin + a->x <= b->xmax + b->x && b->xmin + b->x <= a->xmax + a->x && a->ymin + a->y <= b->ymax + b->y &&
           b->ymin + b->y <= a->ymax + a->y;
}

// Evaluates x^4 + ax^3 + bx^2 + cx + d with value scaled to 0..1, clamps the result and truncates
// it back to 0..255. With all four coefficients 0, 128 gives 0.0635 and so 16.
int poly(float a, float b, float c, float d, int value)
{
    const float x = (float)value / 255.0f;
    float y = x * x * x * x + a * x * x * x + b * x * x + c * x + d;
    y = std::min(1.0f, std::max(0.0f, y));
    return (int)(255.0f * y);
}

// Copies the source texels under a triangle to the same place shifted by (dx, dy). It walks a grid
// of samples rather than scan lines, so a texel may be copied more than once, which is harmless
// because the source is only read.
void TriMap(char* destination, char* source, int width, int height, CVector2& p0, CVector2& p1, CVector2& p2, int dx,
            int dy)
{
    if (!destination || !source || width < 1 || height < 1) return;
    auto texel = [&](const CVector2& p) {
        CVector2 t;
        t.Init(p.x * (float)width, p.y * (float)height);
        return t;
    };
    const CVector2 q0 = texel(p0), q1 = texel(p1), q2 = texel(p2);
    CVector2 A, B, C;
    // A becomes the corner with the smallest y, and B and C follow in the original cyclic order,
    // which keeps the winding.
    if (q2.y <= q1.y && q2.y <= q0.y) A = q2, B = q0, C = q1;
    else if (q1.y <= q0.y) A = q1, B = q2, C = q0;
    else A = q0, B = q1, C = q2;
    const long long n = std::max({std::llabs((long long)(B.x - A.x)), std::llabs((long long)(C.x - A.x)),
                                  std::llabs((long long)(B.y - A.y)), std::llabs((long long)(C.y - A.y))});
    // Outside input never sizes the walk unchecked: a triangle wider than 1000 textures wraps the
    // same texels many times over, so the steps stop there.
    const long long N = std::min(2 * n, 2000LL * std::max(width, height));
    const long long W = width, H = height;
    for (long long i = 0; i <= N; i++) {
        const float s = N ? (float)i / (float)N : 0.0f;
        for (long long j = 0; j <= N; j++) {
            const float t = N ? (float)j / (float)N : 0.0f;
            // s goes from A towards the opposite side and t goes along that side, so s = 1 traces
            // BC and s = 0 stays at A.
            const long long x = (long long)(A.x + s * ((B.x - A.x) + t * (C.x - B.x)));
            const long long y = (long long)(A.y + s * ((B.y - A.y) + t * (C.y - B.y)));
            // The second modulo handles negative coordinates: with W = 8, x = -3 leaves -3, then
            // 5.
            const long long sx = ((x % W) + W) % W, sy = ((y % H) + H) % H;
            const char* from = source + 4 * (sy * W + sx);
            // Transparent texels are not copied, so the rim of one triangle cannot erase what
            // another has already placed.
            if (from[3] == 0) continue;
            const long long tx = sx + dx, ty = sy + dy;
            // The source wraps but the destination does not: a texel shifted over the border is
            // dropped.
            if (tx < 0 || tx >= W || ty < 0 || ty >= H) continue;
            std::memcpy(destination + 4 * (ty * W + tx), from, 4);
            if (!N) break;
        }
    }
}

// Works in one pass: flood islands, build outlines, pack them, copy texels, then commit. The
// texture of face 0 is taken as the one for the whole object. A cancel is honoured up to the end
// of packing; after that the work runs through.
void OptimizeTexture(CObject3D* object)
{
    if (!object || object->nFaces < 1 || !object->Faces || !object->Vertices) return;
    InitProgressBar("Optimize Texture...");
    SetValueProgressBar(0.0f);
    const int slot = object->Faces[0].nT;
    InfoTexture* tex = slot >= 0 && slot < SCENE_TEXTURES ? &Scene.Textures[slot] : nullptr;
    // A face 0 without a usable slot has no texels to move: nothing is changed.
    if (!tex || !tex->used || !tex->pixels || tex->width < 1 || tex->height < 1) {
        EndProgressBar();
        return;
    }
    const int W = tex->width, H = tex->height;
    // The face tags are the islands' work marks: every path that changes nothing puts them back.
    std::vector<int> tags(object->nFaces);
    for (int f = 0; f < object->nFaces; f++) tags[f] = object->Faces[f].tag;
    auto unchanged = [&]() {
        for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = tags[f];
        EndProgressBar();
    };
    // A cancel of the command (Escape) ends the repacking here, as a failure.
    auto cancelled = [] { return COMMAND_CANCEL.load(std::memory_order_acquire); };
    // 0 means not yet reached; islands are numbered from 1 and degenerate faces get -1.
    for (int f = 0; f < object->nFaces; f++) object->Faces[f].tag = 0;
    object->SetF012MapNear();

    // Islands 1..N by flood fill; degenerate faces of each go to -1.
    std::vector<std::vector<int>> islands(1);
    auto mapOf = [&](int v) { return object->Vertices[v].Map; };
    int next = 0;
    for (int i = 1;; i++) {
        while (next < object->nFaces && object->Faces[next].tag != 0) next++;
        if (next >= object->nFaces) break;
        object->TagCloseToCloseFaces2(next, next, i);
        if (object->Faces[next].tag == 0) object->Faces[next].tag = i;  // a lone face is its own island
        islands.emplace_back();
        // Faces before next already had a tag when this flood began, so the scan can start here.
        for (int f = next; f < object->nFaces; f++) {
            CFace& face = object->Faces[f];
            if (face.tag != i) continue;
            CVector2 a = mapOf(face.v0), b = mapOf(face.v1), c = mapOf(face.v2);
            // A tag of -1 is no longer 0, so the face cannot start another island, and it is left
            // out of the height measurement later. An island may end up empty this way but keeps
            // its number.
            if (Degen(a, b, c)) face.tag = -1;
            else islands[i].push_back(f);
        }
        // Leaves the loop with faces possibly untagged; the test after it then abandons the whole
        // operation.
        if ((int)islands.size() > MAX_ISLAND_BODIES || cancelled()) break;
    }
    const int N = (int)islands.size() - 1;
    size_t kept = 0;
    for (const auto& l : islands) kept += l.size();
    // Too many islands for the world, or only degenerate faces: nothing is changed.
    if (N + 1 > MAX_ISLAND_BODIES || kept == 0 || cancelled()) {
        unchanged();
        return;
    }

    std::unique_ptr<CPhysic2D> world(new CPhysic2D());
    std::vector<Island> order;
    // Holds the last island that counted the vertex, so shared vertices count once per island
    // without clearing the array in between.
    std::vector<int> seen(object->nVertices, 0);
    // Outlines are normally enlarged by 1% about their centre to keep a gap between packed
    // islands; with this key set they keep their true size.
    const float margin = TabKeys[329] ? 1.0f : 1.01f;
    for (int j = 1; j <= N; j++) {
        if (islands[j].empty()) continue;  // every face degenerate: no outline, no texels
        double cu = 0, cv = 0;
        int count = 0;
        for (int f : islands[j]) {
            const CFace& face = object->Faces[f];
            for (int v : {face.v0, face.v1, face.v2})
                if (seen[v] != j) {
                    seen[v] = j;
                    cu += object->Vertices[v].Map.x;
                    cv += object->Vertices[v].Map.y;
                    count++;
                }
        }
        // The mean of the island's distinct vertices becomes the body's origin. count is at least
        // 1 because empty islands were skipped.
        const float x = (float)(cu / count), y = (float)(cv / count);
        CPhysicObject2D* body = world->addDynamic();
        if (!body) break;  // the table is full: cannot happen below 16384 islands
        body->shape = 2;
        for (int f : islands[j]) {
            const CFace& face = object->Faces[f];
            const int corner[3] = {face.v0, face.v1, face.v2};
            const int across[3] = {face.f01, face.f12, face.f20};
            for (int e = 0; e < 3; e++) {
                // Edges with a neighbouring face are interior; only those marked -1 form the
                // outline. Segment ends are stored relative to the mean, since the position is
                // added back through body->x and body->y.
                if (across[e] != -1) continue;
                const CVector2 p = mapOf(corner[e]), q = mapOf(corner[(e + 1) % 3]);
                body->add(q.x - x, q.y - y, p.x - x, p.y - y);
            }
        }
        body->scale(margin, margin);
        body->bounds();
        body->x = x;
        body->y = y;
        body->w = 0;
        body->calculate();
        order.push_back({body, x, y, std::move(islands[j])});
    }

    // Half a texel per step on each axis.
    const float dy = 0.5f / (float)H, dx = 0.5f / (float)W;
    // Alternating the two directions lets an island slide into room that opened in the previous
    // pass. Each pass sorts again, because the pushes change which island lies nearest the border.
    for (int r = 0; r < 8 && !cancelled(); r++) {
        SetValueProgressBar((float)(2 * r) / 16.0f);
        ExchangeSort(order, [](const Island& a, const Island& b) { return Bottom(a) < Bottom(b); });
        for (size_t k = 0; k < order.size() && !cancelled(); k++) Push(*world, order, k, 0.0f, -dy);
        SetValueProgressBar((float)(2 * r + 1) / 16.0f);
        ExchangeSort(order, [](const Island& a, const Island& b) { return Right(a) > Right(b); });
        for (size_t k = 0; k < order.size() && !cancelled(); k++) Push(*world, order, k, dx, 0.0f);
    }
    // Up to this point the moves exist only in the bodies, so restoring the tags is enough.
    if (cancelled()) {
        unchanged();
        return;
    }
    float top = 0.0f;
    for (const Island& i : order) top = std::max(top, Top(i));
    // An island still reaching the upper border means packing freed no height, so the texture is
    // left as it is.
    if (!order.empty() && top >= 1.0f) {
        unchanged();
        POK_INFO("Optimize Texture processing is not Efficient. Try to Invert Vertically.");
        return;
    }

    // Compose the moved texels; the faces' own mapping is kept aside until the result is sure.
    std::vector<CVector2> before(3 * (size_t)object->nFaces);
    // Saved before the face mapping is refreshed and shifted, so that Give can restore it if a
    // later step fails.
    for (int f = 0; f < object->nFaces; f++) {
        before[3 * f] = object->Faces[f].mp0;
        before[3 * f + 1] = object->Faces[f].mp1;
        before[3 * f + 2] = object->Faces[f].mp2;
    }
    object->SetMappingFacesFromVertices();
    // A separate, zeroed image: islands must read the original texels even where another island
    // has already landed, and uncovered places stay transparent.
    char* composed = (char*)std::calloc((size_t)W * H, 4);
    if (!composed) {  // no memory: nothing changed
        Give(object, before);
        unchanged();
        return;
    }
    for (const Island& i : order) {
        // The shift is cut to whole texels, and the same whole number moves the mapping. A move of
        // -0.03 at H = 256 is -7.68, so DY is -7 and the mapping moves by -7/256; using the exact
        // move would misalign it with the copied texels.
        const int DX = (int)((i.body->x - i.x0) * (float)W), DY = (int)((i.body->y - i.y0) * (float)H);
        for (int f : i.faces) {
            CFace& face = object->Faces[f];
            CVector2* p[3] = {&face.mp0, &face.mp1, &face.mp2};
            const float mx = (p[0]->x + p[1]->x + p[2]->x) / 3.0f, my = (p[0]->y + p[1]->y + p[2]->y) / 3.0f;
            CVector2 grown[3];
            // Enlarged by 10% about its centre so that a rim of texels outside the edges is copied
            // too. Only the copy uses this larger triangle; the mapping keeps its shape.
            for (int k = 0; k < 3; k++) grown[k].Init(mx + 1.1f * (p[k]->x - mx), my + 1.1f * (p[k]->y - my));
            TriMap(composed, (char*)tex->pixels, W, H, grown[0], grown[1], grown[2], DX, DY);
            for (CVector2* m : p) m->Init(m->x + (float)DX / (float)W, m->y + (float)DY / (float)H);
        }
    }
    // The greatest y still mapped decides how many rows are kept: at H = 512 a value of 0.6 keeps
    // 307 rows.
    float used = 0.0f;
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& face = object->Faces[f];
        if (face.tag < 0) continue;
        used = std::max({used, face.mp0.y, face.mp1.y, face.mp2.y});
    }
    const int newHeight = std::min(H, (int)((float)H * used));
    if (newHeight < 1) {  // nothing left above row 0: keep texture and mapping
        std::free(composed);
        Give(object, before);
        unchanged();
        return;
    }
    // From here on the result is committed. The tags are not restored on this path and keep the
    // island numbers.
    object->SetMappingVerticesFromFaces();
    EndProgressBar();
    // The image got shorter, so y is stretched to match: with used = 0.6, 0.3 becomes 0.5. used
    // cannot be 0 here, because newHeight is at least 1.
    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].Map.y /= used;
    // If shrinking fails, realloc leaves the old block valid. It is larger than needed but holds
    // the same rows, so it is used as it is.
    char* shorter = (char*)std::realloc(composed, (size_t)W * newHeight * 4);
    std::free(tex->pixels);
    tex->pixels = (unsigned char*)(shorter ? shorter : composed);
    tex->height = newHeight;
    object->Modified = 1;
    // Only the slot number is left here; nothing is uploaded in this function.
    UploadTextureDeferred = slot;
}

// Builds a palette of clearly different colours, merges the closest pair until maxColors remain,
// then gives each pixel its nearest survivor. The result is a new buffer the caller frees, or null
// for an empty image or no memory.
char* MinimalColors(char* pixels, int width, int height, int maxColors)
{
    if (!pixels || width < 1 || height < 1) return nullptr;
    maxColors = std::max(1, maxColors);
    const size_t n = (size_t)width * height;
    const unsigned char* in = (const unsigned char*)pixels;
    char* out = (char*)std::malloc(n * 4);
    if (!out) return nullptr;
    // The full copy carries the alpha over; the last loop writes only the three colour bytes.
    std::memcpy(out, pixels, n * 4);

    // Palette in list order; removed entries stay in place, marked dead.
    struct Entry {
        int c[3];
        bool alive = true;
        // Above the largest possible distance, 3 x 255 = 765, so the first candidate always
        // replaces it.
        int bestD = 100000;  // closest later entry, its distance
        int best = -1;
    };
    std::vector<Entry> palette;
    // Similarity lookup in thirds of each channel (0 to 85): entries whose thirds differ by less
    // than 8 in total lie in the neighbouring cells of size 8 of a grid over the thirds.
    constexpr int CELL = 8, CELLS = 86 / CELL + 1;
    std::vector<std::vector<int>> grid(CELLS * CELLS * CELLS);
    auto cellOf = [&](int r, int g, int b) { return ((r / CELL) * CELLS + g / CELL) * CELLS + b / CELL; };
    for (size_t p = 0; p < n; p++) {
        const unsigned char* t = in + 4 * p;
        // Transparent pixels add no colours to the palette, though they are recoloured at the end
        // like the rest.
        if (t[3] == 0) continue;
        const int r3 = t[0] / 3, g3 = t[1] / 3, b3 = t[2] / 3;
        bool similar = false;
        // A difference below 8 in one channel moves at most one cell of size 8, so looking one
        // cell to each side is enough. Thirds 7 and 8, for example, lie in cells 0 and 1.
        for (int i = std::max(0, r3 / CELL - 1); !similar && i <= std::min(CELLS - 1, r3 / CELL + 1); i++)
            for (int j = std::max(0, g3 / CELL - 1); !similar && j <= std::min(CELLS - 1, g3 / CELL + 1); j++)
                for (int k = std::max(0, b3 / CELL - 1); !similar && k <= std::min(CELLS - 1, b3 / CELL + 1); k++)
                    for (int e : grid[(i * CELLS + j) * CELLS + k]) {
                        const int* c = palette[e].c;
                        // Colours (30,60,90) and (36,66,96) have thirds 10,20,30 and 12,22,32; the
                        // sum is 6, so the second adds no entry.
                        if (std::abs(r3 - c[0] / 3) + std::abs(g3 - c[1] / 3) + std::abs(b3 - c[2] / 3) < 8) {
                            similar = true;
                            break;
                        }
                    }
        if (similar) continue;
        // The size before the push is the index the new entry is about to get.
        grid[cellOf(r3, g3, b3)].push_back((int)palette.size());
        Entry e;
        e.c[0] = t[0];
        e.c[1] = t[1];
        e.c[2] = t[2];
        palette.push_back(e);
    }
    if (palette.empty()) return out;  // nothing opaque: the image is kept as it is

    auto dist = [](const int* a, const int* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    // Fixed from here on: merging marks entries dead instead of erasing them, so stored indices
    // stay valid.
    const int size = (int)palette.size();
    // Each entry's first closest later entry; the closest pair overall is the first entry (in list
    // order) with the smallest such distance, with that partner: the pair a scan of every pair in
    // list order finds first.
    auto refresh = [&](int p) {
        Entry& e = palette[p];
        e.bestD = 100000;
        e.best = -1;
        for (int q = p + 1; q < size; q++)
            if (palette[q].alive) {
                const int d = dist(e.c, palette[q].c);
                // The strict comparison keeps the earliest partner when distances are equal.
                if (d < e.bestD) e.bestD = d, e.best = q;
            }
    };
    for (int p = 0; p < size; p++) refresh(p);
    int count = size;
    while (count > maxColors) {
        int p = -1;
        for (int k = 0; k < size; k++)
            if (palette[k].alive && palette[k].best >= 0 && (p < 0 || palette[k].bestD < palette[p].bestD)) p = k;
        if (p < 0) break;
        const int q = palette[p].best;
        int merged[3];
        for (int k = 0; k < 3; k++) merged[k] = (palette[p].c[k] + palette[q].c[k]) >> 1;
        // The merged colour replaces the closer of the two entries, and p on a tie. Halving rounds
        // down: 10 and 13 in one channel give 11, which is nearer to 10.
        const bool toQ = dist(merged, palette[q].c) < dist(merged, palette[p].c);
        const int keep = toQ ? q : p, gone = toQ ? p : q;
        std::memcpy(palette[keep].c, merged, sizeof merged);
        palette[gone].alive = false;
        count--;
        for (int k = 0; k < size; k++) {
            Entry& e = palette[k];
            if (!e.alive) continue;
            // These entries need a full search: their own colour changed, or their partner
            // vanished or moved and may no longer be the closest.
            if (k == keep || e.best == gone || e.best == keep) {
                refresh(k);
            } else if (k < keep) {
                const int d = dist(e.c, palette[keep].c);
                if (d < e.bestD || (d == e.bestD && keep < e.best)) e.bestD = d, e.best = keep;
            }
        }
    }
    // Pointers into the palette stay valid because it no longer grows. At least one entry remains,
    // since maxColors is at least 1.
    std::vector<const int*> left;
    for (const Entry& e : palette)
        if (e.alive) left.push_back(e.c);
    unsigned char* o = (unsigned char*)out;
    for (size_t p = 0; p < n; p++) {
        const unsigned char* t = in + 4 * p;
        const int c[3] = {t[0], t[1], t[2]};
        int best = 10000;
        const int* colour = left[0];
        for (const int* e : left) {
            // The distance is taken from the pixel's original colour, so it may land on another
            // entry than the one its group was merged into. The first entry wins a tie.
            const int d = dist(c, e);
            if (d < best) best = d, colour = e;
        }
        for (int k = 0; k < 3; k++) o[4 * p + k] = (unsigned char)colour[k];
    }
    return out;
}

// Removes faces together with the selected vertices: one selected corner (tag2 not 0) is enough to
// drop a triangle. The face tags are overwritten, 1 for faces to keep and 0 for those to drop.
void DeleteVerticesSelected(CObject3D* object)
{
    if (!object || !object->Faces || !object->Vertices) return;
    for (int f = 0; f < object->nFaces; f++) {
        CFace& face = object->Faces[f];
        face.tag = 1;
        for (int v : {face.v0, face.v1, face.v2})
            if (v >= 0 && v < object->nVertices && object->Vertices[v].tag2 != 0) face.tag = 0;
    }
    // The object stays at its address and only its arrays change, so pointers to the object itself
    // remain usable.
    if (CObject3D* rest = object->DuplicateSelected2(1)) {
        TakeArraysOf(object, rest);
    } else {  // every face used a selected vertex: nothing is left
        if (object->nVertices > 0) delete[] object->Vertices;
        if (object->nFaces > 0) delete[] object->Faces;
        // Null pointers and zero counts leave a valid empty object, which the checks at the top of
        // this function and of OptimizeTexture accept and return from.
        object->Vertices = nullptr;
        object->Faces = nullptr;
        object->nVertices = object->nFaces = 0;
    }
    object->Modified = 1;
}
