// The light dialogs: a static light of the scene (its colour, attenuation, range, falloff, level of
// detail and shadow casting, written back on OK and recorded as a macro line) and a dynamic light
// of an added object (OK composes the attribute line that describes it for its caller).
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "platform/shell/events.h"
#include "editor/dialogbridges.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Both dialogs copy a light into sliders and check boxes and commit it only on OK. The static one
// writes straight into Render.Lights and the scene's per-light arrays; selectedlightcasting and
// lodlight hold its pending box choices until then. The dynamic one never writes to the object: it
// edits TMPL, turns it into text with DynLightLine and leaves that in
// str_return_from_light_parameter. Its caller watches ending_from_light_parameter to learn when
// the dialog is over. Scripted answers move the same controls and press the same buttons as a user
// would.
int selectedlightcasting = 1, lodlight = 0;
// The dynamic dialog's working copy, filled by set(); Cancel can simply abandon it.
CObjectLight TMPL;
// Emptied when a dynamic light dialog is requested and written only by its OK, so a caller that
// finds it empty at the end knows there is no new line.
char str_return_from_light_parameter[1024] = "";
// 0 while the dynamic dialog is open, 1 at any other time, including when it could not be opened.
unsigned char ending_from_light_parameter = 1;

// A spot map with Self 1, Anchor 2, Quality 0, colour 1, 0.5, 0, range 10, attenuation 0.1,
// texture 3, scale 1 and penumbra 2 gives "INIT : SPOTMAP CENTER 1.00 0.50 0.00 RANGE 10.00 ATT
// 0.100 NT 3 RAD 1.000 HIGHD PENUMBRA2".
std::string DynLightLine(const CObjectLight& light) {
    // The words carry their own trailing space, so an optional part left empty adds no gap to the
    // line.
    static const char* const kinds[2][3] = {{"LIGHT ", "SPOTLIGHT ", "SPOTMAP "},
                                            {"SELFLIGHT ", "SELFSPOTLIGHT ", "SELFSPOTMAP "}};
    static const char* const anchors[4] = {"", "TOP ", "CENTER ", "BOTTOM "};
    static const char* const qualities[3] = {"HIGHD ", "MEDIUMD ", "LOWD "};
    // The sign of Kind is ignored: -1 and 1 both write a spot.
    const int kind = std::abs(light.Kind);
    const int k = kind == 666 ? 2 : kind == 1 ? 1 : 0;
    // An anchor outside 0 to 3 is written as none, which also keeps the table index in range.
    const int anchor = light.Anchor >= 0 && light.Anchor <= 3 ? light.Anchor : 0;
    // Only the low three bits count. Values 3 to 7 have no word and become MEDIUMD: 5 gives 1,
    // while 8 gives 0 and so HIGHD.
    const int quality = (light.Quality & 7) <= 2 ? (light.Quality & 7) : 1;
    char texture[32] = "", radius[48] = "";
    // Only a spot map carries a texture number and a radius; for the other kinds both strings stay
    // empty.
    if (k == 2) {
        std::snprintf(texture, sizeof texture, "NT %d ", light.Texture);
        std::snprintf(radius, sizeof radius, "RAD %3.3f ", light.Scale);
    }
    char line[1024];
    // Self works in reverse: zero picks the SELF row of the table, for a light that affects only
    // its own object.
    std::snprintf(line, sizeof line, "INIT : %s%s%2.2f %2.2f %2.2f RANGE %2.2f ATT %2.3f %s%s%sPENUMBRA%d",
                  kinds[light.Self == 0][k], anchors[anchor], light.Color.r, light.Color.g, light.Color.b,
                  light.Range, light.Attenuation, texture, radius, qualities[quality], light.PenumbraIndex);
    return line;
}

namespace {

// Exclusive buttons drawn as check boxes: the one of index `on` checked, the others not (-1 none).
void showChoice(DialogController* c, const char* const* names, int n, int on) {
    for (int i = 0; i < n; i++)
        if (DialogItem* b = c->Outlet(names[i])) b->value = i == on;
}

// The position in this array is the stored level, 0 to 2. Both dialogs use these names, each
// looking them up among its own items.
const char* const LOD_BUTTONS[3] = {"high", "medium", "low"};

// The static light dialog: light NL of the render device with the scene's falloff
// (SoftPenumbra) and level of detail (LightShadowOptions) for it.
class AppLight : public DialogController {
public:
    FloatSlider sliderR, sliderG, sliderB, sliderAtt, sliderRange, sliderFOff;
    // -1 until set() has run, which makes doOk skip the write.
    int NL = -1;

