// The XYZUV point reader (XYZUV_Load, io/readers.h): points with a position and a texture
// coordinate into pictures named after the file, each shown as a small two-sided triangle of the
// picture's colour there; one mesh "PointCloud".
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

void AddPicture(BASIC3D* model, int n, const std::string& name) {
    BASIC3D_TEXTURE* t = model->textures.InsertLast();
    t->id = n;
    t->name = BASIC3D_CopyText(name.c_str());
    t->used = 1;
    BASIC3D_MATERIAL* m = model->materials.InsertLast();
    m->id = n;
    m->textureIndex = n;
}

}  // namespace

void XYZUV_Load(const char* path, BASIC3D* model) {
    const std::string p = path;
    const size_t dot = p.find_last_of('.');
    const size_t slash = p.find_last_of("/\\");
    // The pictures are named after the file: a path without an extension names none.
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return;
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::rewind(f);
    int32_t first = 0, images = 0, count = 0;
    bool ok = std::fread(&first, 4, 1, f) == 1;
    const bool several = first < 0;
    if (several) ok = ok && std::fread(&images, 4, 1, f) == 1 && std::fread(&count, 4, 1, f) == 1;
    else count = first;
    const long record = several ? 24 : 20;
    const long header = several ? 12 : 4;
    // Negative counts, image counts past the 16-bit texture numbers and points the file cannot
    // hold are refused: nothing is added.
    if (!ok || count < 0 || images < 0 || images > 32767 || (long long)count * record > size - header ||
        count > 0x7fffffff / 3) {
        std::fclose(f);
        return;
    }
    std::vector<float> rec((size_t)count * 5);
    std::vector<int32_t> image((size_t)count, 0);
    int n = 0;
    for (int i = 0; i < count; i++) {
        float* r = &rec[(size_t)i * 5];
        if (std::fread(r, 4, 5, f) != 5 || (several && std::fread(&image[(size_t)i], 4, 1, f) != 1)) {
            std::fclose(f);
            return;
        }
        if (std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) > SMALLF) n++;
    }
    std::fclose(f);

    const std::string stem = p.substr(0, dot);
    if (several)
        for (int k = 0; k < images; k++) AddPicture(model, k, stem + std::to_string(k) + ".tga");
    else AddPicture(model, 0, stem + ".png");

    // Only the first n points are kept: points at the origin are expected at the end.
    float t = 10000.0f;
    for (int i = 1; i < n; i++) {
        const float dx = rec[(size_t)i * 5] - rec[0], dy = rec[(size_t)i * 5 + 1] - rec[1], dz = rec[(size_t)i * 5 + 2] - rec[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d > SMALLF && d < t) t = d;
    }
    CObject3D o;
    if (!o.Init(3 * n, 2 * n)) return;
    if (n) {
        std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * 3 * (size_t)n);
        std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * 2 * (size_t)n);
    }
    // A fixed seed: the same file always gives the same triangles.
    std::mt19937 random(1);
    const CVector corner[3] = {vmake(2 * t, 0, 0), vmake(-1.0000001f * t, 1.7320508f * t, 0),
                               vmake(-0.9999998f * t, -1.7320509f * t, 0)};
    for (int i = 0; i < n; i++) {
        const float* r = &rec[(size_t)i * 5];
        CMatrix R;
        R.Id();
        const float a = (float)(random() % 360), b = (float)(random() % 360), c = (float)(random() % 360);
        R.RotationDegre(a, b, c);
        for (int k = 0; k < 3; k++) {
            CVertex& v = o.Vertices[3 * i + k];
            v.Stok = vmulPoint(corner[k], R);
            v.Stok.Init(v.Stok.x + r[0], v.Stok.y + r[1], v.Stok.z + r[2]);
            v.Map.Init(r[3], r[4]);
            v.Diffuse.Init(1, 1, 1, 1);
        }
        const short texture = several ? (short)(image[(size_t)i] & 0xffff) : 0;
        o.Faces[2 * i].Init(3 * i, 3 * i + 1, 3 * i + 2);
        o.Faces[2 * i + 1].Init(3 * i, 3 * i + 2, 3 * i + 1);
        o.Faces[2 * i].nT = o.Faces[2 * i + 1].nT = texture;
    }
    o.Coo.Init(0, 0, 0);
    o.Rot.Init(0, 0, 0);
    o.SetFaces();
    o.CalculateNormals(-1);
    CMatrix id;
    id.Id();
    ADD2BASIC3D(model, 0, "PointCloud", &o, id);
    o.Free();
}
