// The PLY writer (ExportPLY, io/exportfile.h): one object as binary little-endian PLY in one of
// three layouts, Gaussian splats (Status 88), a textured triangle mesh that LOAD_PLY reads back,
// or coloured points. The file goes through ExportSave, so a failed write keeps the old file.
#include "io/exportfile.h"
#include "io/splats.h"
#include "mesh/object3d.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Carries both the PLY comment keyword and its own newline, so it is appended as a complete header
// line.
const char* const GENERATOR = "comment Kestomar PLY export\n";

// Little-endian records built in memory and written in one piece.
struct Out {
    std::vector<unsigned char> bytes;
    // Copies the four bytes in the machine's own order and adds no padding, so the header's
    // binary_little_endian relies on a little-endian host.
    void F(float v) { Raw(&v, 4); }
    void I(int v) { Raw(&v, 4); }
    void B(unsigned char v) { bytes.push_back(v); }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
};

// A colour channel as a byte; values outside 0..1 are clamped rather than wrapped.
unsigned char Channel(float c) {
    // Written as a negated test so that NaN also gives 0; with c <= 0 it would reach the cast,
    // which is undefined for NaN.
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    // Truncates rather than rounds: 0.5 becomes 127.5 and is stored as 127.
    return (unsigned char)(int)(c * 255.0f);
}

std::string Splats(const CObject3D* o, Out& out) {
    std::string h = "ply\nformat binary_little_endian 1.0\n";
    h += GENERATOR;
    h += "element vertex " + std::to_string(o->nVertices) + "\n";
    // The names must stay in the order the loop below writes: 3 position, 3 normal and 11 encoded
    // floats, 17 in all or 68 bytes a vertex.
    for (const char* p : {"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2", "opacity", "scale_0",
                          "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"})
        h += std::string("property float ") + p + "\n";
    h += "end_header\n";
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        // Positions go out unturned here, while the mesh and point layouts negate y and z.
        out.F(v.Stok.x);
        out.F(v.Stok.y);
        out.F(v.Stok.z);
        for (int k = 0; k < 3; k++) out.F(0.0f);
        float e[14];
        splat::Encode(v, e);
        // Only the first 11 of the 14 encoded values have a property in the header; writing more
        // would shift every later vertex.
        for (int k = 0; k < 11; k++) out.F(e[k]);
    }
    return h;
}

std::string Mesh(const CObject3D* o, int mode, Out& out) {
    const std::string nv = std::to_string(o->nVertices), nf = std::to_string(o->nFaces);
    std::string h = "ply\nformat binary_little_endian 1.0\n";
    h += GENERATOR;
    h += "element vertex " + nv + "\nproperty float x\nproperty float y\nproperty float z\n";
    h += "element face " + nf + "\nproperty list uchar int vertex_indices\n";
    // Texture coordinates are held per vertex, so this element has the vertex count and its faces
    // reuse the same indices.
    h += "element multi_texture_vertex " + nv + "\nproperty float u\nproperty float v\n";
    h += "element multi_texture_face " + nf + "\nproperty list uchar int texture_vertex_indices\nend_header\n";
    // The reader reverses the winding again; world objects of other kinds keep their order.
    const bool keep = mode == 1 && o->Status != 0;
    // Writes one 13-byte face record: the corner count, then three ints. Without keep, face (0, 1,
    // 2) goes out as 3, 0, 2, 1. Both face lists use it, so texture corners stay matched to
    // position corners.
    auto face = [&](const CFace& f) {
        out.B(3);
        out.I(f.v0);
        out.I(keep ? f.v1 : f.v2);
        out.I(keep ? f.v2 : f.v1);
    };
    for (int i = 0; i < o->nVertices; i++) {
        out.F(o->Vertices[i].Stok.x);
        // Negating y and z together is a half turn about x, not a mirror, so it leaves the winding
        // alone.
        out.F(-o->Vertices[i].Stok.y);
        out.F(-o->Vertices[i].Stok.z);
    }
    for (int i = 0; i < o->nFaces; i++) face(o->Faces[i]);
    for (int i = 0; i < o->nVertices; i++) {
        out.F(o->Vertices[i].Map.x);
        out.F(o->Vertices[i].Map.y);
    }
    for (int i = 0; i < o->nFaces; i++) face(o->Faces[i]);
    return h;
}

std::string Points(const CObject3D* o, Out& out) {
    std::string h = "ply\nformat binary_little_endian 1.0\n";
    h += GENERATOR;
    h += "element vertex " + std::to_string(o->nVertices) + "\n";
    for (const char* p : {"float x", "float y", "float z", "float nx", "float ny", "float nz", "uchar red",
                          "uchar green", "uchar blue"})
        h += std::string("property ") + p + "\n";
    h += "element face 0\nend_header\n";
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        out.F(v.Stok.x);
        out.F(-v.Stok.y);
        out.F(-v.Stok.z);
        // Normals take the same turn as the positions, or they would point away from their
        // surface.
        out.F(v.Norm.x);
        out.F(-v.Norm.y);
        out.F(-v.Norm.z);
        out.B(Channel(v.Diffuse.r));
        out.B(Channel(v.Diffuse.g));
        out.B(Channel(v.Diffuse.b));
    }
    return h;
}

}  // namespace

bool ExportPLY(const char* path, CObject3D* object, int mode) {
    if (!object) return false;
    Out out;
    // Status 88 wins over any mode; mode 0 or an object without faces falls through to points. The
    // chosen builder also fills out, so it has to run before the save below.
    const std::string header = object->Status == 88                  ? Splats(object, out)
                               : mode != 0 && object->nFaces > 0 ? Mesh(object, mode, out)
                                                                     : Points(object, out);
    return ExportSave(path, "PLY", [&](FILE* f) {
        return std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
               (out.bytes.empty() || std::fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size());
    });
}
