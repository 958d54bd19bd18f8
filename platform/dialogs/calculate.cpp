// The calculation window of the scene's illumination: the shadow technique chosen, Proceed, the
// three bars and the result text. The computation posts its bars, result and end through
// atomics from whatever thread it runs on; the main thread shows them when it draws the window.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/illumination.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

// softrender/raytrace.h's (its header also declares a progress hook under the name of this
// layer's own function).
extern int processing_world_illumination;

int selectedrendering = 0;

namespace {

std::atomic<float> postedBar[3];
std::atomic<bool> postedClose{false};
std::atomic<bool> postedText{false};
std::mutex textMutex;
std::string postedResult;

const char* const TECHNIQUES[4] = {"shdedges", "shdmap", "fullshdmap", "softshdmap"};

class AppProgressCalculate : public DialogController {
public:
    DialogPicture bars[3];
    int percent[3] = {0, 0, 0};  // the bars' values x 100 as drawn

    AppProgressCalculate() : DialogController("calculate", "Calculate", 420, 240) {
        static const char* const captions[4] = {"Edge shadows", "Shadow map", "Full shadow map", "Soft shadow map"};
        static const char* const actions[4] = {"checkShdEdges", "checkShdMap", "checkFullShdMap", "checkSoftShdMap"};
        for (int i = 0; i < 4; i++)
            Check(TECHNIQUES[i], captions[i], actions[i], [this, i] { technique(i); }, 8 + 200 * (i % 2), 8 + 24 * (i / 2),
                  196, 20);
        Label("status", "", 8, 140, 404, 40);
        Button("Proceed", "doProceed", [this] { doProceed(); }, 240, 190, 80, 24);
        Button("Cancel", "doForget", [this] { doForget(); }, 328, 190, 80, 24);
        okAction = "doProceed";
        for (DialogPicture& b : bars) b.Fill(100, 6, 40);
        technique(0);
    }

    void technique(int i) {
        selectedrendering = i;
        for (int k = 0; k < 4; k++) Outlet(TECHNIQUES[k])->value = k == i;
    }
    void checkInit() {
        const int m = Scene.shadowMethod;
        technique(m >= 0 && m <= 3 ? m : 0);
        for (int b = 0; b < 3; b++) setBar(b, 0);
    }
    void setBar(int b, int value) {
        value = std::min(std::max(value, 0), 100);
        percent[b] = value;
        std::vector<unsigned char> px(100 * 6 * 4);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 100; x++) {
                unsigned char* p = &px[(size_t)(y * 100 + x) * 4];
                const bool on = x < value;
                p[0] = on ? 40 : 50, p[1] = on ? 190 : 50, p[2] = on ? 60 : 50, p[3] = 255;
            }
        bars[b].Set(std::move(px), 100, 6);
    }
    // What the computation posted, shown (main thread).
    void apply() {
        for (int b = 0; b < 3; b++) {
            const int v = (int)std::lround(postedBar[b].load() * 100.0f);
            if (v != percent[b]) setBar(b, v);
        }
        if (postedText.exchange(false)) {
            std::lock_guard<std::mutex> lock(textMutex);
            SetText("status", postedResult);
        }
        if (postedClose.exchange(false) && shown) End();
    }
    void doProceed() {
        Scene.UpdateVertexBufferInChangeOfShadowsMethod(selectedrendering);
        if (CalculateProceeded == 0 && processing_world_illumination <= 0) {
            CalculateProceeded = 1;
            IlluminationProceed();
        }
        CalculateProceeded = 1;
        apply();
    }
    void doForget() {
        // While it runs, Cancel only asks it to stop; the window closes when it is pressed again.
        if (processing_world_illumination > 0) {
            EXITTH.store(1);
            return;
        }
        IlluminationCancel();
        apply();
        if (shown) End();
    }
    void DrawOver(int x, int y) override {
        apply();
        for (int b = 0; b < 3; b++) bars[b].Draw(x + 8, y + 60 + 26 * b, 404, 20);
    }
    const DialogPicture* Picture() const override { return &bars[0]; }
};

AppProgressCalculate* calculateDialog() { return dynamic_cast<AppProgressCalculate*>(FindController("calculate")); }

}  // namespace

void CalculateApply() {
    if (AppProgressCalculate* c = calculateDialog()) c->apply();
}

int CalculateBarShown(int bar) {
    AppProgressCalculate* c = calculateDialog();
    return c && bar >= 1 && bar <= 3 ? c->percent[bar - 1] : 0;
}

void CalculateC() {
    oldpg1 = oldpg2 = oldpg3 = 0;
    CalculateProceeded = 0;
    CalculateRedraws = 0;
    for (auto& b : postedBar) b.store(0);
    postedClose.store(false);
    {
        std::lock_guard<std::mutex> lock(textMutex);
        postedResult.clear();
    }
    postedText.store(true);
    IlluminationOpen();
    MainFrame = 0;
    if (AppProgressCalculate* c = calculateDialog()) {
        c->checkInit();
        c->apply();
        c->Present();
    }
}

void RegisterCalculateDialog() { RegisterController(std::make_unique<AppProgressCalculate>()); }

void SetCalculatePointers() {
    CalculateDialogC = CalculateC;
    // Any thread: a bar moves only when it grows by more than 0.05 or passes 0.97.
    SetCalculateBarC = [](int bar, float value) {
        if (bar < 1 || bar > 3) return;
        std::atomic<float>& last = postedBar[bar - 1];
        if (!(value > 0.97f || value - last.load() > 0.05f)) return;
        last.store(value);
    };
    SetResultInfosC = [](const char* text) {
        {
            std::lock_guard<std::mutex> lock(textMutex);
            postedResult = text ? text : "";
        }
        postedText.store(true);
    };
    CloseCalculateC = [] { postedClose.store(true); };
}
