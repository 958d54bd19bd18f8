// ERL volume files: the scene sampled on R x R vertical rays (along z), each listing where it
// crosses the objects' faces, lowest first, with the face colour at the crossing.
#include "io/erl.h"

#include "core/messages.h"
#include "image/dispatch.h"
#include "image/resample.h"
#include "io/bytes.h"
#include "io/import.h"
#include "io/readers.h"
#include "procedural/volum.h"
#include "scene/texturefill.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

float ERLBORNE = 0.01f;

namespace {

struct Crossing {
    CVector point;
    CVector normal;
    uint16_t colour;
};

// The pre-filter of one face: the centre of its world corners and its radius.
struct FaceSquare {
    CVector centre;
    float radius;
};

std::vector<FaceSquare> Squares(const CObject3D* o) {
    std::vector<FaceSquare> out((size_t)o->nFaces);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVector* w[3] = {&o->Vertices[f.v0].Calc, &o->Vertices[f.v1].Calc, &o->Vertices[f.v2].Calc};
        const CVector* l[3] = {&o->Vertices[f.v0].Stok, &o->Vertices[f.v1].Stok, &o->Vertices[f.v2].Stok};
        out[(size_t)i].centre = vscale(vadd(vadd(*w[0], *w[1]), *w[2]), 0.33333334f);
        const CVector mean = vscale(vadd(vadd(*l[0], *l[1]), *l[2]), 0.33333334f);
        float r2 = 0.0f;
        for (const CVector* p : l) r2 = std::max(r2, vdist2(*p, mean));
        out[(size_t)i].radius = std::sqrt(r2);
    }
    return out;
}

}  // namespace

uint16_t FaceColor(CObject3D* object, int face, CVector P) {
    const CFace& f = object->Faces[face];
    const CVertex &A = object->Vertices[f.v0], &B = object->Vertices[f.v1], &C = object->Vertices[f.v2];
    // Barycentric coordinates in the face's plane: the same as solving P = aA + bB + cC, and
    // defined also for a face whose plane passes through the origin.
    const CVector e1 = vsub(B.Calc, A.Calc), e2 = vsub(C.Calc, A.Calc), d = vsub(P, A.Calc);
    const float d11 = vdot(e1, e1), d12 = vdot(e1, e2), d22 = vdot(e2, e2), d1 = vdot(d, e1), d2 = vdot(d, e2);
    const float den = d11 * d22 - d12 * d12;
    float b = 0.0f, c = 0.0f;
    if (den != 0.0f) {
        b = (d22 * d1 - d12 * d2) / den;
        c = (d11 * d2 - d12 * d1) / den;
    }
    const float a = 1.0f - b - c;
    const float u = a * A.Map.x + b * B.Map.x + c * C.Map.x;
    const float v = a * A.Map.y + b * B.Map.y + c * C.Map.y;
    const int slot = f.nT;
    if (slot < 0 || slot >= SCENE_TEXTURES) return 0xFFFF;
    const InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels) return 0xFFFF;
    const int W = t.width, H = t.height;
    const float fu = W * (u - std::floor(u)), fv = H * (v - std::floor(v));
    if (!(fu >= 0.0f) || !(fv >= 0.0f)) return 0x0FFF;
    const int x = (int)fu, y = (int)fv;
    if (x < 0 || x >= W || y < 0 || y >= H) return 0x0FFF;
    const unsigned char* p = t.pixels + 4 * ((size_t)x + (size_t)W * y);
    return (uint16_t)(((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4));
}

CVector2 MapSph(float x, float y, float z) {
    const float pi = 3.14159265f;
    float a;
    if (z > 0) {
        a = std::atan(x / z);
        if (a < 0) a += 2 * pi;
    } else if (z < 0) {
        a = pi - std::atan(x / -z);
    } else {
        a = x > 0 ? pi / 2 : 3 * pi / 2;
    }
    const float n = std::sqrt(x * x + y * y + z * z);
    CVector2 r;
    r.Init(a * 0.15915494f, n > 0 ? (std::asin(y / n) + 1.5707964f) * 0.31830987f : 0.5f);
    return r;
}

