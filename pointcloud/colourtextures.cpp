/*
 * Paints the vertex colours of an object into a square RGBA image, one 2 x 2 block per face, and
 * points each face's mapping at its block. Two layouts exist, and the one shared by two of the
 * generators is built by paddedImage. A finished buffer is either handed to a scene slot through
 * claimSlot or returned to the caller. The placement pair works separately: QUADSPosition must run
 * before QUADSPositionRestore on the same object, as they communicate through two globals.
 */
#include "pointcloud/colourtextures.h"

#include "image/image.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// A second QUADSPosition before the restore overwrites these values, so the calls cannot be
// nested.
CVector QUADSCoo{0, 0, 0}, QUADSRot{0, 0, 0};

void QUADSPosition(CObject3D* object)
{
    // Must come first: it refreshes the Calc and NormCalc values copied below, while Coo and Rot
    // still hold the placement.
    object->Calculate();
    QUADSCoo = object->Coo;
    QUADSRot = object->Rot;
    object->Coo.Init(0, 0, 0);
    object->Rot.Init(0, 0, 0);
    for (int i = 0; i < object->nVertices; i++) {
        object->Vertices[i].Stok = object->Vertices[i].Calc;
        object->Vertices[i].Norm = object->Vertices[i].NormCalc;
    }
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].Norm = object->Faces[j].NormCalc;
}

void QUADSPositionRestore(CObject3D* object)
{
    object->Coo = QUADSCoo;
    object->Rot = QUADSRot;
    // Rebuilds the placement matrix, rotation then translation, and inverts it to bring world
    // coordinates back to local ones. The current vertices are converted, so changes made between
    // the two calls are kept.
    CMatrix M;
    M.Id();
    M.RotationDegre(object->Rot);
    M.Translation(object->Coo);
    CMatrix Minv;
    Minv.Inverse4x4(M);
    const CMatrix Rinv = Minv.Transform();
    for (int i = 0; i < object->nVertices; i++) {
        object->Vertices[i].Stok = vmulPoint(object->Vertices[i].Stok, Minv);
        object->Vertices[i].Norm = vmulDir(object->Vertices[i].Norm, Rinv);
    }
    for (int j = 0; j < object->nFaces; j++) object->Faces[j].Norm = vmulDir(object->Faces[j].Norm, Rinv);
}