    AppLight() : DialogController("applight", "Light", 360, 330) {
        struct Row {
            const char* label;
            const char* name;
            FloatSlider* slider;
        } rows[6] = {{"Red", "sliderR", &sliderR},          {"Green", "sliderG", &sliderG},
                     {"Blue", "sliderB", &sliderB},         {"Attenuation", "sliderAtt", &sliderAtt},
                     {"Range", "sliderRange", &sliderRange}, {"Falloff", "sliderFOff", &sliderFOff}};
        // Rows are 26 apart, so the sixth ends at 8 + 130 + 20 = 158, just above the summary at
        // 166.
        for (int i = 0; i < 6; i++) {
            Label(nullptr, rows[i].label, 8, 8 + 26 * i, 90, 20);
            const bool follows = i >= 3;  // attenuation, range and falloff update the summary
            rows[i].slider->control =
                Slider(rows[i].name, follows ? "change" : nullptr, [this] { change(); }, 100, 8 + 26 * i, 240, 20);
        }
        sliderR.Range(0, 1), sliderG.Range(0, 1), sliderB.Range(0, 1);
        sliderAtt.Range(0.02f, 0.8f), sliderRange.Range(0, 50), sliderFOff.Range(0, 1);
        Label("nfo", "", 8, 166, 340, 40);
        Check("donot", "Does not cast shadows", "checkDoNotCast", [this] {
            // The box says the opposite of the flag: it is checked when selectedlightcasting is 0.
            selectedlightcasting = selectedlightcasting ? 0 : 1;
            Outlet("donot")->value = selectedlightcasting == 0;
        }, 8, 212, 200, 20);
        static const char* const captions[3] = {"High", "Medium", "Low"};
        static const char* const actions[3] = {"checkHigh", "checkMedium", "checkLow"};
        for (int i = 0; i < 3; i++)
            Check(LOD_BUTTONS[i], captions[i], actions[i], [this, i] {
                // i is captured by value, since the handler runs long after the loop has ended.
                lodlight = i;
                showChoice(this, LOD_BUTTONS, 3, i);
            }, 8 + 100 * i, 240, 96, 20);
        Button("OK", "doOk", [this] { doOk(); }, 180, 284, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 268, 284, 80, 24);
        selectedlightcasting = 1;
        Outlet("donot")->value = 0;
        showChoice(this, LOD_BUTTONS, 3, -1);
    }

    // n indexes the device's lights unchecked; lightParam tests the range before calling.
    void set(int n) {
        NL = n;
        const CLightAPI& L = Render.Lights[n];
        sliderR.Set(L.Color[0]), sliderG.Set(L.Color[1]), sliderB.Set(L.Color[2]);
        sliderAtt.Set(L.Attenuation), sliderRange.Set(L.Range);
        // Without a falloff array the slider starts at 0.042, and doOk then has nowhere to store
        // it.
        sliderFOff.Set(Scene.SoftPenumbra ? Scene.SoftPenumbra[n] : 0.042f);
        char t[160];
        std::snprintf(t, sizeof t, "Light n°%d\n Att:%3.3f Range:%3.3f FOff:%3.3f", n, L.Attenuation, L.Range,
                      sliderFOff.value);
        SetText("nfo", t);
        selectedlightcasting = L.Shadow;
        Outlet("donot")->value = L.Shadow != 1;
        lodlight = Scene.LightShadowOptions ? Scene.LightShadowOptions[n] : 0;
        // A level outside 0 to 2 checks no button but stays in lodlight, so OK writes it back
        // unless a button was pressed.
        showChoice(this, LOD_BUTTONS, 3, lodlight >= 0 && lodlight <= 2 ? lodlight : -1);
    }

    // Refreshes the summary text only; the light itself is untouched until OK.
    void change() {
        char t[160];
        std::snprintf(t, sizeof t, "Light n°%d\nAtt:%3.3f Range:%3.3f FOff:%3.3f", NL, sliderAtt.Get(), sliderRange.Get(),
                      sliderFOff.Get());
        SetText("nfo", t);
    }

