// Face groups, random alteration of groups and post-processing of marching meshes (see
// groupalter.h).
#include "modelling/groupalter.h"

#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Edge k of face f is f01, f12 or f20. An index outside the face array comes back as -1, so
// callers need to test only the sign.
inline int neighbour(const CObject3D* o, int f, int k)
{
    const CFace& F = o->Faces[f];
    const int h = k == 0 ? F.f01 : k == 1 ? F.f12 : F.f20;
    return h >= 0 && h < o->nFaces ? h : -1;
}

// Queue flood of value from the faces in the queue into untagged neighbours.
void flood(CObject3D* o, std::deque<int>& queue, int value)
{
    // A face is tagged when it enters the queue, not when it leaves, so it enters at most once and
    // the loop ends. This relies on a value other than 0: with 0, faces would still look untagged
    // and be queued again without end, which is why both callers refuse it.
    while (!queue.empty()) {
        const int f = queue.front();
        queue.pop_front();
        for (int k = 0; k < 3; k++) {
            const int h = neighbour(o, f, k);
            if (h >= 0 && o->Faces[h].tag == 0) {
                o->Faces[h].tag = value;
                queue.push_back(h);
            }
        }
    }
}

// Groups numbered from 1 by position neighbours; the count of groups.
int numberGroups(CObject3D* o, bool fromAll)
{
    // The flood walks f01, f12 and f20, so the neighbours have to be set up before the first group
    // is started.
    o->SetF012Near();
    // Tag 0 means not yet reached, so whatever the face tags held before is lost here.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    int k = 1;
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].tag != 0) continue;
        // Both variants find the same groups here, since k is new and only the seed carries it.
        // The A variant scans all faces for k at each group, while X starts from the seed alone.
        if (fromAll)
            TagCloseToCloseFacesA(o, f, k);
        else
            TagCloseToCloseFacesX(o, f, k);
        k++;
    }
    // k is the next free number, one past the last group: three pieces leave it at 4 and return 3,
    // and an object without faces returns 0.
    return k - 1;
}

// The faces of each group, groups 1 .. n.
std::vector<std::vector<int>> members(const CObject3D* o, int n)
{
    // Entry 0 stays empty so that group g is found at index g.
    std::vector<std::vector<int>> m((size_t)n + 1);
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag >= 1 && o->Faces[f].tag <= n) m[(size_t)o->Faces[f].tag].push_back(f);
    return m;
}

// The vertices of a group's faces, each once.
std::vector<int> verticesOf(CObject3D* o, const std::vector<int>& faces, std::vector<char>& seen)
{
    // seen must arrive all zero with one entry per vertex. Only the entries set here are cleared
    // again, so a caller can share one array among many small groups without clearing it whole
    // each time.
    std::vector<int> vs;
    for (int f : faces)
        for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
            if (!seen[(size_t)v]) {
                seen[(size_t)v] = 1;
                vs.push_back(v);
            }
    for (int v : vs) seen[(size_t)v] = 0;
    return vs;
}

}  // namespace

void TagCloseToCloseFacesA(CObject3D* obj, int face, int value)
{
    if (face < 0 || face >= obj->nFaces || value == 0) return;
    // The seed is overwritten even if it had another tag. As the queue then collects each face
    // that carries value, separate patches tagged earlier grow as well, not just the one around
    // the seed.
    obj->Faces[face].tag = value;
    std::deque<int> queue;
    for (int f = 0; f < obj->nFaces; f++)
        if (obj->Faces[f].tag == value) queue.push_back(f);
    flood(obj, queue, value);
}

void TagCloseToCloseFacesX(CObject3D* obj, int face, int value)
{
    if (face < 0 || face >= obj->nFaces || value == 0 || obj->Faces[face].tag != 0) return;
    obj->Faces[face].tag = value;
    std::deque<int> queue{face};
    flood(obj, queue, value);
}

void AlterWorldObject(CObject3D* obj, float amplitude, CVector direction)
{
    const int n = numberGroups(obj, true);
    const auto m = members(obj, n);
    std::vector<char> seen((size_t)obj->nVertices, 0);
    for (int g = 1; g <= n; g++) {
        // One draw serves the whole group, so it moves rigidly. For draws of 0 or more the factor
        // runs from -10 to 9: amplitude 0.1 gives moves between -1.0 and 0.9 times direction.
        // verticesOf lists a vertex once, so faces sharing it do not add the move again.
        const float f = (float)(staticrandom() % 20 - 10) * amplitude;
        for (int v : verticesOf(obj, m[(size_t)g], seen)) obj->Vertices[v].Stok = vadd(obj->Vertices[v].Stok, vscale(direction, f));
    }
    obj->Modified = 1;
}