namespace {

// A colour component as a byte. Components are clamped to [0, 1] first: a colour out of range
// (HDR scans, sums) would otherwise wrap around in the low byte.
unsigned char toByte(float c)
{
    // Written as a negated test so that NaN also gives 0. Values in between are truncated: 0.5
    // gives 127.
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return (unsigned char)(int)(255 * c);
}

unsigned char meanByte(float a, float b, float c)
{
    // 85 is 255 / 3, so the mean and the byte scaling are done together: 1, 0.5 and 0 give 85 x
    // 1.5 = 127.5, stored as 127. Each component is clamped before the sum, so one overbright
    // corner cannot outweigh the others.
    const float m = 85 * ((a > 0 ? (a < 1 ? a : 1) : 0) + (b > 0 ? (b < 1 ? b : 1) : 0) + (c > 0 ? (c < 1 ? c : 1) : 0));
    return m >= 255 ? 255 : (unsigned char)(int)m;
}

void putTexel(unsigned char* px, int side, int x, int y, const CRGBA& c)
{
    if (x < 0 || y < 0 || x >= side || y >= side) return;
    unsigned char* t = px + ((size_t)y * side + x) * 4;
    t[0] = toByte(c.r);
    t[1] = toByte(c.g);
    t[2] = toByte(c.b);
    t[3] = 255;
}

void putMean(unsigned char* px, int side, int x, int y, const CRGBA& a, const CRGBA& b, const CRGBA& c)
{
    if (x < 0 || y < 0 || x >= side || y >= side) return;
    unsigned char* t = px + ((size_t)y * side + x) * 4;
    t[0] = meanByte(a.r, b.r, c.r);
    t[1] = meanByte(a.g, b.g, c.g);
    t[2] = meanByte(a.b, b.b, c.b);
    t[3] = 255;
}

// The padded image: g, side A = 32 g + 16, w = 16 g + 8 blocks a row; corners 0, 1, 2 at
// (2c, 2r), (2c + 1, 2r), (2c, 2r + 1), the mean at (2c + 1, 2r + 1).
unsigned char* paddedImage(CObject3D* o, int& A, int& w)
{
    // The result is truncated, and the 8 extra blocks in w make up for it: w stays above
    // sqrt(nFaces). For 257 faces g is 1, giving side 48 and 24 x 24 = 576 blocks. With no faces g
    // is 0 and the image is a 16 x 16 white square.
    const int g = (int)((std::sqrt((float)o->nFaces) + 15.0f) / 16.0f);
    A = 32 * g + 16;
    w = 16 * g + 8;
    unsigned char* px = static_cast<unsigned char*>(std::malloc((size_t)A * A * 4));
    if (!px) return nullptr;
    // Unused blocks stay opaque white.
    std::memset(px, 255, (size_t)A * A * 4);
    for (int i = 0; i < o->nFaces; i++) {
        const int r = i / w, c = i % w;
        const CFace& f = o->Faces[i];
        const CRGBA& c0 = o->Vertices[f.v0].Diffuse;
        const CRGBA& c1 = o->Vertices[f.v1].Diffuse;
        const CRGBA& c2 = o->Vertices[f.v2].Diffuse;
        putTexel(px, A, 2 * c, 2 * r, c0);
        putTexel(px, A, 2 * c + 1, 2 * r, c1);
        putTexel(px, A, 2 * c, 2 * r + 1, c2);
        putMean(px, A, 2 * c + 1, 2 * r + 1, c0, c1, c2);
    }
    return px;
}

// Claims the first free slot of the edited scene for the buffer (which it then owns).
int claimSlot(unsigned char* px, int side)
{
    // On failure the buffer still belongs to the caller, which has to free it.
    const int s = Scene.GetIndexTextureNotUsed();
    if (s < 0) return -1;
    InfoTexture& t = Scene.Textures[s];
    // A slot not in use may still hold an old buffer, released before its pointer is replaced.
    std::free(t.pixels);
    t.used = 1;
    t.pixels = px;
    t.width = side;
    t.height = side;
    return s;
}

}  // namespace

void GenerateTextureFromVerticesColor(CObject3D* object)
{
    // No face, no block: a slot of side 0 would be an image nothing can draw.
    if (object->nFaces <= 0) return;
    // Blocks per row go up in steps of 16: 100 faces give f = 1, side 32 and 256 blocks, while 300
    // faces give f = 2, side 64 and 1024 blocks. The loop after it corrects a root rounded too
    // low, so that each face has a block.
    int f = (int)std::ceil(std::sqrt((double)object->nFaces) / 16.0);
    while ((long long)(16 * f) * (16 * f) < object->nFaces) f++;
    const int N = 32 * f, perRow = 16 * f;
    unsigned char* px = static_cast<unsigned char*>(std::malloc((size_t)N * N * 4));
    if (!px) return;
    std::memset(px, 255, (size_t)N * N * 4);
    // Claimed before any face is touched, so a full slot table leaves the object unchanged. The
    // texels drawn afterwards reach the slot because it holds this same buffer.
    const int s = claimSlot(px, N);
    if (s < 0) {
        std::free(px);
        return;
    }
    for (int i = 0; i < object->nFaces; i++) {
        const int r = i / perRow, c = i - perRow * r;
        CFace& face = object->Faces[i];
        // The half texel aims at texel centres, so bilinear filtering inside the triangle blends
        // only this block. Face 17 with N = 32 has r = 1 and c = 1, and its first corner maps to
        // 2.5 / 32 on both axes.
        face.mp0.Init((2 * c + 0.5f) / N, (2 * r + 0.5f) / N);
        face.mp1.Init((2 * c + 1.5f) / N, (2 * r + 0.5f) / N);
        face.mp2.Init((2 * c + 1.5f) / N, (2 * r + 1.5f) / N);
        const CRGBA& c0 = object->Vertices[face.v0].Diffuse;
        const CRGBA& c1 = object->Vertices[face.v1].Diffuse;
        const CRGBA& c2 = object->Vertices[face.v2].Diffuse;
        putTexel(px, N, 2 * c, 2 * r, c0);
        putTexel(px, N, 2 * c + 1, 2 * r, c1);
        putTexel(px, N, 2 * c + 1, 2 * r + 1, c2);
        putMean(px, N, 2 * c, 2 * r + 1, c0, c1, c2);
        face.nT = (short)s;
    }
    // Kept after the loop, which reads colours through the face's vertex indices; splitting
    // vertices any earlier could change those.
    object->SetMappingVerticesFromFaces();
    UploadTextureDeferred = s;
}

