// The text exports of the scene: TXT face measurements, ASCII STL, the AGAM scene dump with its
// raw lightmap file, OBJ (with or without MTL and PNG textures), SCN C source. Numbers are printed
// with the format strings as they stand.
#include "io/textexport.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "image/png.h"
#include "io/bytes.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The angle between two edge vectors in degrees, as a float.
float Angle(CVector a, CVector b) {
    const float la = a.Norme(), lb = b.Norme();
    if (!(la > 0.0f) || !(lb > 0.0f)) return 0.0f;
    double d = (double)vdot(a, b) / ((double)la * lb);
    d = d < -1.0 ? -1.0 : d > 1.0 ? 1.0 : d;
    return (float)(std::acos(d) * 57.29577791868205);
}

// The objects of one OBJ group: world (with the kind swap) or added.
void WriteObjGroup(FILE* f, CObject3D* o, const char* group, int index, bool world, int& base, bool materials,
                   int* materialOf, int& lastTexture) {
    o->Calculate();
    std::fprintf(f, "g %s%d_%s\n", group, index, o->Name);
    // OBJ is y-up and right-handed, the scene y-down: a half turn about x, as the OBJ reader
    // turns it back (only y negated gave the mirror image). Nine digits read the float back.
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Calc;
        std::fprintf(f, "v %.9g %.9g %.9g\n", p.x, -p.y, -p.z);
    }
    std::fprintf(f, "\n");
    for (int i = 0; i < o->nVertices; i++)
        std::fprintf(f, "vt %.9g %.9g\n", o->Vertices[i].Map.x, 1.0f - o->Vertices[i].Map.y);
    std::fprintf(f, "\n");
    // Faces of kind 0 wind the other way in the scene than in the file (the reader turned them);
    // world objects of other kinds keep the file's order.
    const bool swap = !(world && o->Status != 0);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& face = o->Faces[i];
        if (materials && face.nT != lastTexture) {
            lastTexture = face.nT;
            if (face.nT >= 0 && face.nT < SCENE_TEXTURES) std::fprintf(f, "usemtl tex%d\n", materialOf[face.nT]);
        }
        const int a = face.v0 + base, b = (swap ? face.v2 : face.v1) + base, c = (swap ? face.v1 : face.v2) + base;
        std::fprintf(f, "f %d/%d %d/%d %d/%d\n", a, a, b, b, c, c);
    }
    std::fprintf(f, "\n");
    base += o->nVertices;
}

// The vertex and face arrays of one SCN object.
void WriteScnObject(FILE* f, const CObject3D* o, const char* suffix, int i, const char* faceClose) {
    std::fprintf(f, "float vertices%s%d[%d * 5]={ // x,y,z u,v\n", suffix, i, o->nVertices);
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        std::fprintf(f, "\t%4.4ff,\t%4.4ff,\t%4.4ff,\t\t%4.4ff,\t%4.4ff", x.Stok.x, x.Stok.y, x.Stok.z, x.Map.x, x.Map.y);
        std::fprintf(f, v + 1 < o->nVertices ? ",\n" : "\n");
    }
    std::fprintf(f, "};\n\n");
    std::fprintf(f, "int faces%s%d[%d * 4]={ // n0,n1,n2,nt\n", suffix, i, o->nFaces);
    for (int k = 0; k < o->nFaces; k++) {
        const CFace& face = o->Faces[k];
        std::fprintf(f, "\t%d,\t%d,\t%d,\t%d", face.v0, face.v1, face.v2, (int)face.nT);
        std::fprintf(f, k + 1 < o->nFaces ? ",\n" : "\n");
    }
    std::fprintf(f, "%s\n", faceClose);
}