void AlterScaleWorldObject(CObject3D* obj, float amplitude, CVector direction)
{
    // Leaving before the numbering keeps the face tags and Modified as they were and draws no
    // random number. The negated test also catches a NaN direction.
    if (!(vdot(direction, direction) > 0)) return;  // no axis to stretch along
    const int n = numberGroups(obj, true);
    const auto m = members(obj, n);
    CMatrix M;
    M.Id();
    M.Orientation_z(vmake(0, 0, 0), direction);
    const CMatrix Minv = M.Inverse4x4();
    std::vector<char> seen((size_t)obj->nVertices, 0);
    for (int g = 1; g <= n; g++) {
        const float f = (float)(staticrandom() % 20 - 10) * amplitude;
        CMatrix S;
        S.Id();
        // The stretch is done along z in a frame whose z axis is direction: Minv goes into that
        // frame, S scales, M comes back. With amplitude 0.05 a draw of 14 gives 1.2; with 0.1 a
        // draw of 0 gives 0 and flattens the group, and larger amplitudes can mirror it.
        S.m[2][2] = 1 + f;
        CMatrix T = Minv;
        T.Mul(S);
        T.Mul(M);
        for (int v : verticesOf(obj, m[(size_t)g], seen)) obj->Vertices[v].Stok = vmulPoint(obj->Vertices[v].Stok, T);
    }
    obj->Modified = 1;
}

void DiscreteSmooth(char* image, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    // The result overwrites the image, so the sums need an untouched copy. It is unsigned because
    // a plain char may read grey levels above 127 as negative.
    const std::vector<unsigned char> src(reinterpret_cast<unsigned char*>(image), reinterpret_cast<unsigned char*>(image) + (size_t)width * height);
    // Column sums of the 11-row window, then the 11-column window over them.
    std::vector<int> col((size_t)width);
    for (int y = 0; y < height; y++) {
        const int y0 = std::max(0, y - 5), y1 = std::min(height - 1, y + 5);
        for (int x = 0; x < width; x++) {
            int s = 0;
            for (int yy = y0; yy <= y1; yy++) s += src[(size_t)yy * width + x];
            col[(size_t)x] = s;
        }
        for (int x = 0; x < width; x++) {
            const int x0 = std::max(0, x - 5), x1 = std::min(width - 1, x + 5);
            int s = 0;
            for (int xx = x0; xx <= x1; xx++) s += col[(size_t)xx];
            // The divisor counts only the pixels inside the image: 121 in the interior, 36 at the
            // corner of a large image, so borders do not darken.
            image[(size_t)y * width + x] = (char)(unsigned char)(s / ((x1 - x0 + 1) * (y1 - y0 + 1)));
        }
    }
}

void PostProcessMarching(CObject3D* obj, char* rgba, int width, int height, int type)
{
    if (type == 1) {
        if (rgba && width > 0 && height > 0) {
            std::vector<char> grey((size_t)width * height);
            for (size_t k = 0; k < grey.size(); k++) grey[k] = rgba[k * 4];
            // The smoothing grows with the image: a longer side of 256 gives 21 passes, and 12 or
            // less gives none.
            const int passes = (int)((float)std::max(width, height) * 0.08203125f);
            for (int p = 0; p < passes; p++) DiscreteSmooth(grey.data(), width, height);
            for (int v = 0; v < obj->nVertices; v++) {
                CVertex& V = obj->Vertices[v];
                // Scaling by width - 1 puts u = 1 on the last column, and the clamp holds mappings
                // outside 0 to 1 on the border pixels.
                const int x = std::min(width - 1, std::max(0, (int)(V.Map.x * (float)(width - 1))));
                const int y = std::min(height - 1, std::max(0, (int)(V.Map.y * (float)(height - 1))));
                // The factor is 1 / 255, so a full grey level adds 1 to y.
                V.Stok.y += (float)(unsigned char)grey[(size_t)y * width + x] * 0.00392157f;
            }
        }
    } else {
        const int n = numberGroups(obj, false);
        if (type == 2 || type == 3) {
            const auto m = members(obj, n);
            std::vector<char> seen((size_t)obj->nVertices, 0);
            for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
            for (int g = 1; g <= n; g++) {
                const std::vector<int> vs = verticesOf(obj, m[(size_t)g], seen);
                for (int v : vs) obj->Vertices[v].tag = g;
                CMatrix M;
                M.Id();
                if (type == 2) {
                    if (vs.empty()) continue;
                    CVector c = vmake(0, 0, 0);
                    for (int v : vs) vaccum(c, obj->Vertices[v].Stok);
                    c = vscale(c, 1.0f / (float)vs.size());
                    // Row 3 holds the translation. The centre, the plain mean of the group's
                    // vertices, must be taken off before the rotation and added back after it, or
                    // the piece would swing about the origin.
                    M.m[3][0] = -c.x;
                    M.m[3][1] = -c.y;
                    M.m[3][2] = -c.z;
                    // The two draws are separate statements because the order in which call
                    // arguments are evaluated is not fixed; this way the x angle always takes the
                    // first number.
                    const float ax = (float)(rand() % 360);
                    const float az = (float)(rand() % 360);
                    M.RotationDegre(ax, 0, az);
                    M.m[3][0] += c.x;
                    M.m[3][1] += c.y;
                    M.m[3][2] += c.z;
                } else {
                    M.RotationDegre(0, 0, (float)(rand() % 360));
                }
                for (int v : vs) obj->Vertices[v].Stok = vmulPoint(obj->Vertices[v].Stok, M);
            }
        }
    }
    // Runs for each type, even when type 1 got no image and moved nothing.
    obj->CalculateNormals(-1);
    obj->Modified = 1;
}
