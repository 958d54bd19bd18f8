/*
 * Runs the scene's lighting calculation on the calling thread: shadow trees, lightmaps, lit vertex
 * buffers, then the added objects' buffers, the first three phases each moving a progress bar.
 * Moving a bar also handles pending events, so a cancel can come in mid-run; it only raises
 * EXITTH, which is checked between phases and handed to the baking calls.
 * processing_world_illumination holds the state: 0 idle, 1 running, -1 ended, whether completed or
 * aborted.
 */
#include "editor/illumination.h"

#include "collision/bsplight.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "mesh/object3d.h"
#include "mesh/triangularisation.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/lightmapworkers.h"
#include "scene/texturefill.h"
#include "scene/vertexbufferworkers.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cstdio>

int THREADSCALC = 1;
int ILLUMINATION_WORKERS = 0;
// Both the stop request and the end mark: a run clears it, a cancel sets it to 1, and the run sets
// it to 1 itself on ending. IlluminationResult, not this flag, tells completion from abort.
std::atomic<int> EXITTH{0};
int calculated_now = 0;
float SPENT_TIME = 0.0f;
std::string str_error_bspapply;
void (*fonction_progress_bspapply_init)() = nullptr;
void (*fonction_progress_bspapply_step)(float) = nullptr;
std::string IlluminationResult;
std::vector<int> IlluminationFailed;
void (*IlluminationEvents)() = Poll;

namespace {

bool proceeded = false;
float lastBar[4] = {0, 0, 0, 0};
// The bar the scene's progress calls move while a phase runs.
int phaseBar = 0;

// Stands in for SetValueProgressBar during a run; with phaseBar 0 the scene's progress calls are
// dropped.
void phaseProgress(float value) {
    if (phaseBar > 0) IlluminationBar(phaseBar, value);
}

void result(const std::string& text) {
    IlluminationResult = text;
    SetResultInfosC(text.c_str());
}

bool eligible(const ZOR& z, int n) {
    const CObject3D* o = z.WorldObjects[n];
    return o && !z.WorldTrees[n];
}

}  // namespace

void IlluminationBar(int bar, float value) {
    if (bar < 1 || bar > 3) return;
    const bool pump = value > 0.97f || value - lastBar[bar] > 0.05f;
    if (!pump) return;
    lastBar[bar] = value;
    SetCalculateBarC(bar, value);
    if (IlluminationEvents) IlluminationEvents();
}