void WriteScnTable(FILE* f, CObject3D** objects, int count, const char* suffix, const char* countName,
                   const char* tableName) {
    std::fprintf(f, "int %s=%d;\n\n", countName, count);
    std::fprintf(f, "dataobject3d %s[%d]={ \n", tableName, count);
    for (int i = 0; i < count; i++) {
        const CObject3D* o = objects[i];
        std::fprintf(f, "\t{vertices%s%d,faces%s%d,\t%d,\t%d,%d,\t%4.4ff,%4.4ff,%4.4ff,\t%4.4ff,%4.4ff,%4.4ff}", suffix, i,
                     suffix, i, o->Status, o->nVertices, o->nFaces, o->Coo.x, o->Coo.y, o->Coo.z, o->Rot.x, o->Rot.y,
                     o->Rot.z);
        std::fprintf(f, i + 1 < count ? ",\n" : "\n");
    }
    std::fprintf(f, "};\n\n");
}

// "// NAME " filled with slashes to 81 characters, and a line feed.
void Banner(FILE* f, const char* name) {
    std::string line = std::string("// ") + name + " ";
    line.resize(81, '/');
    std::fprintf(f, "%s\n", line.c_str());
}

}  // namespace

bool ExportTXT(const ExportPath& p) {
    ZOR& z = Scene;
    return ExportSave(p.path, "TXT", [&](FILE* f) {
        for (int i = 0; i < z.NbWorldObjects; i++) {
            const CObject3D* o = z.WorldObjects[i];
            if (!o) continue;
            std::fprintf(f, "Name object: [%s]\n", o->Name);
            for (int k = 0; k < o->nFaces; k++) {
                const CFace& face = o->Faces[k];
                const CVector p0 = o->Vertices[face.v0].Stok, p1 = o->Vertices[face.v1].Stok,
                              p2 = o->Vertices[face.v2].Stok;
                const float l1 = vsub(p1, p0).Norme(), l2 = vsub(p2, p1).Norme(), l3 = vsub(p0, p2).Norme();
                const float a1 = Angle(vsub(p1, p0), vsub(p2, p0));
                const float a2 = Angle(vsub(p2, p1), vsub(p0, p1));
                const float a3 = Angle(vsub(p0, p2), vsub(p1, p2));
                std::fprintf(f,
                             "[Face %d] l1=%3.3f l2=%3.3f l3=%3.3f a1\xE2\x88\x9E=%3.3f a2\xE2\x88\x9E=%3.3f "
                             "a3\xE2\x88\x9E=%3.3f\n",
                             k, l1, l2, l3, a1, a2, a3);
            }
        }
        return true;
    });
}

bool ExportSTL(const ExportPath& p) {
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (TOGGLE_ADDED || c < 0 || c >= z.NbWorldObjects || !z.WorldObjects[c]) return false;
    const CObject3D* o = z.WorldObjects[c];
    return ExportSave(p.path, "STL", [&](FILE* f) {
        std::fprintf(f, "solid %s\n", o->Name);
        // STL is y-up and right-handed, the scene y-down: a half turn about x (the STL reader
        // turns it back). A face of kind 0 faces along (v2 - v0) x (v1 - v0), and STL readers
        // take the corners counter-clockwise about the facet normal, so they go v0, v2, v1; the
        // other kinds wind the other way.
        const bool kind0 = o->Status == 0;
        for (int k = 0; k < o->nFaces; k++) {
            const CFace& face = o->Faces[k];
            const float s = kind0 ? 1.0f : -1.0f;
            std::fprintf(f, "\tfacet normal %.9g %.9g %.9g\n", s * face.Norm.x, -s * face.Norm.y, -s * face.Norm.z);
            std::fprintf(f, "\t\touter loop\n");
            for (int v : {face.v0, kind0 ? face.v2 : face.v1, kind0 ? face.v1 : face.v2}) {
                const CVector& q = o->Vertices[v].Stok;
                std::fprintf(f, "\t\t\tvertex %.9g %.9g %.9g\n", q.x, -q.y, -q.z);
            }
            std::fprintf(f, "\t\tendloop\n\tendfacet\n");
        }
        std::fprintf(f, "endsolid %s\n", o->Name);
        return true;
    });
}

