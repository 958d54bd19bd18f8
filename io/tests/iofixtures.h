// Small fixtures of the import tests: models built in memory, 3DS files written with lib3ds, the
// real model files of Debian packages copied into the test's scratch folder, and the reference
// triangles that Debian's `assimp` exports.
#pragma once

#include "core/editorhooks.h"
#include "core/messages.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace iofix {

inline CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

// A unit cube (8 vertices, 12 faces) with every face's texture number t.
inline CObject3D* Cube(int t = 0) {
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = (short)t;
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Map.Init(0.25f, 0.75f);
        for (unsigned short& b : o->Vertices[i].Bones) b = 0;
    }
    return o;
}

// Releases a tree a reader made (nodes, palettes and the tree).
inline void FreeTree(CTree* t) { DeleteSceneTree(t); }

inline void Release(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

// Adds a copy of the object as mesh `key` named `name`, lists it and selects it.
inline BASIC3D_Mesh* AddListed(BASIC3D& model, int key, const char* name, CObject3D* o, bool select = true) {
    BASIC3D_Mesh* m = ADD2BASIC3D(&model, key, name, o, Identity());
    Release(o);
    listbox_addstring(name);
    if (select) selectSub(nlistbox - 1, 1);
    return m;
}

// Puts the object into the scene as its next world (or added) object, named `name`.
inline CObject3D* AddToScene(CObject3D* o, const char* name, bool added) {
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    if (added) Scene.AddedObjects[Scene.NbAddedObjects++] = o;
    else Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    return o;
}

// What the import showed (POK_INFO) while a ShowRecorder lived, in order.
inline std::vector<std::string>& ShownLines() {
    static std::vector<std::string> lines;
    return lines;
}
class ShowRecorder {
public:
    ShowRecorder() {
        ShownLines().clear();
        POK_INFO = [](const char* text) { ShownLines().push_back(text); };
    }
    ~ShowRecorder() { POK_INFO = saved; }
    ShowRecorder(const ShowRecorder&) = delete;
    ShowRecorder& operator=(const ShowRecorder&) = delete;

private:
    void (*saved)(const char*) = POK_INFO;
};

// The lines the macro recorder received, in order.
inline std::vector<std::string> MacroLines() {
    std::vector<std::string> lines;
    for (const std::string& l : EditorServiceLog())
        if (l.rfind("macro ", 0) == 0) lines.push_back(l.substr(6));
    return lines;
}

// ------------------------------------------------------------------------ 3DS files by lib3ds
struct Mesh3DS {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> faces;
    std::vector<std::string> materials;  // per face ("" none)
    bool texels = false;                 // u = point index / 10, v = 1 - u
};
struct Material3DS {
    std::string name, texture;
};

inline bool Write3DS(const std::string& path, const std::vector<Material3DS>& materials,
                     const std::vector<Mesh3DS>& meshes) {
    Lib3dsFile* f = lib3ds_file_new();
    for (const Material3DS& m : materials) {
        Lib3dsMaterial* mat = lib3ds_material_new();
        std::snprintf(mat->name, sizeof mat->name, "%s", m.name.c_str());
        std::snprintf(mat->texture1_map.name, sizeof mat->texture1_map.name, "%s", m.texture.c_str());
        lib3ds_file_insert_material(f, mat);
    }
    for (const Mesh3DS& m : meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
        lib3ds_matrix_identity(mesh->matrix);
        lib3ds_mesh_new_point_list(mesh, (Lib3dsDword)m.points.size());
        for (size_t i = 0; i < m.points.size(); i++)
            for (int k = 0; k < 3; k++) mesh->pointL[i].pos[k] = m.points[i][k];
        if (m.texels) {
            lib3ds_mesh_new_texel_list(mesh, (Lib3dsDword)m.points.size());
            for (size_t i = 0; i < m.points.size(); i++) {
                mesh->texelL[i][0] = (float)i / 10.0f;
                mesh->texelL[i][1] = 1.0f - (float)i / 10.0f;
            }
        }
        lib3ds_mesh_new_face_list(mesh, (Lib3dsDword)m.faces.size());
        for (size_t i = 0; i < m.faces.size(); i++) {
            for (int k = 0; k < 3; k++) mesh->faceL[i].points[k] = (Lib3dsWord)m.faces[i][k];
            const std::string mat = i < m.materials.size() ? m.materials[i] : "";
            std::snprintf(mesh->faceL[i].material, sizeof mesh->faceL[i].material, "%s", mat.c_str());
        }
        lib3ds_file_insert_mesh(f, mesh);
    }
    const bool ok = lib3ds_file_save(f, path.c_str());
    lib3ds_file_free(f);
    return ok;
}

// A tetrahedron whose farthest point lies at distance r from the origin.
inline Mesh3DS Tetra(const std::string& name, float r) {
    Mesh3DS m;
    m.name = name;
    m.points = {{{r, 0, 0}}, {{0, r * 0.5f, 0}}, {{0, 0, r * 0.5f}}, {{-r * 0.5f, 0, 0}}};
    m.faces = {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 3, 1}}, {{1, 3, 2}}};
    return m;
}