bool DUMP_ERL(const char* path, int R) {
    ZOR& z = Scene;
    if (R < 2 || R > ERL_MAX_RESOLUTION) {
        POK_INFO("The ERL resolution must be 2 to 512: nothing was written.");
        return false;
    }
    std::vector<CObject3D*> objects;  // world objects first, then added ones
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) objects.push_back(z.WorldObjects[i]);
    const size_t worlds = objects.size();
    for (int j = 0; j < z.NbAddedObjects; j++)
        if (z.AddedObjects[j]) objects.push_back(z.AddedObjects[j]);
    CVector lo = vmake(100000, 100000, 100000), hi = vmake(-100000, -100000, -100000);
    bool any = false;
    std::vector<std::vector<FaceSquare>> squares;
    for (CObject3D* o : objects) {
        o->Calculate();
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            any = true;
        }
        squares.push_back(Squares(o));
    }
    if (!any) {
        POK_INFO("The scene holds no vertex: no ERL file was written.");
        return false;
    }
    const CVector e = vscale(vsub(hi, lo), 0.1f);
    lo = vsub(lo, e);
    hi = vadd(hi, e);

    ByteWriter w;
    w.text(ERL_MAGIC_12, 13);
    w.i32(R);
    for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) w.f32(v);
    std::vector<Crossing> crossings;
    for (int i = 0; i < R; i++)
        for (int j = 0; j < R; j++) {
            const float x = lo.x + (hi.x - lo.x) * i / (R - 1), y = lo.y + (hi.y - lo.y) * j / (R - 1);
            CVector A = vmake(x, y, lo.z), B = vmake(x, y, hi.z);
            crossings.clear();
            for (size_t k = 0; k < objects.size(); k++) {
                CObject3D* o = objects[k];
                for (int f = 0; f < o->nFaces; f++) {
                    const FaceSquare& s = squares[k][(size_t)f];
                    if (std::fabs(x - s.centre.x) > s.radius + ERLBORNE || std::fabs(y - s.centre.y) > s.radius + ERLBORNE)
                        continue;
                    if (!o->IntersectFace(A, B, &o->Faces[f])) continue;
                    if (crossings.size() >= ERL_CROSSINGS) continue;  // past the ray's table: dropped
                    Crossing c;
                    c.point = o->Rare->HitPoint;
                    c.normal = o->Faces[f].NormCalc;
                    if (!(k < worlds && o->Status != 0)) c.normal.Init(-c.normal.x, -c.normal.y, -c.normal.z);
                    c.colour = FaceColor(o, f, c.point);
                    crossings.push_back(c);
                }
            }
            // The exchange sort decides the order of equal heights.
            for (size_t p = 0; p < crossings.size(); p++)
                for (size_t q = p + 1; q < crossings.size(); q++)
                    if (crossings[p].point.z > crossings[q].point.z) std::swap(crossings[p], crossings[q]);
            for (size_t m = 0; m + 1 < crossings.size();) {
                if (crossings[m].normal.z > 0 && crossings[m + 1].normal.z > 0) crossings.erase(crossings.begin() + (long)m + 1);
                else if (crossings[m].normal.z < 0 && crossings[m + 1].normal.z < 0) crossings.erase(crossings.begin() + (long)m);
                else m++;
            }
            w.u16((uint16_t)crossings.size());
            for (const Crossing& c : crossings) {
                const float step = (c.point.z - lo.z) * (float)(R - 1) / (hi.z - lo.z);
                w.u16((uint16_t)(step > 0.0f ? (int)step : 0));
                w.u16(c.colour);
            }
        }
    return ExportSave(path, "ERL", [&](FILE* f) { return std::fwrite(w.b.data(), 1, w.b.size(), f) == w.b.size(); });
}

// ------------------------------------------------------------------------ reading
int DIVISION_ERL = 250;

