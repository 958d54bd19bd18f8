// The binary splat reader (LOAD_SPLAT) and the structure-from-motion camera reader (LOAD_SFM),
// io/readers.h. A .splat file is a run of 32-byte records (centre, linear scales, colour bytes,
// quaternion bytes); an SFM file's views become textured camera markers placed at their poses.
#include "core/str.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/readers.h"
#include "io/splats.h"
#include "mesh/object3d.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int VIEWS = 4096;  // views kept; later ones are ignored

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

}  // namespace

int LOAD_SPLAT(const char* path, BASIC3D* model) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::rewind(f);
    const long long n = size < 0 ? 0 : size / 32;
    // A file without one whole record holds no splat: refused like one too large to hold.
    if (n == 0 || n > 0x7fffffff / 3) {
        std::fclose(f);
        return 1;
    }
    CObject3D* o = new CObject3D;
    if (!o->Init(3 * (int)n, (int)n)) {
        delete o;
        std::fclose(f);
        return 1;
    }
    if (n) {
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3 * (size_t)n);
        std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)n);
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    for (int k = 0; k < (int)n; k++) {
        unsigned char r[32];
        if (std::fread(r, 32, 1, f) != 1) std::memset(r, 0, sizeof r);  // the file shrank meanwhile
        float v[6];
        std::memcpy(v, r, 24);
        splat::Splat s;
        s.centre.Init(v[0], v[1], v[2]);
        s.scale.Init(v[3], v[4], v[5]);
        s.colour.Init(r[24] / 255.0f, r[25] / 255.0f, r[26] / 255.0f, r[27] / 255.0f);
        s.q.Init((r[28] - 128) * 0.0078125f, (r[29] - 128) * 0.0078125f, (r[30] - 128) * 0.0078125f,
                 (r[31] - 128) * 0.0078125f);
        s.q.Normalise();
        const float len = s.scale.Norme();
        s.map[0] = s.scale.x / len;
        s.map[1] = s.scale.y / len;
        splat::Put(o, k, s);
    }
    std::fclose(f);
    splat::Hand(o, model, "Gaussian Quick Splats");
    return 0;
}

namespace {

// The SFM file line by line, spaces, tabs and line ends removed; false at the end of the file.
struct Lines {
    FILE* f;
    char line[1024] = {0};
    bool Next() {
        if (!std::fgets(line, sizeof line, f)) {
            line[0] = 0;
            return false;
        }
        str_clean(line);
        return true;
    }
    bool Has(const char* key) const { return std::strstr(line, key) != nullptr; }
    // Reads lines until one holds key; false at the end of the file.
    bool To(const char* key) {
        while (Next())
            if (Has(key)) return true;
        return false;
    }
    // The number in "\"value\"," or "value,".
    float Value() const {
        const char* p = line;
        while (*p && *p != '-' && *p != '.' && (*p < '0' || *p > '9')) p++;
        return (float)std::atof(p);
    }
    // The identifier after "key": as written (real files write unsigned 32-bit numbers, past
    // int and float precision), saturated past 64 bits, 0 when no digits follow.
    long long Id(const char* key) const {
        const char* p = std::strstr(line, key);
        if (!p) return 0;
        p += std::strlen(key);
        while (*p && *p != '-' && (*p < '0' || *p > '9')) p++;
        return std::strtoll(p, nullptr, 10);
    }
    // The number after "key":
    float After(const char* key) const {
        const char* p = std::strstr(line, key);
        if (!p) return 0;
        p += std::strlen(key);
        while (*p && *p != '-' && *p != '.' && (*p < '0' || *p > '9')) p++;
        return (float)std::atof(p);
    }
};

struct View {
    long long id;
    std::string file;
    CMatrix pose;
};

}  // namespace