// An object without faces is not turned away here: it still takes a slot, filled with the 16 x 16
// white image. A failed allocation returns -1 as well.
int GenerateTextureFromVerticesColorImageDatas(CObject3D* object)
{
    int A, w;
    unsigned char* px = paddedImage(object, A, w);
    if (!px) return -1;
    const int s = claimSlot(px, A);
    if (s < 0) {
        std::free(px);
        return -1;
    }
    UploadTextureDeferred = s;
    for (int i = 0; i < object->nFaces; i++) {
        const int r = i / w, c = i % w;
        CFace& f = object->Faces[i];
        f.nT = (short)s;
        f.mp0.Init((2 * c + 0.5f) / A, (2 * r + 0.5f) / A);
        f.mp1.Init((2 * c + 1.5f) / A, (2 * r + 0.5f) / A);
        f.mp2.Init((2 * c + 0.5f) / A, (2 * r + 1.5f) / A);
    }
    return object->SetMappingVerticesFromFaces();
}

// Leaves the slot numbers and the vertex mappings alone; only the per-face mp0, mp1 and mp2
// change. When memory runs out *pixels is null, the result is 0 and the faces keep their mapping.
int GenerateTextureFromVerticesColorImageDatasValue(CObject3D* object, char** pixels)
{
    int A, w;
    unsigned char* px = paddedImage(object, A, w);
    *pixels = reinterpret_cast<char*>(px);
    if (!px) return 0;
    for (int i = 0; i < object->nFaces; i++) {
        const int r = i / w, c = i % w;
        CFace& f = object->Faces[i];
        // No half texel here: with side 48, face 25 has r = 1 and c = 1, and its first corner maps
        // to 2 / 48 on both axes.
        f.mp0.Init((float)(2 * c) / A, (float)(2 * r) / A);
        f.mp1.Init((float)(2 * c + 1) / A, (float)(2 * r) / A);
        f.mp2.Init((float)(2 * c) / A, (float)(2 * r + 1) / A);
    }
    return A;
}

void SetTex(IMAGE_DATAS* image, CRGBA& colour, CVector2& uv)
{
    const int W = image->X, H = image->Y;
    if (W < 1 || H < 1 || !image->data) return;
    // (trunc(n t) + 16 n) mod n for t above -16; the remainder taken in double and made
    // positive gives the same texel there and stays inside the image for any other value.
    auto wrap = [](float t, int n) {
        const double v = std::trunc((double)t * n);
        if (!std::isfinite(v)) return 0;
        double k = std::fmod(v, (double)n);
        // fmod keeps the sign of its first argument, so negatives are shifted up by one period.
        // For n = 4, t = 1.25 gives 5 and then texel 1, while t = -0.25 gives -1 and then texel 3.
        if (k < 0) k += n;
        return (int)k;
    };
    unsigned char* t = image->data + ((size_t)wrap(uv.y, H) * W + wrap(uv.x, W)) * 4;
    t[0] = toByte(colour.r);
    t[1] = toByte(colour.g);
    t[2] = toByte(colour.b);
    t[3] = 255;
}