namespace {

void WriteAgamVertices(FILE* f, const CObject3D* o, bool lightmapMapping) {
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        std::fprintf(f, "%d: XYZ: %3.3f %3.3f %3.3f N: %3.3f %3.3f %3.3f UV: %3.3f %3.3f", v, x.Stok.x, x.Stok.y,
                     x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z, x.Map.x, x.Map.y);
        if (lightmapMapping) std::fprintf(f, " UVL: %3.3f %3.3f", x.Map2.x, x.Map2.y);
        std::fprintf(f, "\n");
    }
}

// Face lines; env: the second texture number follows as ENV; precalc: the tag and the two
// lightmap integers follow REF.
void WriteAgamFaces(FILE* f, const CObject3D* o, bool env, bool precalc) {
    for (int k = 0; k < o->nFaces; k++) {
        const CFace& face = o->Faces[k];
        std::fprintf(f, "%d: TRI: %d %d %d N: %3.3f %3.3f %3.3f NT:%d", k, face.v0, face.v1, face.v2, face.Norm.x,
                     face.Norm.y, face.Norm.z, (int)face.nT);
        if (env) std::fprintf(f, " ENV:%d", (int)face.nT2);
        std::fprintf(f, " REF:%d", (int)face.ref);
        if (precalc) std::fprintf(f, " TAG:%d NL-V:%d %d", face.tag, face.nL, face.nLV);
        std::fprintf(f, "\n");
    }
}

}  // namespace