void ThreadDialog(void*) {
    ZOR& z = Scene;
    const int processors = getNumCores();
    // A positive ILLUMINATION_WORKERS overrides both worker counts, capped at TH_MAX_THREADS.
    const int workers = ILLUMINATION_WORKERS > 0 ? std::min(ILLUMINATION_WORKERS, TH_MAX_THREADS)
                                                 : VertexBufferWorkerCount(processors);
    const int lightmapWorkers = ILLUMINATION_WORKERS > 0 ? workers : LightmapWorkerCount(processors, true);
    EXITTH.store(0);
    SPENT_TIME = 0;
    const double start = getRealTime();
    calculated_now = 1;
    str_error_bspapply.clear();
    IlluminationFailed.clear();
    // Left at 1 from an earlier run, a bar would stay still until its value passed 0.97.
    for (float& b : lastBar) b = 0;
    // The progress hook is global, so both the abort path and the normal end must put it back.
    void (*keptProgress)(float) = SetValueProgressBar;
    SetValueProgressBar = phaseProgress;
    phaseBar = 0;
    auto abort = [&] {
        phaseBar = 0;
        SetValueProgressBar = keptProgress;
        result("Aborted.");
        EXITTH.store(1);
        processing_world_illumination = -1;
    };

    // 2-4: the previous results discarded, flat bump maps where a texture has none, the objects
    // placed, linked and partitioned.
    z.ShadowMapsVegetalsKill();
    z.LightMapsKill();
    Render.ReleaseLightmaps();
    z.InitLightmaps();
    z.ResetWorldObjectsAndTexturesSuperRendu();
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (z.Textures[s].used && z.Bumps[s].used != 1) BumpMapZero(s);
    const int W = z.NbWorldObjects;
    for (int n = 0; n < W; n++)
        if (z.WorldObjects[n]) z.WorldObjects[n]->Calculate();
    z.CalcLinks();
    z.Boxes(-1);
    TRIANGULARISATION_ERROR = false;

    if (W > 0) {
        // 6.1-6.2: the shadow trees.
        count_number_of_triangularisation.store(0);
        bool exterior = false;
        for (int n = 0; n < W; n++)
            exterior = exterior || (eligible(z, n) && z.WorldObjects[n]->nKeys == 0 && z.WorldObjects[n]->Status == 2);
        // The daylight tree is built only if some object outside WorldTrees has no keys and Status
        // 2.
        if (exterior) z.CalculeBSPDayLight(z.VideoMode);
        IlluminationBar(1, 0);
        const int L = std::min(z.DeviceLightCount(), SCENE_LIGHT_BSPS);
        for (int i = 0; i < L && !EXITTH.load(); i++) {
            z.CalculeBSPLight(i, 1.0f, 1.0f);
            // Dividing by L + 1 keeps the last step for the end of the phase: three lights give
            // 0.25, 0.5 and 0.75.
            IlluminationBar(1, (float)(i + 1) / ((float)L + 1.0f));
        }
        IlluminationBar(1, 1);
        if (EXITTH.load()) return abort();
        // 6.3-6.4: the lightmaps, on the scene's lightmap workers.
        IlluminationBar(2, 0);
        phaseBar = 2;
        z.BakeLightmaps(THREADSCALC ? lightmapWorkers : 0, &EXITTH);
        phaseBar = 0;
        IlluminationBar(2, 1);
        if (EXITTH.load()) return abort();
        // 6.5-6.6: the lit copies on the vertex-buffer workers, the buffers here.
        IlluminationBar(3, 0);
        // Cleared again, so the final message reflects only errors raised from this phase on.
        TRIANGULARISATION_ERROR = false;
        phaseBar = 3;
        z.CalculateWorldBuffers(THREADSCALC ? workers : 0, &EXITTH, &IlluminationFailed);
        phaseBar = 0;
        if (EXITTH.load()) return abort();
        // A cancel taken in by this last bar step is first noticed after the added objects'
        // buffers are built.
        IlluminationBar(3, 1);
        // Failed objects 4 and 9 give "(4),(9)".
        for (int n : IlluminationFailed)
            str_error_bspapply += (str_error_bspapply.empty() ? "(" : ",(") + std::to_string(n) + ")";
    }

    // 7: the added objects' buffers, every texture number they use held by the render device.
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            const int t = face.nT;
            // The face itself is changed to texture 0, and this must precede the buffer creation
            // below.
            if (t < 0 || t >= SCENE_TEXTURES || !z.Textures[t].used || !Render.IsActiveTexture(t)) face.nT = 0;
        }
    }
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.CreateVertexBufferAdded(i);
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) FSM_Execute(&z, i, 0);

    // 8-9.
    SCENE_CALCULATED = 1;
    z.CompleteBumpMap();
    z.ShadowMapsVegetalsInit();
    z.LightMapsInit();
    if (EXITTH.load()) return abort();
    z.Boxes(-1);
    SPENT_TIME = (float)(getRealTime() - start);
    // The failure list is cut at 1000 characters so that the whole message fits.
    char text[1536];
    if (TRIANGULARISATION_ERROR.load())
        std::snprintf(text, sizeof text,
                      "Bugs in trangularisation...\r\nTime spent: %3.3fs\r\n[%.1000s]\r\n- Convert some World object to "
                      "Added.\r\n- Try to do corrections on geometry with OEF or DEF.",
                      SPENT_TIME, str_error_bspapply.c_str());
    else
        std::snprintf(text, sizeof text, "Correct processing !\r\nTime spent: %3.3fs", SPENT_TIME);
    SetValueProgressBar = keptProgress;
    result(text);
    // The scene is processed: the frame's buffer update keeps the lit buffers just built (a
    // selection change would otherwise rebuild them as editing buffers, without their lights).
    z.SuperRenderMode = 1;
    EXITTH.store(1);
    processing_world_illumination = -1;
}

void InitThreadProcessing() {
    fonction_progress_bspapply_init = nullptr;
    fonction_progress_bspapply_step = nullptr;
    // Set before the run, so that events handled during it find it positive: a second proceed is
    // refused and a cancel only raises the flag.
    processing_world_illumination = 1;
    TRIANGULARISATION_ERROR = false;
    EXITTH.store(0);
    ThreadDialog(nullptr);
    // Reached after an abort too.
    Scene.RenderMode = 1;
    if (SendMessage) SendMessage(1, 12, 40115, 3);
}

void IlluminationOpen() {
    proceeded = false;
    processing_world_illumination = 0;
}

// One run per opening: after a run the state is -1, and proceeded still refuses until
// IlluminationOpen clears it.
void IlluminationProceed() {
    if (processing_world_illumination > 0 || proceeded) return;
    proceeded = true;
    InitThreadProcessing();
}

// During a run this only asks for the stop and leaves the dialog open; otherwise it resets the
// state and closes it.
void IlluminationCancel() {
    if (processing_world_illumination > 0) {
        EXITTH.store(1);
        return;
    }
    EXITTH.store(0);
    processing_world_illumination = 0;
    CloseCalculateC();
}
