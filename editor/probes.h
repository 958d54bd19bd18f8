// Probe captures: the scene drawn round a point into the capture surface (secondary surface
// 50043) and made into textures: a six-face probe turned into an environment map, and a one-view
// reflection texture. Every capture saves and restores exactly the drawing surface (render state
// 74), the view matrix, the focal length, the screen scale (`retina`) and Camera, Target and
// ROLL, whatever the scene's draw or a script hook does; it draws through the hook when one is
// given, else through RenderScene (editor/renderscene.h), with `tagprobe` set meanwhile.
// Main thread.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class Fonction;
struct IMAGE_DATAS;

// The capture surface.
constexpr int PROBE_SURFACE = 50043;

// What every capture (probes, reflections, realtime probes, object shots) saves at its start and
// puts back at its end, also when a draw or a hook throws: the view, the drawing surface, the
// focal length, the screen scale (set to 1 meanwhile), Camera, Target and ROLL. A probe's
// capture also holds tagprobe at 1 meanwhile.
class CaptureState {
public:
    explicit CaptureState(bool probe);
    ~CaptureState() { restore(); }
    CaptureState(const CaptureState&) = delete;
    CaptureState& operator=(const CaptureState&) = delete;
    // The screen scale and tagprobe alone (a probe's, as soon as its last face is read back).
    void endDrawing();
    void restore();

    CMatrix view;
    int surface;
    float focal, roll, scale;
    CVector camera, target;
    bool probe, done = false;
};

// Draws into surface from now on (render states 9 and 8 = 37), depth test on, blending off.
void SelectCaptureSurface(int surface);
// One view into surface (w x h): selected, cleared, the focal length given, the camera at pos
// along dir (roll 0, MVIEW loaded), drawn by the hook or by RenderScene(true).
void CaptureView(int surface, CVector pos, CVector dir, Fonction* hook, int w, int h, float focal);

// Face f of the probe (0 +z, 1 -z, 2 +x, 3 -x, 4 +y, 5 -y): *view the view from pos along its
// direction (roll 0), its tile in the cross and mirror flags, *camera = pos, *target = pos +
// direction. Faces outside 0 to 5 are taken as 0.
void ProbeParams(CVector pos, CMatrix* view, int face, int* column, int* row, int* mirrorX, int* mirrorY, CVector* camera,
                 CVector* target);
// Copies one n x n RGBA capture (n = size_probic) into tile (column, row) of the cross `probic`
// (scriptlib/probecross.h), mirrored as asked, alpha 255; frees pixels.
void setDataToProbe(unsigned char* pixels, int column, int row, int mirrorX, int mirrorY);
// A new size x size image: pixels turned by 180 degrees, alpha 255; frees pixels.
char* flippy(char* pixels, int size);

// The probe texture at pos: slot < 0 a new 2,048 x 2,048 texture in the first free slot of Scene
// (with dump, the map and the cross also written as probe_polaris.png and probe_crux.png in the
// user data folder), slot >= 0 the map written over that slot of ActualTextureScene at its width
// (its rows clipped to its height), marked for upload. Returns the slot, or -1 when no slot is
// free (nothing captured). A capture surface that is not square gives tiles of its smaller side.
// With cross, a copy of the cross (3n x 4n RGBA, the caller frees its pixels) is left there.
int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook, int dump, IMAGE_DATAS* cross);
int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook, int dump);
int CreateNewTextureProbe(int slot, CVector pos, Fonction* hook);
// The reflection texture: one view from pos along dir, the capture surface's size; slot < 0 a new
// texture of Scene (with dump written as probe_relfection.png), slot >= 0 resampled over that slot
// of ActualTextureScene and marked for upload. Returns the slot, or -1 when no slot is free.
int CreateNewTextureReflection(int slot, CVector pos, CVector dir, Fonction* hook, int dump);
