// The settings dialog: the work folders, the wallpaper, the sizes of the renderer's and the
// volume files' output, the panels' icon family, the scene's switches (acting at once) and the
// Android build kit's setting.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "core/vector.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/illumination.h"
#include "editor/options.h"
#include "gui/panel.h"
#include "io/erl.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "platform/shell/events.h"
#include "platform/shell/userfolder.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Drives the settings window: settings() looks the controller up by name, set() copies the
// program's globals into its fields, and Present() shows it. Most boxes write their global as soon
// as they are pressed, while the text fields, the icon slider and the Android flag reach theirs in
// doOk(). The outcome is left in exit_settings, 1 after OK and -1 after Cancel or when no
// controller is found. tagvegdefmeta keeps the plant mode found at opening, so that doOk()
// rebuilds the plants only when the mode has changed.
int tagvegdefmeta = 0;

// Does nothing until the VEGETAL_REGENERATE hook is set and both plant arrays exist. The shadow
// map calls bracket the loop and must stay paired under the same RenderMode test, Kill before the
// plants change and Init after.
void RebuildPlants() {
    ZOR& z = Scene;
    if (!VEGETAL_REGENERATE || !z.Vegetals || !z.VegetalRecords) return;
    if (z.RenderMode != 0) z.ShadowMapsVegetalsKill();
    for (int p = 0; p < z.NbVegetals && p < SCENE_OBJECTS; p++) VEGETAL_REGENERATE(&z, p, 1.0f, vmake(1, 1, 1));
    if (z.RenderMode != 0) z.ShadowMapsVegetalsInit();
}

namespace {

// A field's leading decimal number into *value; a text that does not begin with one keeps it.
void readInt(const std::string& text, int* value) {
    // strtol leaves end at the start of the text when it reads no digits, so "abc" keeps the old
    // value while "12abc" gives 12. The range test comes before the cast: where long has 64 bits,
    // "3000000000" is refused instead of being cut down to an int.
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() && v >= INT32_MIN && v <= INT32_MAX) *value = (int)v;
}

// The android flag is held here until OK, unlike the other boxes, whose switches are globals that
// Cancel does not put back.
class AppSettings : public DialogController {
public:
    FloatSlider skin;
    bool android = false;  // the kit's box, written on OK