    void doOk() {
        if (NL >= 0 && NL < NUMBER_OF_LIGHTS) {
            CLightAPI& L = Render.Lights[NL];
            const float r = sliderR.Get(), g = sliderG.Get(), b = sliderB.Get();
            L.Color[0] = r, L.Color[1] = g, L.Color[2] = b;
            // The colour is kept in three places, Color, Diffuse and BaseDiffuse, which must be
            // set together to agree.
            L.Diffuse.Init(r, g, b, 1.0f);
            L.BaseDiffuse.Init(r, g, b, 1.0f);
            L.Attenuation = sliderAtt.Get();
            L.Range = sliderRange.Get();
            L.Shadow = selectedlightcasting;
            // The scene's arrays have their own limit and may be absent. A light past that limit
            // still gets its colour, attenuation, range and shadow.
            if (NL < SCENE_LIGHT_OPTIONS) {
                if (Scene.SoftPenumbra) Scene.SoftPenumbra[NL] = sliderFOff.Get();
                if (Scene.LightShadowOptions) Scene.LightShadowOptions[NL] = lodlight;
            }
            char line[320];
            // The recorded line holds position, colour, attenuation and range, read after the
            // update; falloff, shadow and level of detail are not part of it.
            std::snprintf(line, sizeof line, "ADDLIGHT %d POSITION %3.3f %3.3f %3.3f COLOR %3.3f %3.3f %3.3f AR %3.3f %3.3f",
                          NL, L.Position.x, L.Position.y, L.Position.z, r, g, b, L.Attenuation, L.Range);
            ADDSCRIPT(line);
        }
        End();
    }

    // Values: red green blue attenuation range falloff, then the "does not cast" box (on, off) and
    // the level of detail (0 to 2); then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        FloatSlider* s[6] = {&sliderR, &sliderG, &sliderB, &sliderAtt, &sliderRange, &sliderFOff};
        // Sliders without a value stay where they are. Text that is no number is read by strtof as
        // 0.
        for (size_t k = 0; k < 6 && k < a.values.size(); k++) s[k]->Move(std::strtof(a.values[k].c_str(), nullptr));
        int donot = selectedlightcasting == 0, lod = lodlight;
        a.Int(6, &donot);
        // The action is a toggle, so it is pressed only when the wanted state differs: with
        // shadows on, an answer of 1 presses it and 0 does not.
        if ((donot != 0) != (selectedlightcasting == 0)) Act("checkDoNotCast");
        a.Int(7, &lod);
        static const char* const actions[3] = {"checkHigh", "checkMedium", "checkLow"};
        // The size test avoids pressing a level button when the answer names none.
        if (a.values.size() > 7 && lod >= 0 && lod <= 2) Act(actions[lod]);
        Act("doOk");
    }
};

// Button i stands for Anchor i + 1, because 0 means no anchor; showChoice therefore gets Anchor -
// 1, and -1 clears all three.
const char* const ANCHOR_BUTTONS[3] = {"top", "center", "bottom"};

// The dynamic light dialog: edits TMPL, a copy of an added object's light; OK leaves the line in
// str_return_from_light_parameter, OK and Cancel raise ending_from_light_parameter.
class AppDynLight : public DialogController {
public:
    FloatSlider sliderR, sliderG, sliderB, sliderAtt, sliderRange, sliderFOff, sliderRAD;

