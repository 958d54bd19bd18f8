// The command-line renders' scene: placement, camera, device matrices and the processor shot.
#include "softrender/shot.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/softrenderer.h"
#include "scene/zor.h"
#include "softrender/hierarchy.h"
#include "softrender/raytrace.h"
#include "core/framestate.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <vector>

const float SHOT_CLEAR[3] = {0.25f, 0.25f, 0.3f};

void ShotMatrices(const CObject3D* o, CMatrix& M, CMatrix& R) {
    if (o->Mode & 0x100) {
        M = o->Physic->ActualMatrix();
        R = o->Physic->ActualOrientationMatrix();
    } else if (o->Mode & 0x200) {
        M = o->MatrixObj;
        R = o->Rare->MatrixObj2;
    } else {
        R.Id();
        R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        M = R;
        M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    }
}

void ShotPlace(CObject3D* o) {
    CMatrix M, R;
    ShotMatrices(o, M, R);
    o->Calculate(&M, &R);
}

ShotCamera ShotCameraOf(const CObject3D* o, const CVector& side) {
    CVector lo = o->Vertices[0].Calc, hi = lo;
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Calc;
        lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const CVector centre = vmake(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z));
    float radius = 0.0f;
    for (int i = 0; i < o->nVertices; i++) radius = std::fmax(radius, vsub(o->Vertices[i].Calc, centre).Norme());
    return ShotCameraAt(centre, radius, side);
}

ShotCamera ShotCameraAt(const CVector& centre, float radius, const CVector& side) {
    ShotCamera c;
    c.centre = centre;
    c.radius = radius;
    if (!(c.radius > 0.0f) || !std::isfinite(c.radius)) c.radius = 1.0f;
    c.eye = vadd(c.centre, vscale(side, 2.5f * c.radius));
    c.view.Id();
    // Seen along y, the view's own rule picks the up axis.
    c.view.View(c.eye, vmake(-side.x, -side.y, -side.z), 0.0f);
    c.focal = 0.4f * (float)SHOT_SIZE;  // the editor's focal length for its window width
    c.znear = 0.05f * c.radius;
    c.zfar = 10.0f * c.radius;
    return c;
}

void ShotDevice(C3DAPIBASE& R, const ShotCamera& c) {
    R.WindowWidth = R.WindowHeight = SHOT_SIZE;
    R.Focal = c.focal;
    R.Near = c.znear;
    R.Far = c.zfar;
    R.LoadViewMatrix(c.view);
    R.SetProjection();
    R.SetAmbient(SHOT_AMBIENT, SHOT_AMBIENT, SHOT_AMBIENT);
    R.SetLightPoint(0, c.eye, 1.0f, 1.0f, 1.0f, 1.0f, 100.0f * c.radius);
    R.EnableLight(0);
    R.NumberOfLights = 1;
}

CVector ShotProject(const C3DAPIBASE& R, const CVector& p) {
    // The inverse of the device's picking: view (u, v, 1) lies at screen
    // ((u P00 + 1) W / 2, (v P11 + 1) H / 2).
    const CVector v = vmulPoint(p, R.View);
    const float W = (float)R.WindowWidth, H = (float)R.WindowHeight;
    return vmake((v.x / v.z * R.GLProjection.m[0][0] + 1.0f) * 0.5f * W,
                 (v.y / v.z * R.GLProjection.m[1][1] + 1.0f) * 0.5f * H, v.z);
}