// The model's meshes in map order.
inline std::vector<BASIC3D_Mesh*> Meshes(BASIC3D& model) {
    std::vector<BASIC3D_Mesh*> all;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) all.push_back(m);
    return all;
}

// Appends the bytes of a value as the machine holds it (little-endian here), for binary files.
template <class T> void Put(std::string& s, T v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); }

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// ------------------------------------------------------------------------ real files
// Copies a file (gunzipped when it ends in .gz) into the scratch folder under `as`.
inline std::string Scratch(const std::string& source, const std::string& as) {
    if (source.size() > 3 && source.compare(source.size() - 3, 3, ".gz") == 0) {
        const std::string cmd = "gzip -dc '" + source + "' > '" + as + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    } else {
        std::error_code ec;
        std::filesystem::copy_file(source, as, std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << source << ": " << ec.message();
    }
    return (std::filesystem::current_path() / as).string();
}

struct Triangles {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> faces;
};

// What Debian's `assimp info` says of a file (its face count is of polygons before
// triangulation: triangles are compared through AssimpTriangles).
struct AssimpInfo {
    int meshes = -1, materials = -1, bones = -1, animations = -1, channels = -1;
};
inline AssimpInfo AssimpInfoOf(const std::string& path) {
    const std::string out = path + ".info";
    std::system(("assimp info '" + path + "' > '" + out + "' 2>&1").c_str());
    std::ifstream in(out);
    std::string line;
    AssimpInfo info;
    while (std::getline(in, line)) {
        auto value = [&](const char* label, int& v) {
            if (v < 0 && line.rfind(label, 0) == 0) v = std::atoi(line.c_str() + std::strlen(label));  // the summary, not the per-mesh table
        };
        value("Meshes:", info.meshes);
        value("Materials:", info.materials);
        value("Bones:", info.bones);
        value("Animations:", info.animations);
        value("Animation Channels:", info.channels);
    }
    return info;
}

// The triangles Debian's `assimp` exports for a model (`assimp export IN OUT.obj -tri`).
inline Triangles AssimpTriangles(const std::string& model) {
    Triangles t;
    const std::string obj = model + ".ref.obj";
    const std::string cmd = "assimp export '" + model + "' '" + obj + "' -tri > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "v") {
            std::array<float, 3> p;
            s >> p[0] >> p[1] >> p[2];
            t.points.push_back(p);
        } else if (kind == "f") {
            std::array<int, 3> f;
            for (int& i : f) {
                std::string w;
                s >> w;
                i = std::atoi(w.c_str()) - 1;  // "v/vt/vn": the position index
            }
            t.faces.push_back(f);
        }
    }
    return t;
}

}  // namespace iofix
