// The XML mesh file: meshes of placed submeshes with faces, vertices, mapping and bone weights,
// each mesh linking the skeleton XML file written beside it. Read into the import model (the
// "XML" row after the camera reader) and written as export format 22.
#include "animation/bones/tree.h"
#include "core/messages.h"
#include "io/basic3d.h"
#include "io/besidefiles.h"
#include "io/exportfile.h"
#include "io/readers.h"
#include "io/skeletonxml.h"
#include "io/textlines.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each list of a submesh is held to this size on its own, and the vertex index of a bone
// assignment has to lie below it too. Entries past the limit are skipped while their lines are
// still read, so a huge file costs time but no unbounded memory.
constexpr int SUBMESH_LIMIT = 100000;  // vertices and faces of one submesh

// Letters and digits kept, every other character "_".
std::string cnvxml(const char* name) {
    // A null name gives an empty string. Plain ranges are compared, so the result does not depend
    // on the locale, and a byte past ASCII becomes "_" as well: "arm 1.a" gives "arm_1_a". The
    // name can then stand in an XML attribute without escaping.
    std::string s = name ? name : "";
    for (char& c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '_';
    return s;
}

// The bone assignments of one vertex, filled from slot 0 up. The count is also the next free slot
// and ends up as the vertex's tag; slots not filled stay at bone 0 with weight 0.
struct Skin {
    int count = 0;
    std::array<unsigned short, 4> bones{{0, 0, 0, 0}};
    std::array<float, 4> weights{{0, 0, 0, 0}};
};

// One submesh read up to its end: a compact object placed by its frame, or null without vertices.
CObject3D* ReadSubmesh(TextLines& in) {
    // The lists are joined by index alone: entry i of positions, maps and skin belongs to vertex
    // i. The last two may be shorter than positions.
    std::vector<CVector> positions;
    std::vector<CVector2> maps;
    std::vector<std::array<int, 3>> faces;
    std::vector<Skin> skin;
    CVector place = {0, 0, 0}, turn = {0, 0, 0};
    bool frame = false;
    std::string line;
    // The patterns below hold no blanks, so they need the line as nextClean gives it, with its
    // blanks removed. The loop also stops at the end of the file; the partial submesh is still
    // built then, and LOAD_XML discards it because no end of the mesh follows.
    while (in.nextClean(line) && !Has(line, "</submesh>")) {
        float x, y, z;
        int a, b, c;
        // A position line looks the same inside a frame and inside a vertex. This flag alone tells
        // the submesh's placement from a vertex position.
        if (Has(line, "<frame>")) frame = true;
        if (Has(line, "</frame>")) frame = false;
        if (frame) {
            if (std::sscanf(line.c_str(), "<positionx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) place.Init(x, y, z);
            if (std::sscanf(line.c_str(), "<rotationx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) turn.Init(x, y, z);
        } else if (std::sscanf(line.c_str(), "<facev1=\"%d\"v2=\"%d\"v3=\"%d\"/>", &a, &b, &c) == 3) {
            if (faces.size() < (size_t)SUBMESH_LIMIT) faces.push_back({{a, b, c}});
        } else if (std::sscanf(line.c_str(), "<positionx=\"%f\"y=\"%f\"z=\"%f\"/>", &x, &y, &z) == 3) {
            if (positions.size() < (size_t)SUBMESH_LIMIT) positions.push_back(CVector{x, y, z});
        } else if (std::sscanf(line.c_str(), "<texcoordu=\"%f\"v=\"%f\"/>", &x, &y) == 2) {
            if (maps.size() < (size_t)SUBMESH_LIMIT) maps.push_back(CVector2{x, y});
        } else if (std::sscanf(line.c_str(), "<vertexboneassignmentvertexindex=\"%d\"boneindex=\"%d\"weight=\"%f\"/>", &a, &b,
                               &x) == 3) {
            // A bone is kept as four times its index in 16 bits: an index past that names no bone
            // a vertex can hold, and is left out as a vertex past the submesh is.
            if (a < 0 || a >= SUBMESH_LIMIT || b < 0 || b > 0xFFFF / 4) continue;
            if ((size_t)a >= skin.size()) skin.resize((size_t)a + 1);
            Skin& s = skin[(size_t)a];
            if (s.count >= 4) continue;  // a fifth assignment is dropped
            s.bones[(size_t)s.count] = (unsigned short)(b * 4);
            s.weights[(size_t)s.count] = x;
            s.count++;
        }
    }
    const int nv = (int)positions.size();
    if (nv == 0) return nullptr;
    // Faces naming a vertex the submesh does not have are left out.
    std::vector<std::array<int, 3>> kept;
    // The check waits for the end of the submesh because faces may stand before the vertices, as
    // SAVE_XML writes them, and the vertex count is not known until then.
    for (const auto& f : faces)
        if (f[0] >= 0 && f[0] < nv && f[1] >= 0 && f[1] < nv && f[2] >= 0 && f[2] < nv) kept.push_back(f);
    CObject3D* o = new CObject3D;
    o->Init(nv, (int)kept.size());
    // Vertices without a mapping pair or an assignment are not touched again for those fields, so
    // clearing gives them zero mapping, tag, bones and weights.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    if (!kept.empty()) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * kept.size());
    for (int i = 0; i < nv; i++) {
        CVertex& v = o->Vertices[i];
        v.Stok = positions[(size_t)i];
        if ((size_t)i < maps.size()) v.Map = maps[(size_t)i];
        if ((size_t)i < skin.size()) {
            const Skin& s = skin[(size_t)i];
            v.tag = s.count;
            for (int k = 0; k < 4; k++) v.Bones[k] = s.bones[(size_t)k], v.Weights[k] = s.weights[(size_t)k];
        }
    }
    for (size_t f = 0; f < kept.size(); f++) o->Faces[f].Init(kept[f][0], kept[f][1], kept[f][2]);
    // Normal lines match none of the patterns above, so the normals come from this calculation and
    // not from the file. The faces have to be filled in first.
    o->SetFaces();
    o->CalculateNormals(-1);
    // The vertices stay relative to the frame; LOAD_XML applies this placement when it merges the
    // parts.
    o->Coo = place;
    o->Rot = turn;
    return o;
}

}  // namespace

// Returns 0 once the XML3D element is found, even if no mesh could be added, and 1 when the file
// does not open or has no such element. Each mesh element becomes one record with a single object
// merged from its submeshes.
int LOAD_XML(const char* path, BASIC3D* model) {
    TextLines in(path);
    if (!in.open()) return 1;
    const std::string folder = ModelFolder(path);
    bool valid = false;
    int i = 0;
    std::string raw;
    while (in.next(raw)) {
        if (Has(raw, "<XML3D>")) valid = true;
        if (!valid || !Has(raw, "<mesh>")) continue;
        std::string skeleton;
        std::vector<CObject3D*> parts;
        bool closed = false;
        while (!closed && in.next(raw)) {
            if (Has(raw, "<skeletonlink")) {
                // The last quoted value of the line, blanks removed.
                std::string clean;
                for (char ch : raw)
                    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') clean.push_back(ch);
                // The walk stops at the first empty value and keeps the one before it, so
                // name="object0.skeleton" yields object0.skeleton.
                for (int k = 0; !Quoted(clean, k).empty(); k++) skeleton = Quoted(clean, k);
            } else if (Has(raw, "</mesh>")) {
                closed = true;
            } else if (Has(raw, "<submesh ")) {
                // The blank in the tag tested above matters: without it "<submeshes>" and the
                // "<submeshname" lines would also start a submesh and swallow the lines after
                // them.
                if (CObject3D* o = ReadSubmesh(in)) parts.push_back(o);
            }
        }
        // A file cut before the element's end (a copy or download that stopped) would give a
        // part of the mesh as if it were whole: the element adds nothing, and says why.
        if (!closed) {
            // The parts belong to this function until they are merged, so leaving early has to
            // free them. Meshes completed before this one stay in the model.
            for (CObject3D* o : parts) DeleteSceneMesh(o);
            POK_INFO("The XML mesh file is cut short: its last mesh is left out.");
            break;
        }
        // A mesh element without a submesh adds nothing.
        if (parts.empty()) continue;
        // The centre is the mean of the submesh positions, not of their vertices. Parts at x = 0
        // and x = 4 give 2; a merged vertex at x = 5 is then stored as 3, and the object's
        // position of 2 brings it back to 5.
        CVector centre = {0, 0, 0};
        for (CObject3D* o : parts) centre.Init(centre.x + o->Coo.x, centre.y + o->Coo.y, centre.z + o->Coo.z);
        const float m = (float)parts.size();
        centre.Init(centre.x / m, centre.y / m, centre.z / m);
        CGenerator builder;
        for (CObject3D* o : parts) {
            // Calculate has to run before the part is handed to the builder. Each part is deleted
            // straight after, so from here on the vector holds dead pointers and just its size may
            // be used.
            o->Calculate();
            builder.AddCalc(o);
            DeleteSceneMesh(o);
        }
        // The record may already hold data under this key, so its old contents are released before
        // the new object and name go in.
        BASIC3D_Mesh* mesh = model->MeshWithKey(i);
        DeleteSceneMesh(mesh->object);
        DeleteSceneTree(mesh->tree);
        std::free(mesh->name);
        CObject3D* o = builder.pResObjet();
        for (int v = 0; v < o->nVertices; v++) {
            CVector& p = o->Vertices[v].Stok;
            p.Init(p.x - centre.x, p.y - centre.y, p.z - centre.z);
        }
        o->Coo = centre;
        // The frames' rotations are already in the merged vertices; a rotation left here would
        // turn them a second time.
        o->Rot.Init(0, 0, 0);
        mesh->object = o;
        char name[32];
        std::snprintf(name, sizeof name, "OBJECT %d", i);
        mesh->name = BASIC3D_CopyText(name);
        mesh->parent = -1;
        // Holds the number of submeshes merged into the object, not a position in the file.
        mesh->fileIndex = (int)parts.size();
        mesh->flags = 1;
        mesh->position.Init(0, 0, 0);
        mesh->rotation.Id();
        mesh->scale.Init(1, 1, 1);
        // The link is text from the file and is joined to the mesh file's folder, so it is
        // followed just when PlainFileName accepts it. The call's result is not used: the mesh
        // stays in the model whatever becomes of its skeleton.
        if (PlainFileName(skeleton)) LOAD_SKELETON_XML(folder.c_str(), skeleton.c_str(), mesh);
        // Counted for added meshes alone, so skipped elements leave no gap in the keys or names.
        i++;
    }
    return valid ? 0 : 1;
}

bool SAVE_XML(const char* path, BASIC3D* model) {
    const std::string folder = ModelFolder(path);
    std::string d = "<XML3D>\n";
    char line[512];
    bool skeletons = true;
    int n = 0;
    // GetNext takes no argument, so the list itself keeps the place of the walk: nothing in this
    // body may start another walk over the same list.
    for (BASIC3D_Mesh* mesh = model->meshes.GetFirst(); mesh; mesh = model->meshes.GetNext(), n++) {
        std::snprintf(line, sizeof line, "object%d", n);
        // Saving changes the model: each mesh is renamed object0, object1 and so on, and its old
        // name is freed.
        std::free(mesh->name);
        mesh->name = BASIC3D_CopyText(line);
        const std::string name = cnvxml(mesh->name);
        CObject3D* o = mesh->object;
        d += "<mesh>\n<submeshes>\n<submesh name=\"" + name + "\">\n";
        // A mesh without an object is still written, as an empty submesh. LOAD_XML finds no
        // vertices in it and adds nothing for it.
        if (o) {
            o->Calculate();
            // The frame is rounded to thousandths, 1.23456 to 1.235, while the vertices below get
            // nine significant digits, enough to read the same float back.
            std::snprintf(line, sizeof line, "\t<frame>\n\t\t<position x=\"%4.3f\" y=\"%4.3f\" z=\"%4.3f\" />\n", o->Coo.x,
                          o->Coo.y, o->Coo.z);
            d += line;
            std::snprintf(line, sizeof line, "\t\t<rotation x=\"%4.3f\" y=\"%4.3f\" z=\"%4.3f\" />\n\t</frame>\n\n", o->Rot.x,
                          o->Rot.y, o->Rot.z);
            d += line;
            std::snprintf(line, sizeof line, "\t<faces count=\"%d\">\n", o->nFaces);
            d += line;
            for (int f = 0; f < o->nFaces; f++) {
                std::snprintf(line, sizeof line, "\t\t<face v1=\"%d\" v2=\"%d\" v3=\"%d\" />\n", o->Faces[f].v0, o->Faces[f].v1,
                              o->Faces[f].v2);
                d += line;
            }
            std::snprintf(line, sizeof line, "\t</faces>\n\t<geometry vertexcount=\"%d\">\n\t\t<vertexbuffer>\n", o->nVertices);
            d += line;
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& x = o->Vertices[v];
                std::snprintf(line, sizeof line,
                              "\t\t\t<vertex>\n\t\t\t\t<position x=\"%.9g\" y=\"%.9g\" z=\"%.9g\" />\n"
                              "\t\t\t\t<normal x=\"%.9g\" y=\"%.9g\" z=\"%.9g\" />\n",
                              x.Stok.x, x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z);
                d += line;
                std::snprintf(line, sizeof line,
                              "\t\t\t\t<texcoord u=\"%.9g\" v=\"%.9g\" />\n\t\t\t\t<colour_diffuse value= \"1 1 1 1\" />\n"
                              "\t\t\t</vertex>\n",
                              x.Map.x, x.Map.y);
                d += line;
            }
            d += "\t\t</vertexbuffer>\n\t</geometry>\n";
            if (mesh->tree) {
                d += "\t<boneassignments>\n";
                for (int v = 0; v < o->nVertices; v++)
                    for (int k = 0; k < 4; k++) {
                        // All four slots are written, unused ones included. The shift undoes the
                        // factor of four in the stored bone: 20 is written as index 5.
                        std::snprintf(line, sizeof line,
                                      "\t\t<vertexboneassignment vertexindex=\"%d\" boneindex=\"%d\" weight=\"%.9g\" />\n", v,
                                      o->Vertices[v].Bones[k] >> 2, o->Vertices[v].Weights[k]);
                        d += line;
                    }
                d += "\t</boneassignments>\n";
            }
        }
        d += "</submesh>\n</submeshes>\n";
        if (mesh->tree) {
            d += "<skeletonlink name=\"" + name + ".skeleton\" />\n";
            // The call stands left of the &&, so after one failure the remaining skeletons are
            // still written.
            skeletons = WriteSkeleton_XML(folder.c_str(), name.c_str(), mesh) && skeletons;
        }
        d += "<submeshnames>\n<submeshname name=\"" + name + "\" index=\"1\" />\n</submeshnames>\n</mesh>\n\n";
    }
    d += "</XML3D>\n";
    // The text is complete in memory before the file is opened, and a short write counts as
    // failure. The skeleton files are already written by then and stay even if this save fails.
    const bool saved =
        ExportSave(path, "XML mesh", [&](FILE* f) { return std::fwrite(d.data(), 1, d.size(), f) == d.size(); });
    return saved && skeletons;
}
