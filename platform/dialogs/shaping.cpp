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

// A slider of whole units with its label "Value: %3.3f" (the units times scale).
struct ValueSlider {
    FloatSlider slider;
    float scale = 1;
    // The slider's value in whole units, as its label shows it.
    int Units() { return (int)slider.Get(); }
    // A macro's first value when it is a number (another word leaves the slider).
    void Take(const DialogAnswer& a)
    {
        if (a.values.empty()) return;
        const char* text = a.values[0].c_str();
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        if (end != text && *end == 0 && std::isfinite(v)) slider.Move(v);
    }
    void Show(DialogController* c)
    {
        char t[48];
        std::snprintf(t, sizeof t, "Value: %3.3f", (double)((float)Units() * scale));
        c->SetText("label", t);
    }
};

class AppFlatten : public DialogController {
public:
    ValueSlider value;

    AppFlatten() : DialogController("flatten", "Flatten", 320, 104)
    {
        Label("label", "", 10, 10, 300, 20);
        value.slider.control = Slider("slider", "change", [this] { value.Show(this); }, 10, 36, 300, 20);
        value.slider.Range(0, 1000, true);
        value.slider.Set(500);
        value.scale = 0.001f;
        value.Show(this);
        Button("OK", "doOk", [this] { doOk(); }, 140, 70, 80, 24);
        Button("Cancel", "doForget", [this] {
            FlattenDialog = 0;
            End();
        }, 230, 70, 80, 24);
    }

    // The offset is the whole units the label shows, which doFlatten records as its line: the
    // dialog and a replay of that line drape alike.
    void doOk()
    {
        FlattenDialog = 0;
        doFlatten(0.001f * (float)value.Units());
        End();
    }

    // Values: the slider (in its units, held to its range); then OK.
    void Answer(const DialogAnswer& a) override
    {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        value.Take(a);
        value.Show(this);
        Act("doOk");
    }
};

class AppReflect : public DialogController {
public:
    ValueSlider value;

    AppReflect() : DialogController("reflect", "Reflective Faces", 320, 104)
    {
        Label("label", "", 10, 10, 300, 20);
        value.slider.control = Slider("slider", "change", [this] { value.Show(this); }, 10, 36, 300, 20);
        value.slider.Range(0, 100, true);
        value.slider.Set(100);
        value.scale = 0.01f;
        value.Show(this);
        bind("set", [this] { set(); });
        Button("OK", "doOk", [this] { doOk(); }, 140, 70, 80, 24);
        Button("Cancel", "doForget", [this] {
            endappreflect = 1;
            End();
        }, 230, 70, 80, 24);
    }

    // The mirror's slot from the current world object, its opacity on the slider.
    void set()
    {
        ReflectSet();
        const int s = setprops_texture_nt;
        value.slider.Set(s >= 0 && s < SCENE_TEXTURES ? (float)Scene.Textures[s].opacity : 100.0f);
        value.Show(this);
    }

    void doOk()
    {
        doPropertyTexture(false, setprops_texture_nt, value.Units());
        endappreflect = 1;
        End();
    }

    // Values: the slider (percent, held to its range); then OK.
    void Answer(const DialogAnswer& a) override
    {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        value.Take(a);
        value.Show(this);
        Act("doOk");
    }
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