namespace {

// The ball smoothing of ERLSmooth and VoxelBallSmooth: the weight's power and whether the window
// is clipped to the grid exactly (else it ends at R - 3 - i near the far faces).
void ballSmooth(const unsigned char* filled, int R, unsigned char* out, float power, bool clipped) {
    float weight[7][7][7];
    float S = 0.0f;
    for (int dz = -3; dz <= 3; dz++)
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) {
                const float d = std::sqrt((float)(dx * dx + dy * dy + dz * dz));
                float w = dx == 0 && dy == 0 && dz == 0 ? 5.0f : std::pow(1.0f - std::min(d / 3.0f, 1.0f), power);
                weight[dz + 3][dy + 3][dx + 3] = w;
                S += w;
            }
    // The window of output index i on an axis holds the offsets from max(-3, -i) to 3, or to
    // R - 3 - i near the end. Each non-empty voxel adds its weighted value to the outputs whose
    // windows hold it (only filled voxels cost work). Sources go in ascending order, so every
    // output adds its terms in the order of its window (z, then y, then x ascending), and the
    // sums are those a walk of each window gives, bit for bit.
    auto from = [](int i) { return std::max(-3, -i); };
    auto to = [R, clipped](int i) { return i + 3 < R ? 3 : clipped ? R - 1 - i : R - 3 - i; };
    const size_t R2 = (size_t)R * R;
    // Accumulators of the seven output planes a source plane reaches, by plane modulo 7.
    std::vector<float> planes(7 * R2, 0.0f);
    auto plane = [&](int z) { return planes.data() + (size_t)(z % 7) * R2; };
    auto finish = [&](int z) {
        const float* a = plane(z);
        for (size_t i = 0; i < R2; i++) out[(size_t)z * R2 + i] = (unsigned char)(int)(a[i] / S);
    };
    for (int sz = 0; sz < R; sz++) {
        if (sz + 3 < R) std::fill(plane(sz + 3), plane(sz + 3) + R2, 0.0f);
        for (int sy = 0; sy < R; sy++)
            for (int sx = 0; sx < R; sx++) {
                const unsigned char v = filled[(size_t)sz * R2 + (size_t)sy * R + sx];
                if (!v) continue;
                for (int oz = std::max(0, sz - 3); oz <= std::min(R - 1, sz + 3); oz++) {
                    const int dz = sz - oz;
                    if (dz < from(oz) || dz > to(oz)) continue;
                    float* a = plane(oz);
                    for (int oy = std::max(0, sy - 3); oy <= std::min(R - 1, sy + 3); oy++) {
                        const int dy = sy - oy;
                        if (dy < from(oy) || dy > to(oy)) continue;
                        const float* w = weight[dz + 3][dy + 3];
                        float* row = a + (size_t)oy * R;
                        for (int ox = std::max(0, sx - 3); ox <= std::min(R - 1, sx + 3); ox++) {
                            const int dx = sx - ox;
                            if (dx < from(ox) || dx > to(ox)) continue;
                            row[ox] += w[dx + 3] * v;
                        }
                    }
                }
            }
        if (sz >= 3) finish(sz - 3);
    }
    for (int z = std::max(0, R - 3); z < R; z++) finish(z);
}

}  // namespace

void ERLSmooth(const unsigned char* filled, int R, unsigned char* out) { ballSmooth(filled, R, out, 0.25f, false); }

void VoxelBallSmooth(const unsigned char* filled, int R, unsigned char* out, float power) {
    ballSmooth(filled, R, out, power, true);
}

bool ERLReadHeader(const unsigned char* b, size_t n, ERLHeader* h) {
    if (!b || n < ERL_HEADER_BYTES) return false;
    std::memcpy(h->magic, b, 13);
    std::memcpy(&h->R, b + 13, 4);
    std::memcpy(h->box, b + 17, 24);
    return true;
}

bool ERLReadRows(const unsigned char* b, size_t n, int R, ERLLayout layout, int cap, bool refuseOver,
                 const std::function<void(int, int, const int*, const int*, int)>& row) {
    if (R < 0 || cap < 0) return false;
    size_t at = ERL_HEADER_BYTES;
    bool cut = false;
    auto u16 = [&]() -> int {
        if (at + 2 > n) {
            cut = true;
            return 0;
        }
        const int v = b[at] | b[at + 1] << 8;
        at += 2;
        return v;
    };
    std::vector<int> heights, tints;
    for (int x = 0; x < R; x++)
        for (int y = 0; y < R; y++) {
            const int count = u16();
            if (cut || (refuseOver && count > cap)) return false;
            heights.clear();
            tints.clear();
            for (int k = 0; k < count && !cut; k++) {
                const int z = u16();
                int c = 0xFFFF;
                if (layout == ERL_LAYOUT_12) c = u16();
                if (layout == ERL_LAYOUT_10) {
                    u16();
                    if (k == 0) at++;
                }
                if (k < cap) {  // past the ray's table: read and dropped
                    heights.push_back(z);
                    tints.push_back(c);
                }
            }
            if (cut || at > n) return false;
            row(x, y, heights.data(), tints.data(), (int)heights.size());
        }
    return true;
}

