// `kestomar render`: draws stored meshes with the render device on a headless window.
#include "platform/cli.h"

#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const RENDER_USAGE = "usage: kestomar render shot MESHFILE OUT.png [--from x|-x|y|-y|z|-z]\n";
const int SHOT_SIZE = 512;

// The object's placement: its physics body's, its stored matrices, or its position and Euler
// rotation (the mode word's bit 0x100 and 0x200 choose).
void placement(CObject3D* o, CMatrix* M, CMatrix* R) {
    if (o->Mode & 0x100) {
        *M = o->Physic.ActualMatrix();
        *R = o->Physic.ActualOrientationMatrix();
    } else if (o->Mode & 0x200) {
        *M = o->MatrixObj;
        *R = o->MatrixObj2;
    } else {
        R->Id();
        R->RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        *M = *R;
        M->Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    }
}

// The side the camera looks from: a unit axis from "x", "-x", "y", "-y", "z" or "-z".
bool side_of(const char* text, CVector* side) {
    static const struct {
        const char* name;
        float x, y, z;
    } SIDES[] = {{"x", 1, 0, 0}, {"-x", -1, 0, 0}, {"y", 0, 1, 0}, {"-y", 0, -1, 0}, {"z", 0, 0, 1}, {"-z", 0, 0, -1}};
    for (const auto& s : SIDES)
        if (std::strcmp(text, s.name) == 0) {
            side->Init(s.x, s.y, s.z);
            return true;
        }
    return false;
}

int render_shot(const char* meshPath, const char* outPath, const CVector& side) {
    CObject3D* o = cli_read_record(meshPath, "kestomar render");
    if (!o) return 1;
    if (o->nVertices < 1 || o->nFaces < 1) {
        std::fprintf(stderr, "kestomar render: '%s' holds no face to draw\n", meshPath);
        o->Free();
        delete o;
        return 1;
    }
    if (!OpenHeadlessWindow(SHOT_SIZE, SHOT_SIZE)) {
        std::fprintf(stderr, "kestomar render: no OpenGL context (EGL surfaceless Mesa)\n");
        o->Free();
        delete o;
        return 1;
    }
    C3DAPIBASE& R = Render;
    if (R.InitVideoWindowed(SHOT_SIZE, SHOT_SIZE, 0) != 1) {
        std::fprintf(stderr, "kestomar render: the render device could not start\n");
        o->Free();
        delete o;
        return 1;
    }

    // World positions and normals, and their bounding sphere.
    CMatrix M, Rot;
    placement(o, &M, &Rot);
    o->Calculate(&M, &Rot);
    CVector lo = o->Vertices[0].Calc, hi = lo;
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Calc;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    CVector centre;
    centre.Init(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
    float radius = 0.0f;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Calc;
        CVector d;
        d.Init(p.x - centre.x, p.y - centre.y, p.z - centre.z);
        radius = std::fmax(radius, d.Norme());
    }
    if (!(radius > 0.0f) || !std::isfinite(radius)) radius = 1.0f;

    CVertexBuffer* vb = new CVertexBuffer;
    vb->CreateFrom2(o, VB_POSITIONS | VB_TEXCOO0 | VB_NORMALS | VB_WORLD | VB_GL);  // vertex-lit layout 5

    // Camera on the chosen side at 2.5 radii looking at the centre (the system's up is -y; seen
    // along y, the view's own rule picks z).
    CVector eye;
    eye.Init(centre.x + 2.5f * radius * side.x, centre.y + 2.5f * radius * side.y, centre.z + 2.5f * radius * side.z);
    CMatrix view;
    view.Id();
    view.View(eye, CVector{-side.x, -side.y, -side.z}, 0.0f);
    R.Focal = 0.4f * (float)SHOT_SIZE;  // the editor's focal length for its window width
    R.Near = 0.05f * radius;
    R.Far = 10.0f * radius;
    R.LoadViewMatrix(view);
    R.LoadWorldMatrixId();
    R.SetViewport(0, 0, SHOT_SIZE, SHOT_SIZE);
    R.SetProjection();

    R.SetParams(10, 1);  // vertex lighting
    R.SetParams(15, 0);  // no specular: the plain lit effect
    R.SetAmbient(0.2f, 0.2f, 0.2f);
    R.SetLightPoint(0, eye, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f * radius);
    R.EnableLight(0);
    R.NumberOfLights = 1;
    unsigned char white[16 * 16 * 4];
    std::memset(white, 255, sizeof(white));
    int tex = R.AddTexture(16, 16, white, 16, 16, 0);
    R.SetTexture(tex);

    R.BEGIN();
    const float clear[3] = {0.25f, 0.25f, 0.3f};
    R.ClearVideoAndZBuffer(clear[0], clear[1], clear[2], 1.0f);
    R.SetVertexBuffer(vb);
    R.SetEffect(nullptr);
    R.DrawVertexBuffer();
    R.END();
    int triangles = R.Counters[1];
    const char* effect = "none";
    for (CBuiltinEffect* b = BUILTIN; b->effect; b++)
        if (b->effect == R.BoundEffect) effect = b->name;

    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    unsigned char* pixels = R.GetScreenRAW(&image);
    int status = 0;
    // Pixels the mesh covers: every pixel not of the clear colour (the lit surface is grey, the
    // clear colour bluish, so the two never meet).
    long visible = 0;
    if (pixels) {
        const int bpp = 4;  // the window is read as RGBA
        unsigned char bg[3];
        for (int c = 0; c < 3; c++) bg[c] = (unsigned char)std::lround(clear[c] * 255.0f);
        for (long i = 0; i < (long)image.X * image.Y; i++) {
            const unsigned char* p = pixels + i * bpp;
            if (std::abs(p[0] - bg[0]) > 1 || std::abs(p[1] - bg[1]) > 1 || std::abs(p[2] - bg[2]) > 1) visible++;
        }
    }
    if (!pixels) {
        std::fprintf(stderr, "kestomar render: the window could not be read back\n");
        status = 1;
    } else {
        QUICKSAVE_PNG(outPath, &image, 1);
        std::free(pixels);
        if (!FichierExistant(outPath)) {
            std::fprintf(stderr, "kestomar render: cannot write '%s'\n", outPath);
            status = 1;
        }
    }
    if (status == 0) {
        std::printf("size %d %d\n", SHOT_SIZE, SHOT_SIZE);
        std::printf("triangles %d\n", triangles);
        std::printf("effect %s\n", effect);
        std::printf("visible %ld\n", visible);
    }
    FreeVB(vb);
    o->Free();
    delete o;
    return status;
}

}  // namespace

int cli_render(int argc, char** argv) {
    if ((argc == 4 || argc == 6) && std::strcmp(argv[1], "shot") == 0) {
        CVector side;
        side.Init(0, 0, -1);
        if (argc == 6 && (std::strcmp(argv[4], "--from") != 0 || !side_of(argv[5], &side))) {
            std::fprintf(stderr, "kestomar render shot: expected --from x, -x, y, -y, z or -z, not '%s %s'\n", argv[4],
                         argv[5]);
            return 2;
        }
        return render_shot(argv[2], argv[3], side);
    }
    std::fputs(RENDER_USAGE, stderr);
    return 2;
}
