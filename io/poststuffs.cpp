// Post-import set-up of a model: its textures become render textures of a texture group of their
// own, its materials render materials, and its faces name those textures directly with mapping
// coordinates transformed by the textures' matrices.
#include "io/basic3d.h"

#include "core/files.h"
#include "core/messages.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int PLAIN_SIDE = 32;

// Render textures keep a pointer to the group name they were made in: names live here for the
// program's life, so a model that is freed or renamed never leaves them pointing at its buffer.
const char* LastingGroupName(const char* name) {
    static std::set<std::string> names;
    return names.insert(name).first->c_str();
}

int PlainTexture(C3DAPIBASE* render, unsigned char value) {
    unsigned char pixels[PLAIN_SIDE * PLAIN_SIDE * 4];
    std::memset(pixels, value, sizeof pixels);
    return render->AddTexture(PLAIN_SIDE, pixels, PLAIN_SIDE, 0);
}

// The texture file's name without the folders a model file gave it (Windows or POSIX).
const char* BaseName(const char* name) {
    const char* b = name;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == '/') b = p + 1;
    return b;
}

// Step 1: the model's textures, a white default and, per texture, its image or a black square.
void MakeTextures(BASIC3D& m, const char* folder) {
    C3DAPIBASE* R = m.render;
    R->SetParams(7, 15);
    m.defaultTexture = PlainTexture(R, 0xFF);
    for (BASIC3D_TEXTURE* t = m.textures.GetFirst(); t; t = m.textures.GetNext()) {
        std::string path = std::string(folder ? folder : "") + BaseName(t->name ? t->name : "");
        if (LOGING) LIB3DLog(path.c_str());
        IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
        if (fexist(path.c_str()) && READ_IMAGESTRICT(path.c_str(), &im, 0) && im.data && im.X > 0 && im.Y > 0) {
            R->SetParams(7, 9);
            // The device takes square RGBA textures of one side: a grey or oblong image would be
            // read past its end.
            ExpandGrey(&im);
            CNV_SQUARED(&im, 1);
            t->alpha = im.Alpha == 1;
            t->number = R->AddTexture(im.X, im.data, im.X, t->alpha ? 1 : 0);
        } else {
            t->number = PlainTexture(R, 0);
        }
        std::free(im.data);
    }
}

// Step 2: render materials with the model's colours. made[i] is set for material i when it got a
// white texture of its own.
void MakeMaterials(BASIC3D& m, std::vector<char>& made) {
    C3DAPIBASE* R = m.render;
    auto colour = [](CMaterial* cm, const BASIC3D_MATERIAL& mat) {
        if (!cm) return;
        cm->setAmbient(mat.ambient[0], mat.ambient[1], mat.ambient[2], 1);
        cm->setDiffuse(mat.diffuse[0], mat.diffuse[1], mat.diffuse[2], 1);
        cm->setSpecular(mat.specular[0], mat.specular[1], mat.specular[2], 1);
    };
    made.assign((size_t)m.materials.count, 0);
    int i = 0;
    for (BASIC3D_MATERIAL* mat = m.materials.GetFirst(); mat; mat = m.materials.GetNext(), i++) {
        if (mat->textureIndex == -1 && mat->textureIndex2 == -1) {
            const int n = PlainTexture(R, 0xFF);
            colour(R->Material(n), *mat);
            mat->textureIndex = n;
            made[(size_t)i] = 1;
        } else if (mat->textureIndex >= 0 && m.textures.count > 0) {
            colour(R->Material(m.textures.Get(mat->textureIndex)->number), *mat);
        }
    }
}

// Step 3: faces name render textures (option 0) and carry the texture's alpha; vertices using a
// texture get their mapping through its matrix. A material that step 2 gave a white texture holds
// that texture's number, not a position in the list: its faces name the white texture.
void MapFaces(BASIC3D& m, const std::vector<char>& made) {
    const bool load = m.options[0] != 0;
    for (BASIC3D_Mesh* mesh = m.meshes.GetFirst(); mesh; mesh = m.meshes.GetNext()) {
        CObject3D* o = mesh->object;
        if (!o) continue;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = -1;
        if (m.materials.count == 0) continue;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            const BASIC3D_MATERIAL* mat = m.materials.Get(f.nT);  // negative: the first
            const int position = f.nT < 0 ? 0 : f.nT < m.materials.count ? f.nT : m.materials.count - 1;
            // The face's texture position (-1 none), or no change when the material names a
            // texture and the model has none.
            int marker = -1;
            bool marked = true;
            if (!made.empty() && made[(size_t)position]) {
                f.Flag = 0;
                f.nT = (short)mat->textureIndex;
            } else if (mat->textureIndex < 0) {
                f.Flag = 0;
                if (load) f.nT = (short)m.defaultTexture;
            } else if (m.textures.count > 0) {
                const BASIC3D_TEXTURE* t = m.textures.Get(mat->textureIndex);
                f.Flag = t->alpha ? 1 : 0;
                marker = mat->textureIndex;
                if (load) f.nT = (short)t->number;
            } else {
                marked = false;
            }
            for (int k = 0; marked && k < 3; k++) {
                const int v = k == 0 ? f.v0 : k == 1 ? f.v1 : f.v2;
                if (v >= 0 && v < o->nVertices) o->Vertices[v].tag = marker;
            }
            if (mat->textureIndex2 >= 0) {
                if (load && m.textures.count > 0) f.nT2 = (short)m.textures.Get(mat->textureIndex2)->number;
                mesh->secondTexture = true;
            }
        }
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (v.tag < 0 || m.textures.count == 0) continue;
            const CMatrix& M = m.textures.Get(v.tag)->uvMatrix;
            const float u = v.Map.x, w = v.Map.y;
            v.Map.x = M.m[0][0] * u + M.m[1][0] * w;
            v.Map.y = 1.0f - (M.m[0][1] * u + M.m[1][1] * w);
        }
    }
}

}  // namespace

void BASIC3D::DoStuffs(int n, const char* folder) {
    char name[64];
    std::snprintf(name, sizeof name, "BASIC3D_GROUP_%d", n);
    DoStuffs(name, folder);
}

void BASIC3D::DoStuffs(const char* name, const char* folder) {
    std::snprintf(group, sizeof group, "%s", name);
    const bool device = options[0] || options[2];
    if (device && !render) POK_INFO("The model has no render device: its textures and materials are not made.");
    if (render) render->SetTextureGroup(LastingGroupName(group));
    if (render && options[0]) MakeTextures(*this, folder);
    else defaultTexture = 0;
    std::vector<char> made;
    if (render && options[2]) MakeMaterials(*this, made);
    if (options[1]) MapFaces(*this, made);
    if (render) render->SetTextureGroup(nullptr);
}

void BASIC3D::UndoStuffs() {
    if (!render || !group[0]) return;
    render->SetTextureGroup(LastingGroupName(group));
    render->FreeAllTextures();
    render->SetTextureGroup(nullptr);
}