SoftShotResult SoftShot(CObject3D* o, const C3DAPIBASE& R, unsigned char* pixels) {
    SoftShotResult result;
    CSoftwareRenderer s;
    s.znear = R.Near;
    s.zfar = R.Far;
    s.zmin = 0.0f;
    s.zmax = R.Far;
    s.SetScreen(SHOT_SIZE, SHOT_SIZE);
    if (s.AddSurface() != 0) return result;
    s.SetRenderTarget(0);
    int clear[3];
    for (int k = 0; k < 3; k++) clear[k] = (int)std::lround(SHOT_CLEAR[k] * 255.0f);
    const unsigned background = 0xFF000000u + ((unsigned)clear[0] << 16) + ((unsigned)clear[1] << 8) + (unsigned)clear[2];
    s.Clear((int)background, R.Far);
    s.SetParams(1, 0);

    // Screen positions and lit colours per vertex.
    const int n = o->nVertices;
    CVector* screen = new CVector[(size_t)n];
    CVector* colour = new CVector[(size_t)n];
    for (int i = 0; i < n; i++) {
        const CVertex& v = o->Vertices[i];
        screen[i] = ShotProject(R, v.Calc);
        float lit[3] = {0, 0, 0};
        for (int l = 0; l < R.NumberOfLights && l < 8; l++) {
            if (!R.Lights[l].Enabled) continue;
            CVector d = vsub(R.Lights[l].Position, v.Calc);
            const float len = d.Norme();
            const float cosine = len > 0.0f ? vdot(d, v.NormCalc) / len : 0.0f;
            for (int k = 0; k < 3; k++) lit[k] += std::max(0.0f, R.Lights[l].Color[k] * cosine);
        }
        for (int k = 0; k < 3; k++) lit[k] = std::min(1.0f, std::max(lit[k], R.Ambient[k]));
        colour[i] = vmake(lit[0], lit[1], lit[2]);
    }
    result.triangles = o->nFaces;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const int a = face.v0, b = face.v1, c = face.v2;
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        if (!(screen[a].z > 0.0f && screen[b].z > 0.0f && screen[c].z > 0.0f)) continue;
        // Faces wound clockwise on the screen (y down) face the camera: the rasteriser culls the
        // others.
        const float turn = (screen[b].x - screen[a].x) * (screen[c].y - screen[a].y) -
                           (screen[b].y - screen[a].y) * (screen[c].x - screen[a].x);
        if (turn < 0.0f) continue;
        result.drawn++;
        s.PrimitiveRGBBlendDZ(screen[a], screen[b], screen[c], colour[a], colour[b], colour[c], 0);
    }
    delete[] screen;
    delete[] colour;
    for (int y = 0; y < SHOT_SIZE; y++)
        for (int x = 0; x < SHOT_SIZE; x++) {
            const unsigned v = s.GetValue(x, y);
            unsigned char* p = pixels + ((size_t)y * SHOT_SIZE + x) * 4;
            p[0] = (unsigned char)(v >> 16);
            p[1] = (unsigned char)(v >> 8);
            p[2] = (unsigned char)v;
            p[3] = 255;
            result.covered += v != background;
        }
    s.Free();
    return result;
}