namespace {

// The texel of the 16 x 16 colour texture that a world point maps to.
int Texel(const CVector& P) {
    const CVector2 s = MapSph(P.x, P.y, P.z);
    const int column = ((int)(16.0f * s.x) % 16 + 16) % 16;
    const int row = ((int)(s.y * 16.0f) % 16 + 16) % 16;
    return row * 16 + column;
}

}  // namespace

CObject3D* LOAD_ERL(const char* path) {
    std::vector<unsigned char> b;
    ERLHeader h;
    if (!readFileBytes(path, b) || !ERLReadHeader(b.data(), b.size(), &h)) return nullptr;
    const int version = std::memcmp(h.magic, ERL_MAGIC_10, 13) == 0 ? 10 : std::memcmp(h.magic, ERL_MAGIC_11, 13) == 0 ? 11 : 12;
    const int32_t R = h.R;
    const float* box = h.box;
    // The volumes grow with R cubed: a damaged header must not ask for more than a file can mean.
    if (R < 2 || R > ERL_MAX_RESOLUTION) return nullptr;
    for (int k = 0; k < 6; k++)
        if (!std::isfinite(box[k])) return nullptr;
    ERL_REZ = R;
    CMatrix M;
    M.Id();
    // Voxel i sits on the writer's ray i, 1/(R - 1) of the box apart.
    M.Scaling((box[3] - box[0]) / (R - 1), (box[4] - box[1]) / (R - 1), (box[5] - box[2]) / (R - 1));
    M.Translation(box[0], box[1], box[2]);

    const size_t R2 = (size_t)R * R, R3 = R2 * R;
    std::vector<unsigned char> filled(R3, 0);
    unsigned char colours[16 * 16 * 4];
    std::memset(colours, 255, sizeof colours);
    const ERLLayout layout = version == 10 ? ERL_LAYOUT_10 : version == 11 ? ERL_LAYOUT_11 : ERL_LAYOUT_12;
    const bool read = ERLReadRows(b.data(), b.size(), R, layout, ERL_CROSSINGS, false,
                                  [&](int x, int y, const int* heights, const int* tints, int kept) {
        for (int k = 0; k + 1 < kept; k += 2) {
            const int z0 = std::min(heights[k], R - 1), z1 = std::min(heights[k + 1], R - 1);
            for (int z = z0; z < z1; z++) filled[(size_t)z * R2 + (size_t)y * R + x] = 255;
            if (version != 12) continue;
            const int ends[2][2] = {{z0, tints[k]}, {z1, tints[k + 1]}};
            for (const auto& e : ends) {
                const CVector P = vmulPoint(vmake((float)x, (float)y, (float)e[0]), M);
                unsigned char* t = colours + 4 * Texel(P);
                t[0] = (unsigned char)((e[1] >> 4) & 0xF0);
                t[1] = (unsigned char)(e[1] & 0xF0);
                t[2] = (unsigned char)((e[1] << 4) & 0xFF);
            }
        }
    });
    if (!read) return nullptr;  // a truncated file

    std::vector<unsigned char> smooth(R3);
    ERLSmooth(filled.data(), R, smooth.data());
    filled = std::vector<unsigned char>();
    CVolum volume;
    volume.SetVolum(smooth.data(), R);
    volume.SetEquipotentielle(15.1f, 0.0001f);
    volume.step = DIVISION_ERL * 0.01f;
    volume.Init();
    volume.Calculate();

    int slot = 0;
    if (version == 12) {
        // No free slot: the faces name texture 0.
        const int free = Scene.GetIndexTextureNotUsed();
        // Each doubling takes over (and frees) the buffer it is given.
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(sizeof colours));
        if (copy) std::memcpy(copy, colours, sizeof colours);
        unsigned char* four = textureupscale(textureupscale(copy, 16, 16), 32, 32);
        if (free >= 0 && four && LoadTexturePTR(free, four, 64, 64, 100, 0, 0, 0, 0) >= 0) slot = free;
        std::free(four);
    }
    CObject3D* o = volume.Object.Duplicate2();
    volume.Free();
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        v.tag = v.tag2 = 0;
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        f.nT = (short)slot;
        f.Flag = 0;
        f.tag = 0;
        f.tag2 = 0;
    }
    o->Coo = o->Center();
    o->Centered();
    o->SphericalMapping();
    return o;
}