    AppSettings() : DialogController("settings", "Settings", 560, 470) {
        struct {
            const char* label;
            const char* name;
            int w;
        } fields[] = {{"Textures", "textures", 440}, {"Objects", "objects", 440},   {"Wallpaper", "background", 360},
                      {"Render X", "trix", 80},      {"Render Y", "triy", 80},      {"Volume res.", "rez", 80},
                      {"Divisions", "div", 80},      {"Lightmap", "lsize", 80}};
        // Rows are 26 apart: row 3, "Render X", has its label at 86 and its field at 84. The
        // loop's 8 must match the number of entries in fields.
        for (int i = 0; i < 8; i++) {
            Label(nullptr, fields[i].label, 8, 8 + 26 * i, 100, 22);
            Field(fields[i].name, "", 110, 6 + 26 * i, fields[i].w, 22);
        }
        Button("Image", "doImage", [this] { doImage(); }, 476, 58, 74, 24);
        Label(nullptr, "Icons", 8, 218, 100, 20);
        skin.control = Slider("skin", "change", [this] { change(); }, 110, 218, 200, 20);
        skin.Range(1, 3, true);
        // The boxes meta and rigid share one variable, as do fullshdmap with onlyleaves and
        // lightmapshadows with bspshadows. Each box of a pair sets its own value instead of
        // toggling, and show() then redraws both, so a pair behaves like radio buttons.
        struct {
            const char* name;
            const char* caption;
            const char* action;
            std::function<void()> run;
        } boxes[] = {
            {"meta", "Metaball trunks", "checkMeta", [this] { Scene.MetaballPlants = 1, show(); }},
            {"rigid", "Rigid trunks", "checkRigid", [this] { Scene.MetaballPlants = 0, show(); }},
            {"fullshdmap", "Whole plant shadows", "checkFullShdMap", [this] { TREE_SHADOWS = 1, show(); }},
            {"onlyleaves", "Leaves shadows only", "checkOnlyLeaves", [this] { TREE_SHADOWS = 0, show(); }},
            {"lightmapshadows", "Shadows in lightmaps", "checkLightmapShadows",
             [this] { Scene.ShadowsInLightmap = 1, show(); }},
            {"bspshadows", "Light BSP shadows", "checkBspSHadows", [this] { Scene.ShadowsInLightmap = 0, show(); }},
            {"ghost", "Boolean ghosts", "checkGhost", [this] { GHOST_MANIA = !GHOST_MANIA, show(); }},
            {"multithread", "Threaded calculation", "checkMultithread", [this] { THREADSCALC = !THREADSCALC, show(); }},
            {"displacement", "Displacement", "checkDisplacement", [this] {
                 // The flag is flipped before ReloadBumpMaps(), so the reload runs under the new
                 // setting.
                 Scene.Displacement = !Scene.Displacement;
                 show();
                 Scene.ReloadBumpMaps();
             }},
            {"retina", "Full resolution", "checkRetina",
             [this] { KESTOMAR_FULL_ON_RETINA = !KESTOMAR_FULL_ON_RETINA, show(); }},
            {"android", "Android build kit", "checkAndroid", [this] { android = !android, show(); }},
        };
        int k = 0;
        for (auto& b : boxes) {
            // Two columns filled row by row: box 5 lands at x = 8 + 272 = 280 and y = 248 + 48 =
            // 296.
            Check(b.name, b.caption, b.action, b.run, 8 + 272 * (k % 2), 248 + 24 * (k / 2), 268, 20);
            k++;
        }
        Button("OK", "doOk", [this] { doOk(); }, 380, 436, 80, 24);
        Button("Cancel", "doForget", [this] { End(), exit_settings = -1; }, 470, 436, 80, 24);
    }
    // Drops the fraction, so a slider dragged to 2.7 is put back to 2 and shows the value doOk()
    // will use.
    void change() { skin.Set((float)(int)skin.Get()); }
    // The boxes as the switches stand.
    void show() {
        // A shared variable holding anything but 0 or 1 leaves both boxes of its pair off. Each
        // name here must be an outlet made in the constructor, since the loop below uses the
        // result of Outlet() without a test.
        const struct {
            const char* name;
            bool on;
        } states[] = {{"meta", Scene.MetaballPlants == 1},
                      {"rigid", Scene.MetaballPlants == 0},
                      {"fullshdmap", TREE_SHADOWS == 1},
                      {"onlyleaves", TREE_SHADOWS == 0},
                      {"lightmapshadows", Scene.ShadowsInLightmap == 1},
                      {"bspshadows", Scene.ShadowsInLightmap == 0},
                      {"ghost", GHOST_MANIA != 0},
                      {"multithread", THREADSCALC != 0},
                      {"displacement", Scene.Displacement != 0},
                      {"retina", KESTOMAR_FULL_ON_RETINA != 0},
                      {"android", android}};
        for (const auto& s : states) Outlet(s.name)->value = s.on ? 1 : 0;
    }
    // Must run before the window is shown. It takes the plant mode that doOk() compares with, and
    // reads the Android setting afresh, which drops a box changed and then cancelled in an earlier
    // opening.
    void set() {
        tagvegdefmeta = Scene.MetaballPlants;
        SetText("textures", TEXTURES_DIRECTORY);
        SetText("objects", OBJECTS_DIRECTORY);
        SetText("background", NameOfBackGroundImage);
        SetText("trix", std::to_string(TRI_screen_x));
        SetText("triy", std::to_string(TRI_screen_y));
        SetText("rez", std::to_string(RESOLUTION_ERL));
        SetText("div", std::to_string(DIVISION_ERL));
        SetText("lsize", std::to_string(DEF_SIZE_LIGHTMAP_INIT));
        // The slider counts from 1 and the family from 0, so family 2 shows as 3; doOk() takes the
        // 1 off again.
        skin.Set((float)(params_icons_family + 1));
        android = AndroidKitEnabled();
        show();
    }
    // The wallpaper through the image browser, waited for.
    void doImage() {
        // Set before the browser is opened, because the browser reports through this same variable
        // and a later write would wipe out an answer already given.
        LOADIMGLINK = 1;
        LoadIMGC();
        // The button's action does not return until the browser has answered, so events are read
        // here to keep the browser working. ShellQuit ends the wait when the program is closing;
        // the variable is then still 1 and the wallpaper field keeps its text.
        while (LOADIMGLINK == 1 && !ShellQuit.load()) {
            usleep(1000);
            ReadEvents();
        }
        if (LOADIMGLINK < 0) SetText("background", command_str);
        MainFrame = 0;  // this dialog keeps the focus the browser gave back
    }
    void doOk() {
        // A folder or picture name longer than its buffer is refused whole (a cut name would
        // name another folder).
        CopyPath(NameOfBackGroundImage, sizeof NameOfBackGroundImage, Text("background"));
        CopyPath(TEXTURES_DIRECTORY, sizeof TEXTURES_DIRECTORY, Text("textures"));
        CopyPath(OBJECTS_DIRECTORY, sizeof OBJECTS_DIRECTORY, Text("objects"));
        TAG_RELOAD_ICONS = 1;
        // The lightmap size: a text without a number, or one the scene refuses (2 to 256), keeps
        // the size in use.
        int lightmap = DEF_SIZE_LIGHTMAP_INIT;
        // Starts from the size in use, so a text without a number writes the same value back. "64"
        // goes to all three variables, while "300" fails the range test and changes none.
        readInt(Text("lsize"), &lightmap);
        if (lightmap >= 2 && lightmap <= 256) DEF_SIZE_LIGHTMAP_INIT = SIZE_LIGHTMAPS = Scene.LightmapSize = lightmap;
        readInt(Text("trix"), &TRI_screen_x);
        readInt(Text("triy"), &TRI_screen_y);
        readInt(Text("rez"), &RESOLUTION_ERL);
        readInt(Text("div"), &DIVISION_ERL);
        params_icons_family = (int)skin.Get() - 1;
        if (android != AndroidKitEnabled()) SetAndroidKitEnabled(android);
        // Compares with the mode at opening, so switching to the other trunks and back again
        // rebuilds nothing.
        if (Scene.MetaballPlants != tagvegdefmeta) RebuildPlants();
        End();
        exit_settings = 1;
    }
    // Values, each "KEY=VALUE": a field by its outlet name, "icons" the slider, a box's outlet
    // name with "on" or "off" (pressed when it differs), "wallpaper" a picture chosen through the
    // image browser; then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        static const char* const actions[][2] = {
            {"meta", "checkMeta"},       {"rigid", "checkRigid"},
            {"fullshdmap", "checkFullShdMap"}, {"onlyleaves", "checkOnlyLeaves"},
            {"lightmapshadows", "checkLightmapShadows"}, {"bspshadows", "checkBspSHadows"},
            {"ghost", "checkGhost"},     {"multithread", "checkMultithread"},
            {"displacement", "checkDisplacement"}, {"retina", "checkRetina"},
            {"android", "checkAndroid"}};
        EachKeyValue(a, [&](const std::string& key, const std::string& value) {
            if (key == "icons") skin.Move((float)std::atof(value.c_str())), change();
            if (key == "wallpaper") {
                // Queued before the action runs, since doImage() waits inside the call for the
                // browser's answer.
                QueueFrontAnswer(value);  // the image browser's answer
                Act("doImage");
            }
            // Act() runs the same code as a click. Several actions toggle, so the state is
            // compared first: "ghost=on" with the box already on would otherwise switch it off.
            // For the paired boxes, give "on" to the one wanted.
            for (const auto& b : actions)
                if (key == b[0] && (Outlet(key)->value != 0) != (value == "on")) Act(b[1]);
            // A key that names no text field, such as "icons" or a box, falls through here without
            // effect.
            DialogItem* f = Outlet(key);
            if (f && f->kind == DIALOG_EDIT) SetText(key, value);
        });
        Act("doOk");
    }
};

// Without a registered controller it reports -1, the same result as Cancel, so the caller gets an
// outcome either way.
void settings() {
    auto* c = dynamic_cast<AppSettings*>(FindController("settings"));
    if (!c) {
        exit_settings = -1;
        return;
    }
    MainFrame = 0;
    c->set();
    c->Present();
}

}  // namespace

// Has to run before SettingsC is first called, because settings() finds the controller by its
// outlet name.
void RegisterSettingsDialog() { RegisterController(std::make_unique<AppSettings>()); }
void SetSettingsDialogPointer() { SettingsC = settings; }