bool ExportAGAM(const ExportPath& p) {
    ZOR& z = Scene;
    C3DAPIBASE* device = z.RenderDevice;
    // Without a render device the scene's own copy of its lights stands for the device's table.
    const CLightAPI* lights = device ? device->Lights : z.LightRecords;
    const int nLights = z.NbLights < 0 ? 0 : z.NbLights > NUMBER_OF_LIGHTS ? NUMBER_OF_LIGHTS : z.NbLights;
    CList<CLightmap>* lightmaps = device ? device->LightmapList : nullptr;
    const int nLightmaps = lightmaps ? lightmaps->count : 0;
    const bool text = ExportSave(p.path, "AGAM", [&](FILE* f) {
        std::fprintf(f, "WORLD\n");
        for (int i = 0; i < z.NbWorldObjects; i++) {
            const CObject3D* o = z.WorldObjects[i];
            if (!o) continue;
            const CObject3D* precalc = z.WorldParts[i];
            std::fprintf(f, "Name object: [%s]\nnVertices : %d\nnFaces : %d\nStatus : %d\n%s", o->Name, o->nVertices,
                         o->nFaces, o->Status, precalc ? "Has Shadows\n" : "Only object\n");
            WriteAgamVertices(f, o, false);
            WriteAgamFaces(f, o, false, false);
            std::fprintf(f, "\n");
            if (precalc) {
                std::fprintf(f, ">>Precalc\nnVertices : %d\nnFaces : %d\n", precalc->nVertices, precalc->nFaces);
                WriteAgamVertices(f, precalc, true);
                WriteAgamFaces(f, precalc, false, true);
                std::fprintf(f, "\n");
            }
        }
        std::fprintf(f, "\nADDED\n");
        for (int j = 0; j < z.NbAddedObjects; j++) {
            const CObject3D* o = z.AddedObjects[j];
            if (!o) continue;
            std::fprintf(f, "Name object: [%s]\nnVertices : %d\nnKeys : %d\nnFaces : %d\nStatus : %d\nStatus2 : %d\n%s",
                         o->Name, o->nVertices, o->nKeys, o->nFaces, o->Status, o->Status2,
                         o->Env ? "Has Envmap\n" : "Simple object\n");
            WriteAgamVertices(f, o, false);
            WriteAgamFaces(f, o, o->Env != 0, false);
            for (int k = 0; k < o->nKeys; k++) {
                std::fprintf(f, "Key : %d\n", k);
                const float* key = o->Keys[k];
                for (int v = 0; key && v < o->nVertices; v++) {
                    const float* r = key + 6 * v;
                    std::fprintf(f, "%d: XYZ: %3.3f %3.3f %3.3f N: %3.3f %3.3f %3.3f\n", v, r[0], r[1], r[2], r[3],
                                 r[4], r[5]);
                }
            }
            std::fprintf(f, "\n");
        }
        std::fprintf(f, "\nLIGHTS\n");
        std::fprintf(f, "DAYLIGHT: XYZ: %3.3f %3.3f %3.3f RGB: %1.3f %1.3f %1.3f AMB: %1.3f %1.3f %1.3f\n",
                     z.DaylightPosition.x, z.DaylightPosition.y, z.DaylightPosition.z, z.DaylightColor[0],
                     z.DaylightColor[1], z.DaylightColor[2], z.AmbientSecond.r, z.AmbientSecond.g,
                     z.AmbientSecond.b);
        std::fprintf(f, "NB: %d\n", z.NbLights);
        std::fprintf(f, "AMBIENT: %1.3f %1.3f %1.3f\n", z.Ambient.r, z.Ambient.g, z.Ambient.b);
        for (int i = 0; lights && i < nLights; i++) {
            const CLightAPI& l = lights[i];
            std::fprintf(f, "%d: XYZ: %3.3f %3.3f %3.3f RGB: %1.3f %1.3f %1.3f ATT: %3.3f RANGE: %3.3f FALLOFF: %3.3f\n",
                         i, l.Position.x, l.Position.y, l.Position.z, l.Color[0], l.Color[1], l.Color[2],
                         l.Attenuation, l.Range, z.SoftPenumbra ? z.SoftPenumbra[i] : 0.0f);
        }
        std::fprintf(f, "\nLIGHTMAPS\nDim: %d\nNb: %d\n", SIZE_LIGHTMAPS, nLightmaps);
        return true;
    });
    if (!text) return false;
    // The lightmaps as stored: per lightmap its size factor, then its texels. A lightmap whose
    // texels were not kept (backups off) is written black, so the records still follow the count
    // of the text file.
    ByteWriter w;
    for (CElement<CLightmap>* e = lightmaps ? lightmaps->first : nullptr; e; e = e->next) {
        const int s = e->data.Width;
        const long n = (long)s * SIZE_LIGHTMAPS / 4;
        const size_t bytes = n > 0 ? (size_t)(n * n * 4) : 0;
        w.i32(s);
        if (e->data.Backup)
            w.b.insert(w.b.end(), e->data.Backup, e->data.Backup + bytes);
        else
            w.b.resize(w.b.size() + bytes, 0);
    }
    const std::string raw = std::string(p.path) + ".raw";
    return ExportSave(raw.c_str(), "AGAM lightmaps",
                      [&](FILE* f) { return w.b.empty() || std::fwrite(w.b.data(), 1, w.b.size(), f) == w.b.size(); });
}