    AppDynLight() : DialogController("appdynlight", "Dynamic light", 380, 380) {
        struct Row {
            const char* label;
            const char* name;
            FloatSlider* slider;
        } rows[7] = {{"Red", "sliderR", &sliderR},          {"Green", "sliderG", &sliderG},
                     {"Blue", "sliderB", &sliderB},         {"Attenuation", "sliderAtt", &sliderAtt},
                     {"Range", "sliderRange", &sliderRange}, {"Penumbra", "sliderFOff", &sliderFOff},
                     {"Radius", "sliderRAD", &sliderRAD}};
        // Seven rows end at 8 + 156 + 20 = 184, above the texture field at 190.
        for (int i = 0; i < 7; i++) {
            Label(nullptr, rows[i].label, 8, 8 + 26 * i, 90, 20);
            rows[i].slider->control =
                Slider(rows[i].name, i >= 3 ? "change" : nullptr, [this] { change(); }, 100, 8 + 26 * i, 260, 20);
        }
        sliderR.Range(0, 1), sliderG.Range(0, 1), sliderB.Range(0, 1), sliderAtt.Range(0.02f, 0.42f);
        sliderRange.Range(0, 50), sliderFOff.Range(0, 5, true), sliderRAD.Range(0.1f, 4);
        Label(nullptr, "Texture", 8, 192, 90, 20);
        Field("nt", "0", 100, 190, 60, 22);
        static const char* const anchorCaptions[3] = {"Top", "Center", "Bottom"};
        static const char* const anchorActions[3] = {"checkTop", "checkCenter", "checkBottom"};
        for (int i = 0; i < 3; i++)
            Check(ANCHOR_BUTTONS[i], anchorCaptions[i], anchorActions[i], [this, i] {
                // Pressing the checked anchor again removes it: with Anchor 2, "center" gives 0
                // and "top" gives 1.
                TMPL.Anchor = (int16_t)(TMPL.Anchor == i + 1 ? 0 : i + 1);
                showChoice(this, ANCHOR_BUTTONS, 3, TMPL.Anchor - 1);
            }, 8 + 100 * i, 220, 96, 20);
        static const char* const lodCaptions[3] = {"High", "Medium", "Low"};
        static const char* const lodActions[3] = {"checkHigh", "checkMedium", "checkLow"};
        for (int i = 0; i < 3; i++)
            Check(LOD_BUTTONS[i], lodCaptions[i], lodActions[i], [this, i] {
                // The whole byte is replaced, including the bits above the three that the dialog
                // shows.
                TMPL.Quality = (unsigned char)i;
                showChoice(this, LOD_BUTTONS, 3, i);
            }, 8 + 100 * i, 246, 96, 20);
        Check("selfonly", "Lights only its object", "checkSelf", [this] {
            // Checked means Self is 0, the value DynLightLine writes with the SELF words.
            TMPL.Self = TMPL.Self ? 0 : 1;
            Outlet("selfonly")->value = TMPL.Self == 0;
        }, 8, 272, 200, 20);
        Check("spot", "Spot", "checkSpot", [this] {
            // Spot and spot map share Kind, so choosing one drops the other, and pressing the
            // checked one returns to 0, a plain light.
            TMPL.Kind = TMPL.Kind == 1 ? 0 : 1;
            showKind();
        }, 8, 298, 96, 20);
        Check("spotmap", "Spot map", "checkSpotMap", [this] {
            TMPL.Kind = TMPL.Kind == 666 ? 0 : 666;
            showKind();
        }, 108, 298, 96, 20);
        Button("OK", "doOk", [this] { doOk(); }, 200, 334, 80, 24);
        Button("Cancel", "doForget", [this] {
            Close();
            // The result string is still empty from set(), which is how the caller tells Cancel
            // from OK.
            ending_from_light_parameter = 1;
        }, 288, 334, 80, 24);
        for (const char* n : {"selfonly", "spot", "spotmap"}) Outlet(n)->value = 0;
        showChoice(this, ANCHOR_BUTTONS, 3, -1);
        showChoice(this, LOD_BUTTONS, 3, -1);
    }

    void showKind() {
        Outlet("spot")->value = TMPL.Kind == 1;
        Outlet("spotmap")->value = TMPL.Kind == 666;
    }

    void set(const CObjectLight& light) {
        TMPL = light;
        // The boxes compare Kind with 1 and 666, so a negative kind would show neither checked.
        // The object's own light keeps its sign.
        TMPL.Kind = std::abs(TMPL.Kind);
        sliderR.Set(TMPL.Color.r), sliderG.Set(TMPL.Color.g), sliderB.Set(TMPL.Color.b);
        sliderAtt.Set(TMPL.Attenuation), sliderRange.Set(TMPL.Range);
        sliderFOff.Set((float)TMPL.PenumbraIndex), sliderRAD.Set(TMPL.Scale);
        showKind();
        Outlet("selfonly")->value = TMPL.Self == 0;
        showChoice(this, ANCHOR_BUTTONS, 3, TMPL.Anchor - 1);
        // Levels 3 to 7 check no button, although DynLightLine writes them as MEDIUMD.
        showChoice(this, LOD_BUTTONS, 3, (TMPL.Quality & 7) <= 2 ? (TMPL.Quality & 7) : -1);
        SetText("nt", std::to_string(TMPL.Texture));
        str_return_from_light_parameter[0] = 0;
        // Lowered only now, when TMPL and the controls are filled; from here the caller waits.
        ending_from_light_parameter = 0;
    }

