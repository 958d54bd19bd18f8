// The still scene of the command-line renders: one stored object seen from one side at 2.5
// bounding radii, 512 x 512, lit by a white point light at the camera over ambient 0.2, every face
// white. The device's projection and view (`Render`) are set from it without a GL context, so the
// processor renders and the device's own shot see the same picture.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CObject3D;
class C3DAPIBASE;

constexpr int SHOT_SIZE = 512;
constexpr float SHOT_AMBIENT = 0.2f;
// The clear colour of the device shot (red, green, blue in 0..1).
extern const float SHOT_CLEAR[3];

struct ShotCamera {
    CVector centre;  // of the object's world box
    float radius;    // bounding radius about the centre (1 when the object has no extent)
    CVector eye;
    CMatrix view;
    float focal, znear, zfar;
};

// World positions and normals from the object's placement: its physics body's, its stored
// matrices or its position and rotation (mode bits 0x100 and 0x200 choose); ShotMatrices gives
// the two matrices.
void ShotPlace(CObject3D* o);
void ShotMatrices(const CObject3D* o, CMatrix& M, CMatrix& R);
// The camera looking at the placed object from `side` (a unit axis); ShotCameraAt, the camera of a
// centre and bounding radius.
ShotCamera ShotCameraOf(const CObject3D* o, const CVector& side);
ShotCamera ShotCameraAt(const CVector& centre, float radius, const CVector& side);
// Loads the camera's view and the projection of a SHOT_SIZE square window into the device (no GL
// call is made); its ambient and light 0, white at the eye, as the shot lights the scene.
void ShotDevice(C3DAPIBASE& R, const ShotCamera& c);
// Screen position (pixels, y down) and view depth of a world point under the device's matrices.
CVector ShotProject(const C3DAPIBASE& R, const CVector& p);

// What the processor rasteriser drew.
struct SoftShotResult {
    int triangles = 0;  // faces given
    int drawn = 0;      // faces facing the camera, in front of it, handed to the rasteriser
    long covered = 0;   // pixels not of the clear colour
};

// Draws the placed object with vertex colours lit as the device's vertex-lit effect lights them
// (the sum of the lights' diffuse terms, at least the ambient, clamped to 1) under depth function
// 0 over the clear colour; `pixels` receives SHOT_SIZE x SHOT_SIZE RGBA bytes.
SoftShotResult SoftShot(CObject3D* o, const C3DAPIBASE& R, unsigned char* pixels);

// The shot's scene for the raytracer, for the lifetime of this object: the placed object baked
// into world positions as world object 0 of `Scene` (smooth, every face on a white texture in
// slot 0, light list: light 0), light 0 white at the camera without fall-off, ambient 0.2, no
// daylight; `Camera`, `Target`, `MVIEW` and the image and view sizes (SHOT_SIZE) set. The scene is
// cleaned first and left empty at the end; the object stays the caller's.
class RayShot {
public:
    explicit RayShot(CObject3D* o);
    ~RayShot();
    RayShot(const RayShot&) = delete;
    RayShot& operator=(const RayShot&) = delete;
    ShotCamera camera;

private:
    unsigned char white[16 * 16 * 4];
};