bool ExportOBJ(const ExportPath& p, bool mtl) {
    ZOR& z = Scene;
    int materialOf[SCENE_TEXTURES];
    for (int& m : materialOf) m = -1;
    int count = 0;
    if (mtl) {
        for (int pass = 0; pass < 2; pass++) {
            CObject3D** objects = pass == 0 ? z.WorldObjects : z.AddedObjects;
            const int n = pass == 0 ? z.NbWorldObjects : z.NbAddedObjects;
            for (int i = 0; i < n; i++)
                for (int k = 0; objects[i] && k < objects[i]->nFaces; k++) {
                    const int t = objects[i]->Faces[k].nT;
                    if (t >= 0 && t < SCENE_TEXTURES && materialOf[t] < 0) materialOf[t] = count++;
                }
        }
        std::string mtlPath = p.path;
        mtlPath.replace(mtlPath.size() - 3, 3, "mtl");
        // A slot without a picture (its file was missing or damaged) names no image: the library
        // named pictures that were never written.
        auto pictured = [&](int s) {
            const InfoTexture& t = z.Textures[s];
            return t.pixels && t.width > 0 && t.height > 0;
        };
        const bool written = ExportSave(mtlPath.c_str(), "MTL", [&](FILE* f) {
            for (int s = 0; s < SCENE_TEXTURES; s++) {
                if (materialOf[s] < 0) continue;
                std::fprintf(f, "newmtl tex%d\n", materialOf[s]);
                if (pictured(s)) std::fprintf(f, "map_Kd %s_tex_%d.png\n", p.name, materialOf[s]);
            }
            return true;
        });
        for (int s = 0; written && s < SCENE_TEXTURES; s++) {
            const InfoTexture& t = z.Textures[s];
            if (materialOf[s] < 0 || !pictured(s)) continue;
            char png[2200];
            std::snprintf(png, sizeof png, "%s/%s_tex_%d.png", p.folder, p.name, materialOf[s]);
            IMAGE_DATAS image = {t.pixels, t.width, t.height, 1, 0};
            SAVE_PNG(png, &image, 2);
        }
        (void)written;
        return ExportSave(p.path, "OBJ", [&](FILE* f) {
            // The library beside the OBJ, named relative to it as readers join it to the OBJ's
            // folder: the path as given (with its folders) named a file no reader found.
            const size_t slash = mtlPath.find_last_of('/');
            std::fprintf(f, "mtllib %s\n", mtlPath.c_str() + (slash == std::string::npos ? 0 : slash + 1));
            int base = 1, last = -1;
            for (int i = 0; i < z.NbWorldObjects; i++)
                if (z.WorldObjects[i]) WriteObjGroup(f, z.WorldObjects[i], "OBJ", i, true, base, true, materialOf, last);
            for (int j = 0; j < z.NbAddedObjects; j++)
                if (z.AddedObjects[j]) WriteObjGroup(f, z.AddedObjects[j], "ADD", j, false, base, true, materialOf, last);
            return true;
        });
    }
    return ExportSave(p.path, "OBJ", [&](FILE* f) {
        int base = 1, last = -1;
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (z.WorldObjects[i]) WriteObjGroup(f, z.WorldObjects[i], "OBJ", i, true, base, false, materialOf, last);
        for (int j = 0; j < z.NbAddedObjects; j++)
            if (z.AddedObjects[j]) WriteObjGroup(f, z.AddedObjects[j], "ADD", j, false, base, false, materialOf, last);
        return true;
    });
}

bool ExportSCN(const ExportPath& p) {
    ZOR& z = Scene;
    return ExportSave(p.path, "SCN", [&](FILE* f) {
        Banner(f, "SCENE");
        std::fprintf(f, "\n");
        std::fprintf(f, "#ifndef dataobject3d\ntypedef struct {\n\tfloat * vertices;\n\tint * faces;\n\tint status;\n"
                        "\tint nv,nf;\n\tfloat x,y,z;\n\tfloat rx,ry,rz;\n} dataobject3d;\n#endif\n\n");
        Banner(f, "WORLD OBJECTS");
        std::fprintf(f, "\n");
        for (int i = 0; i < z.NbWorldObjects; i++) WriteScnObject(f, z.WorldObjects[i], "", i, "\t};\n");
        WriteScnTable(f, z.WorldObjects, z.NbWorldObjects, "", "nbworldobjects", "worldobjects");
        Banner(f, "ADDITIONNALS");
        std::fprintf(f, "\n");
        for (int j = 0; j < z.NbAddedObjects; j++) WriteScnObject(f, z.AddedObjects[j], "Added", j, "};\n");
        WriteScnTable(f, z.AddedObjects, z.NbAddedObjects, "Added", "nbadditionnals", "additionnals");
        Banner(f, "END SCENE");
        return true;
    });
}