    // The penumbra level: the slider's value plus 0.1, cut to a whole number.
    int penumbra() { return (int)(sliderFOff.Get() + 0.1f); }

    void change() {
        TMPL.Attenuation = sliderAtt.Get();
        TMPL.Range = sliderRange.Get();
        TMPL.Scale = sliderRAD.Get();
        // The slider snaps to the level that will be stored: 2.95 becomes 3.05 and then 3, while
        // 2.5 becomes 2.6 and then 2. The added 0.1 keeps a value just under a whole number from
        // dropping a level.
        sliderFOff.Set((float)penumbra());
    }

    void doOk() {
        // The colours are read here because their sliders have no change action to copy them into
        // TMPL.
        TMPL.Color.r = sliderR.Get(), TMPL.Color.g = sliderG.Get(), TMPL.Color.b = sliderB.Get();
        TMPL.Attenuation = sliderAtt.Get(), TMPL.Range = sliderRange.Get(), TMPL.Scale = sliderRAD.Get();
        TMPL.PenumbraIndex = (int16_t)penumbra();
        int nt = TMPL.Texture;
        // Text that does not read as a number leaves the light's texture as it was.
        if (ReadIntText(Text("nt").c_str(), &nt)) TMPL.Texture = nt;
        std::snprintf(str_return_from_light_parameter, sizeof str_return_from_light_parameter, "%s",
                      DynLightLine(TMPL).c_str());
        Close();
        // Raised last, so the line is complete by the time the caller sees the dialog has ended.
        ending_from_light_parameter = 1;
    }

    // Values: red green blue attenuation range penumbra radius texture; then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        FloatSlider* s[7] = {&sliderR, &sliderG, &sliderB, &sliderAtt, &sliderRange, &sliderFOff, &sliderRAD};
        for (size_t k = 0; k < 7 && k < a.values.size(); k++) {
            s[k]->Move(std::strtof(a.values[k].c_str(), nullptr));
        }
        // The eighth value goes through the text field, so doOk parses it just like typed input.
        if (a.values.size() > 7) SetText("nt", a.values[7]);
        Act("doOk");
    }
};

// Null both for an outlet that is not registered and for a controller of another type.
template <class T>
T* controller(const char* outlet) {
    return dynamic_cast<T*>(FindController(outlet));
}

void lightParam(int n) {
    auto* c = controller<AppLight>("applight");
    // Checked before MainFrame is cleared, so a bad light number changes nothing.
    if (!c || n < 0 || n >= NUMBER_OF_LIGHTS) return;
    MainFrame = 0;
    c->set(n);
    c->Present();
}

void dynLightParam(int object, int which) {
    auto* c = controller<AppDynLight>("appdynlight");
    // Raised and emptied before the checks, so a caller waiting on a missing object or dialog is
    // released at once with no line; set() lowers it again when the dialog does open.
    ending_from_light_parameter = 1;
    str_return_from_light_parameter[0] = 0;
    if (!c || object < 0 || object >= Scene.NbAddedObjects || !Scene.AddedObjects[object]) return;
    const CObject3D* o = Scene.AddedObjects[object];
    // Only 2 selects the object's second light; any other number means the first.
    c->set(o->ObjectLights[which == 2 ? 1 : 0]);
    c->Present();
}

}  // namespace

void DynLightParam1C(int object) { dynLightParam(object, 1); }
void DynLightParam2C(int object) { dynLightParam(object, 2); }

void RegisterLightDialogs() {
    RegisterController(std::make_unique<AppLight>());
    RegisterController(std::make_unique<AppDynLight>());
}

void SetLightDialogPointers() { LightParamC = lightParam; }
