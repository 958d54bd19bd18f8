// The shaping dialogs of the mesh and texture commands: the flatten dialog (its slider the offset
// in thousandths, doFlatten on OK) and the reflection dialog (its slider the mirror's opacity
// percent, doPropertyTexture on OK; the command that opened it waits for endappreflect).
#include "platform/dialogs/dialogs.h"

#include "editor/dialogbridges.h"
#include "editor/mirrorfaces.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

unsigned char FlattenDialog = 0;

namespace {

// A dialog of one slider of whole units from 0 to `high`, its label "Value: %3.3f" (the units
// times scale), OK and Cancel.
class SliderDialog : public DialogController {
public:
    FloatSlider slider;
    const float scale;

    SliderDialog(const char* outlet, const char* title, float high, float start, float unit)
        : DialogController(outlet, title, 320, 104), scale(unit)
    {
        Label("label", "", 10, 10, 300, 20);
        slider.control = Slider("slider", "change", [this] { show(); }, 10, 36, 300, 20);
        slider.Range(0, high, true);
        slider.Set(start);
        show();
        Button("OK", "doOk", [this] {
            ok(Units());
            End();
        }, 140, 70, 80, 24);
        Button("Cancel", "doForget", [this] {
            cancelled();
            End();
        }, 230, 70, 80, 24);
    }

    // The slider's value in whole units, as its label shows it.
    int Units() { return (int)slider.Get(); }
    void show()
    {
        char t[48];
        std::snprintf(t, sizeof t, "Value: %3.3f", (double)((float)Units() * scale));
        SetText("label", t);
    }

    // Values: the slider, in its units, held to its range (a word that is no number leaves it);
    // then OK.
    void Answer(const DialogAnswer& a) override
    {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        const char* text = a.values.empty() ? "" : a.values[0].c_str();
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        if (end != text && *end == 0 && std::isfinite(v)) slider.Move(v);
        show();
        Act("doOk");
    }

protected:
    virtual void ok(int units) = 0;
    virtual void cancelled() = 0;
};

class AppFlatten : public SliderDialog {
public:
    AppFlatten() : SliderDialog("flatten", "Flatten", 1000, 500, 0.001f) {}

protected:
    // The offset is the whole units the label shows, which doFlatten records as its line: the
    // dialog and a replay of that line drape alike.
    void ok(int units) override
    {
        FlattenDialog = 0;
        doFlatten(0.001f * (float)units);
    }
    void cancelled() override { FlattenDialog = 0; }
};

class AppReflect : public SliderDialog {
public:
    AppReflect() : SliderDialog("reflect", "Reflective Faces", 100, 100, 0.01f)
    {
        bind("set", [this] { set(); });
    }

    // The mirror's slot from the current world object, its opacity on the slider.
    void set()
    {
        ReflectSet();
        const int s = setprops_texture_nt;
        slider.Set(s >= 0 && s < SCENE_TEXTURES ? (float)Scene.Textures[s].opacity : 100.0f);
        show();
    }

protected:
    void ok(int units) override
    {
        doPropertyTexture(false, setprops_texture_nt, units);
        endappreflect = 1;
    }
    void cancelled() override { endappreflect = 1; }
};

}  // namespace

void RegisterShapingDialogs()
{
    RegisterController(std::make_unique<AppFlatten>());
    RegisterController(std::make_unique<AppReflect>());
}

// Both open as the one-window dialogs do (OpenOneWindowDialog: the controller of the outlet, sent
// its message first), with their own flags.
const OneWindowDialog FLATTEN_ROW = {"FlattenC", "flatten", nullptr, &FlattenC, nullptr, [] { FlattenDialog = 1; },
                                     [] { FlattenDialog = 0; }};
const OneWindowDialog REFLECT_ROW = {"ReflectC", "reflect", "set", &ReflectC, nullptr, nullptr,
                                     [] { endappreflect = 1; }};

void SetShapingDialogPointers()
{
    FlattenC = [] { OpenOneWindowDialog(FLATTEN_ROW, 0); };
    ReflectC = [] { OpenOneWindowDialog(REFLECT_ROW, 0); };
}
