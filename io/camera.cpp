// Camera calibration XML files read into camera pyramids.
#include "io/camera.h"

#include "io/basic3d.h"
#include "io/readers.h"
#include "io/textlines.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The line without tabs and line ends, from its first character that is not a blank.
std::string Value(const std::string& raw) {
    // Tabs and line ends are dropped wherever they stand and blanks only in front, so an indented
    // tag begins at character 0, as the sscanf patterns of LOAD_XML_CAMERA need.
    std::string s;
    for (char c : raw)
        if (c != '\t' && c != '\r' && c != '\n') s.push_back(c);
    const size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

CObject3D* FiveObj(float a, float b, float c, const CMatrix& M, int t) {
    CObject3D* o = new CObject3D;
    o->Init(5, 2);
    // Both arrays are cleared first because the code below fills only some members of each vertex
    // and face.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 5);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2);
    const CVector corners[5] = {{0, 0, -c}, {-a, -b, 0}, {a, -b, 0}, {a, b, 0}, {-a, b, 0}};
    const float uv[5][2] = {{0.5f, 0.5f}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 5; i++) {
        const CVector p = vmulPoint(corners[i], M);
        // M is applied before y and z change sign, so the flip also covers the camera's place: a
        // corner that M takes to (1, 2, 3) is stored as (1, -2, -3).
        o->Vertices[i].Stok.Init(p.x, -p.y, -p.z);
        o->Vertices[i].Map.Init(uv[i][0], uv[i][1]);
        o->Vertices[i].tag2 = i == 0;  // the apex
    }
    // Two triangles cover the base. Vertex 0 belongs to no face and is told apart by tag2.
    o->Faces[0].Init(1, 2, 3);
    o->Faces[1].Init(1, 3, 4);
    for (int f = 0; f < 2; f++) o->Faces[f].nT = (short)t;
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

bool LOAD_XML_CAMERA(const char* path, BASIC3D* model) {
    bool calibration = false, sensor = false;
    {
        // A first pass over the whole file looks for both tags, so any other file is turned away
        // before the model is touched.
        TextLines first(path);
        std::string raw;
        while (first.next(raw)) {
            calibration = calibration || Has(raw, "<calibration");
            sensor = sensor || Has(raw, "<sensor");
        }
    }
    if (!calibration || !sensor) return false;
    TextLines in(path);
    // These values hold for each camera that follows until another line changes them. sscanf stops
    // at the first mismatch, so a line that does not fit leaves them as they were.
    float width = 0.5f, height = 0.5f, f = 1.0f;
    int n = 0;
    std::string raw;
    while (in.next(raw)) {
        const std::string v = Value(raw);
        if (Has(raw, "<resolution ")) std::sscanf(v.c_str(), "<resolution width=\"%f\" height=\"%f\"/>", &width, &height);
        if (Has(raw, "<f>")) std::sscanf(v.c_str(), "<f>%f</f>", &f);
        // The blank after the word keeps a "<cameras>" line from being taken for a camera.
        if (!Has(raw, "<camera ")) continue;
        int id, sensorId, component;
        char label[1024] = {0};
        std::sscanf(v.c_str(), "<camera id=\"%d\" sensor_id=\"%d\" component_id=\"%d\" label=\"%1000[^\"]", &id, &sensorId,
                    &component, label);
        CMatrix M;
        M.Id();
        // The transform is looked for up to the camera's end: a camera without one keeps the
        // identity and leaves the next camera to be read.
        if (!Has(raw, "<transform>"))
            while (in.next(raw) && !Has(raw, "<transform>") && !Has(raw, "</camera>")) {
            }
        if (Has(raw, "<transform>")) {
            const std::string t = Value(raw).substr(Value(raw).find("<transform>") + 11);
            float k[16];
            // Fewer than 16 numbers leave the other cells at the identity. The fourth number,
            // k[3], goes to m[3][0], the x of the translation row.
            const int got = std::sscanf(t.c_str(), "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &k[0], &k[1], &k[2],
                                        &k[3], &k[4], &k[5], &k[6], &k[7], &k[8], &k[9], &k[10], &k[11], &k[12], &k[13],
                                        &k[14], &k[15]);
            // Written row by row for column vectors: transposed into the row-vector convention.
            for (int i = 0; i < got && i < 16; i++) M.m[i % 4][i / 4] = k[i];
        }
        // The key is the running count n, not the id in the file. Texture, material and face
        // texture use the same n and must stay in step with it.
        BASIC3D_Mesh* mesh = model->MeshWithKey(n);
        DeleteSceneMesh(mesh->object);
        std::free(mesh->name);
        // The base lies 0.2 from the apex, so half its width is (width / 2) / f * 0.2: a width of
        // 4000 with f 3000 gives about 0.133, and the pyramid opens at the camera's angle of view.
        mesh->object = FiveObj(width * 0.1f / f, height * 0.1f / f, 0.2f, M, n);
        mesh->object->Coo.Init(0, 0, 0);
        mesh->object->Rot.Init(0, 0, 0);
        char name[32];
        std::snprintf(name, sizeof name, "Camera %d", n);
        mesh->name = BASIC3D_CopyText(name);
        mesh->flags = 1;
        mesh->parent = -1;
        mesh->fileIndex = n;
        mesh->position.Init(0, 0, 0);
        mesh->rotation.Id();
        mesh->scale.Init(1, 1, 1);
        BASIC3D_TEXTURE texture;
        texture.id = n;
        texture.name = BASIC3D_CopyText((std::string(label) + ".bmp").c_str());
        model->textures.Add(texture);
        BASIC3D_MATERIAL material;
        material.id = n;
        material.textureIndex = n;
        model->materials.Add(material);
        n++;
    }
    return true;
}