namespace {

// Vertices or faces per job of the shot's passes.
constexpr int SHOT_CHUNK = 65536;

// One set of jobs on the raytracer's thread count: v(first, end, chunk) over the vertices and
// f(first, end) over the faces by chunks (the shot's passes over a mesh of a million faces took
// as long as its rays on several threads).
template <class V, class F>
void ShotStage(const CObject3D* o, const V& v, const F& f) {
    int threads = RAY_NBTH.load();
    if (threads <= 0) threads = getNumCores();
    RayJobs jobs(std::max(1, std::min(threads, RAY_MAX_THREADS)));
    for (int first = 0; first < o->nVertices; first += SHOT_CHUNK)
        jobs.Add([&v, first, o] { v(first, std::min(o->nVertices, first + SHOT_CHUNK), first / SHOT_CHUNK); });
    for (int first = 0; first < o->nFaces; first += SHOT_CHUNK)
        jobs.Add([&f, first, o] { f(first, std::min(o->nFaces, first + SHOT_CHUNK)); });
    jobs.Run();
}

// The box of the world positions of a chunk of vertices.
void ChunkBox(const CObject3D* o, int first, int end, CVector& lo, CVector& hi) {
    lo = hi = o->Vertices[first].Calc;
    for (int i = first + 1; i < end; i++) {
        const CVector& p = o->Vertices[i].Calc;
        lo = vmake(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vmake(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
}

// The centre of the chunks' boxes together.
CVector BoxCentre(const std::vector<CVector>& lo, const std::vector<CVector>& hi) {
    CVector l = lo[0], h = hi[0];
    for (size_t c = 1; c < lo.size(); c++) {
        l = vmake(std::fmin(l.x, lo[c].x), std::fmin(l.y, lo[c].y), std::fmin(l.z, lo[c].z));
        h = vmake(std::fmax(h.x, hi[c].x), std::fmax(h.y, hi[c].y), std::fmax(h.z, hi[c].z));
    }
    return vmake(0.5f * (l.x + h.x), 0.5f * (l.y + h.y), 0.5f * (l.z + h.z));
}

// ShotCameraOf's camera, the bounding radius about the centre gathered by chunks (a largest value
// whatever the order).
ShotCamera ShotCameraFrom(const CObject3D* o, const CVector& centre) {
    std::vector<float> far((size_t)((o->nVertices + SHOT_CHUNK - 1) / SHOT_CHUNK), 0.0f);
    ShotStage(o,
              [&](int first, int end, int chunk) {
                  float r = 0.0f;
                  for (int i = first; i < end; i++) r = std::fmax(r, vsub(o->Vertices[i].Calc, centre).Norme());
                  far[(size_t)chunk] = r;
              },
              [](int, int) {});
    float radius = 0.0f;
    for (float r : far) radius = std::fmax(radius, r);
    return ShotCameraAt(centre, radius, vmake(0, 0, -1));
}

}  // namespace

RayShot::RayShot(CObject3D* o) {
    // Placed once for good (the raytracer computes world data from position and rotation), about
    // the origin at unit bounding radius: camera rays end 100 units out, and the picture does not
    // change with the scale. The passes over the mesh run by chunks on the raytracer's threads.
    const int chunks = (o->nVertices + SHOT_CHUNK - 1) / SHOT_CHUNK;
    std::vector<CVector> lo((size_t)chunks), hi((size_t)chunks);
    CMatrix M, R;
    ShotMatrices(o, M, R);
    ShotStage(o,
              [&](int first, int end, int chunk) {
                  o->CalculateVertices(M, R, first, end);
                  ChunkBox(o, first, end, lo[(size_t)chunk], hi[(size_t)chunk]);
              },
              [&](int first, int end) { o->CalculateFaces(R, first, end); });
    const ShotCamera placed = ShotCameraFrom(o, chunks ? BoxCentre(lo, hi) : vmake(0, 0, 0));
    CMatrix I;
    I.Id();
    I.RotationDegre(0, 0, 0);
    I.Translation(0, 0, 0);
    ShotStage(o,
              [&](int first, int end, int chunk) {
                  for (int i = first; i < end; i++) {
                      o->Vertices[i].Stok = vscale(vsub(o->Vertices[i].Calc, placed.centre), 1.0f / placed.radius);
                      o->Vertices[i].Norm = o->Vertices[i].NormCalc;
                  }
                  o->CalculateVertices(I, I, first, end);
                  ChunkBox(o, first, end, lo[(size_t)chunk], hi[(size_t)chunk]);
              },
              [&](int first, int end) {
                  o->CalculateFaces(I, first, end);
                  for (int f = first; f < end; f++) o->Faces[f].nT = 0;
              });
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Mode &= ~0x300;
    camera = ShotCameraFrom(o, chunks ? BoxCentre(lo, hi) : vmake(0, 0, 0));
    ShotDevice(Render, camera);
    Render.SetLightPoint(0, camera.eye, 1.0f, 1.0f, 1.0f, 0.0f, 100.0f * camera.radius);

    Scene.Clean();
    std::memset(white, 255, sizeof white);
    InfoTexture& t = Scene.Textures[0];
    t.used = 1;
    t.pixels = white;
    t.width = t.height = 16;
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    if (Scene.WorldSmoothing) Scene.WorldSmoothing[0] = 1;
    Scene.Ambient.Init(SHOT_AMBIENT, SHOT_AMBIENT, SHOT_AMBIENT);
    Scene.DaylightOn = 0;
    // The partition's light choice (ZOR::Boxes) gives the object light 0 from the device's lights.
    Scene.NbLights = 1;
    Scene.RenderDevice = &Render;
    for (int k = 0; k < 6; k++) o->LightSlots[k] = k == 0 ? 0 : -1;
    Camera = camera.eye;
    Target = camera.centre;
    MVIEW = camera.view;
    RENDERX = RENDERY = TRI_screen_x = TRI_screen_y = SHOT_SIZE;
}

RayShot::~RayShot() {
    InfoTexture& t = Scene.Textures[0];
    t.used = 0;
    t.pixels = nullptr;
    t.width = t.height = 0;
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.NbLights = 0;
    Scene.RenderDevice = nullptr;
    Render.NumberOfLights = 0;
}