int LOAD_SFM(const char* path, BASIC3D* model) {
    FILE* f = std::fopen(path, "r");
    if (!f) return 1;
    Lines in{f};
    std::vector<View> views;
    float W = 0, H = 0, focal = 0;
    long long current = 0;
    while (in.Next()) {
        if (in.Has("\"viewId\"")) {
            current = in.Id("\"viewId\"");
            // The view's own pose identifier is skipped.
            if (in.Next() && !in.Has("\"poseId\"")) in.To("\"poseId\"");
            in.Next();
        } else if (in.Has("\"poseId\"")) {
            current = in.Id("\"poseId\"");
            float r[9] = {0}, c[3] = {0};
            bool whole = in.To("\"rotation\"");
            for (float& x : r) whole = whole && in.Next() && ((x = in.Value()), true);
            whole = whole && in.To("\"center\"");
            for (float& x : c) whole = whole && in.Next() && ((x = in.Value()), true);
            if (!whole) break;  // a pose the file cuts short places nothing
            CMatrix M = Identity();
            const float rows[4][3] = {{r[0], -r[3], -r[6]}, {r[1], -r[4], -r[7]}, {r[2], -r[5], -r[8]}, {c[0], -c[1], -c[2]}};
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 3; j++) M.m[i][j] = rows[i][j];
            for (View& v : views)
                if (v.id == current) {
                    v.pose = M;
                    break;
                }
        }
        if (in.Has("\"sensorWidth\"")) W = in.After("\"sensorWidth\"");
        if (in.Has("\"sensorHeight\"")) H = in.After("\"sensorHeight\"");
        if (in.Has("\"initialFocalLength\"")) focal = in.After("\"initialFocalLength\"");
        if (in.Has("\"path\"") && (int)views.size() < VIEWS) {
            const char* p = std::strstr(in.line, "\"path\":");
            std::string name = p ? p + 7 : "";
            if (!name.empty() && name[0] == '"') name.erase(0, 1);
            const size_t q = name.find('"');
            if (q != std::string::npos) name.resize(q);
            const size_t cut = name.find_last_of("/\\");
            if (cut != std::string::npos) name.erase(0, cut + 1);
            views.push_back({current, name, Identity()});
        }
    }
    std::fclose(f);
    // A camera without sensor or focal length gives markers of no finite size.
    if (views.empty() || !(W > 0) || !(H > 0) || !(focal > 0)) return views.empty() ? 0 : 1;
    const float s = 1.0f / (focal * focal);
    for (int j = 0; j < (int)views.size(); j++) {
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = j;
        t->name = BASIC3D_CopyText(views[(size_t)j].file.c_str());
        BASIC3D_MATERIAL* m = model->materials.InsertLast();
        m->id = j;
        m->textureIndex = j;
        CObject3D o;
        o.Init(5, 2);
        std::memset(static_cast<void*>(o.Vertices), 0, 5 * sizeof(CVertex));
        std::memset(static_cast<void*>(o.Faces), 0, 2 * sizeof(CFace));
        const float corner[5][5] = {{0, 0, -1, 0.5f, 0.5f},  {W * s, H * s, 0, 1, 0}, {-W * s, H * s, 0, 0, 0},
                                    {-W * s, -H * s, 0, 0, 1}, {W * s, -H * s, 0, 1, 1}};
        for (int i = 0; i < 5; i++) {
            o.Vertices[i].Stok.Init(corner[i][0], corner[i][1], corner[i][2]);
            o.Vertices[i].Map.Init(corner[i][3], corner[i][4]);
            o.Vertices[i].Diffuse.Init(1, 1, 1, 1);
            o.Vertices[i].tag2 = i == 0;
        }
        o.Faces[0].Init(1, 2, 3);
        o.Faces[1].Init(1, 3, 4);
        o.Faces[0].nT = o.Faces[1].nT = (short)j;
        o.Coo.Init(0, 0, 0);
        o.Rot.Init(0, 0, 0);
        o.SetFaces();
        o.CalculateNormals(-1);
        ADD2BASIC3D(model, j, std::to_string(views[(size_t)j].id).c_str(), &o, views[(size_t)j].pose);
        o.Free();
    }
    return 0;
}
