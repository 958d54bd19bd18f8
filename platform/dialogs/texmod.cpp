// The texture list: every used slot with its preview and figures, its glow and opacity settings,
// its stored copy repacked, and the editor's texture operations on the chosen slot.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/modules.h"
#include "editor/texturelist.h"
#include "io/textureload.h"
#include "modelling/bumprelief.h"
#include "platform/shell/events.h"
#include "scene/zor.h"
#include "textures/packing.h"
#include "textures/preview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Keeps a slot number in step across a list box, a preview picture and five sliders. Picking a row
// turns its index into a slot number in TEXTURE_NT, which the buttons then work on, while tablerow
// remembers the row for the preview. show() saves the texture path, refills the dialog through
// reloadInfos() and presents it; Cancel puts that path back. The flag below decides whether OK
// also applies the chosen texture to the scene or just closes the dialog.
unsigned char settexturefrommodifier = 0;

// The switch to Mo comes exactly at 1048576 bytes: a 256 by 256 image of 4 bytes per pixel is
// 262144 bytes and reads "256.00 Ko", a 512 by 512 one is 1048576 bytes and reads "1.00 Mo".
std::string TextureMemoryFigure(long long bytes) {
    char t[64];
    if (bytes <= 1048575)
        std::snprintf(t, sizeof t, "%3.2f Ko", (double)bytes / 1024.0);
    else
        std::snprintf(t, sizeof t, "%3.2f Mo", (double)bytes / 1048576.0);
    return t;
}

namespace {

constexpr int PREVIEW = 512;  // the preview's pixels
constexpr int SHOWN = 300;    // its side in the window

// The range is tested before the array is read, so callers may pass -1 or any other number.
bool slotUsed(int slot) { return slot >= 0 && slot < SCENE_TEXTURES && Scene.Textures[slot].used; }

class AppTEXModifier : public DialogController {
public:
    FloatSlider sliderR, sliderG, sliderB, sliderOpacity, sliderOverGlow;
    int togglebumpshow = 0, tablerow = -1;
    std::vector<std::string> rows;  // the table's texts (the list box keeps pointers to them)
    DialogPicture image;

    AppTEXModifier() : DialogController("texmod", "Textures", 820, 560) {
        List("table", "tableViewSelectionDidChange", [this] { tableViewSelectionDidChange(); }, 8, 8, 170, 500);
        Label("desc", "", 186 + SHOWN + 12, 8, 310, 110);
        // Each line ties a caption and a control name to the member that wraps the slider, so that
        // the loop below can create the control and hand it to its FloatSlider.
        struct {
            const char* label;
            const char* name;
            FloatSlider* slider;
        } sliders[5] = {{"Red", "sliderR", &sliderR},
                        {"Green", "sliderG", &sliderG},
                        {"Blue", "sliderB", &sliderB},
                        {"Opacity", "sliderOpacity", &sliderOpacity},
                        {"Glow mode", "sliderOverGlow", &sliderOverGlow}};
        const int sx = 186 + SHOWN + 12;
        for (int i = 0; i < 5; i++) {
            Label(nullptr, sliders[i].label, sx, 124 + 26 * i, 80, 20);
            sliders[i].slider->control = Slider(sliders[i].name, nullptr, nullptr, sx + 84, 124 + 26 * i, 220, 20);
        }
        // The buttons in a grid under the preview and the sliders.
        struct {
            const char* caption;
            const char* action;
            std::function<void()> run;
        } buttons[] = {
            {"Apply", "doApply", [this] { doApply(); }},
            {"Show bump", "doShow", [this] { togglebumpshow = 1 - togglebumpshow, imageTexture(); }},
            {"PNG", "doPNG", [this] { PackTexturePNG(TEXTURE_NT), imageTexture(); }},
            {"JP2 50", "doJP2_50", [this] { PackTextureJP2(TEXTURE_NT, 20), imageTexture(); }},
            {"JP2 10", "doJP2_10", [this] { PackTextureJP2(TEXTURE_NT, 10), imageTexture(); }},
            {"JP2 7", "doJP2_7", [this] { PackTextureJP2(TEXTURE_NT, 7), imageTexture(); }},
            {"JP2 5", "doJP2_5", [this] { PackTextureJP2(TEXTURE_NT, 5), imageTexture(); }},
            {"Create new", "doCreateNew", [this] { CreateNewTexture(), End(); }},
            {"Erase", "doErase", [this] { EraseTexture(TEXTURE_NT), reloadInfos(); }},
            {"Insert", "doInsert", [this] { InsertTexture(TEXTURE_NT), reloadInfos(); }},
            {"Reload texture", "doReloadTexture", [this] { reloadFromFile(false); }},
            {"Reload bump", "doReloadBump", [this] { reloadFromFile(true); }},
            {"Dump texture", "doDumpTexture", [] { DumpTexture(TEXTURE_NT); }},
            {"Dump bump", "doDumpBump", [] { DumpBump(TEXTURE_NT); }},
            {"Edit bump", "doEditBump", [this] { End(), DoBumpMap(); }},
            {"Trees", "doGenerateTrees", [this] { End(), DoLeaves(); }},
            {"To object", "doBumpToObject", [] { DumpBump3DC(); }},
            {"From object", "doBumpFromObject", [] { CreateBumpFromObject(TEXTURE_NT); }},
            {"Fit bump", "doFixTexture", [] { FitTextureBump(TEXTURE_NT); }},
            {"Replace", "doReplace", [this] { doReplace(); }},
            {"Rename", "doRename", [this] { doRename(); }},
            {"Set env", "doSetEnv", [this] { apply(true); }},
        };
        // Three buttons to a row: button 7, "Create new", falls in column 1 of row 2, at x = sx +
        // 104 and y = 264 + 56 = 320.
        int k = 0;
        for (auto& b : buttons) {
            Button(b.caption, b.action, b.run, sx + 104 * (k % 3), 264 + 28 * (k / 3), 100, 24);
            k++;
        }
        // The pointer is kept because reloadInfos() rewrites this button's caption to "Set" or
        // "Ok".
        okset = Button("Ok", "doOk", [this] { apply(false); }, 640, 524, 80, 24);
        // Cancel restores the texture path only; settings applied and copies repacked while the
        // dialog was open stay as they are.
        Button("Cancel", "doForget", [this] {
            std::snprintf(current_path_textures, sizeof current_path_textures, "%s", tmp_current_path);
            texturemodifier = 0;
            End();
        }, 730, 524, 80, 24);
        // Glow colours have 4 bits each, hence 0 to 15. The ranges are set before the first
        // values.
        sliderR.Range(0, 15), sliderG.Range(0, 15), sliderB.Range(0, 15);
        sliderOpacity.Range(0, 100), sliderOverGlow.Range(0, 3);
        sliderR.Set(0), sliderG.Set(0), sliderB.Set(0), sliderOpacity.Set(100), sliderOverGlow.Set(0);
        image.Fill(16, 16, 200);
    }
    bwControl* okset = nullptr;

    bwListBox* table() const { return static_cast<bwListBox*>(Outlet("table")); }
    // Rows are positions in the list of used slots, not slot numbers, so each text takes its
    // number from getTextureIndexAt().
    void reloadTable() {
        bwListBox* t = table();
        rows.clear();
        const int n = getNBTextureList();
        for (int k = 0; k < n; k++) {
            char line[64];
            std::snprintf(line, sizeof line, "Texture n°%d", getTextureIndexAt(k));
            rows.emplace_back(line);
        }
        // The box is filled only after rows is complete: a vector that grows moves its strings,
        // and pointers handed over earlier would dangle. Filling stops at the first row the box
        // does not take.
        t->rowCount = 0;
        for (const std::string& r : rows)
            if (!t->AddRow(r.c_str())) break;
        // After an erase the list may be shorter, and a selection past its end becomes no
        // selection.
        if (t->selected >= t->rowCount) t->selected = -1;
    }
    // The sliders at a slot's glow colour (three 4-bit fields), opacity and glow mode.
    void slidersFrom(int slot) {
        if (!slotUsed(slot)) return;
        const InfoTexture& s = Scene.Textures[slot];
        // Red is the lowest field: a glowValue of 0x4A2 gives red 2, green 10 and blue 4.
        sliderR.Set((float)(s.glowValue & 15));
        sliderG.Set((float)((s.glowValue >> 4) & 15));
        sliderB.Set((float)((s.glowValue >> 8) & 15));
        sliderOpacity.Set((float)s.opacity);
        sliderOverGlow.Set((float)s.glowMode);
    }
    // With no row selected tablerow becomes -1 but TEXTURE_NT keeps the last slot, so the buttons
    // still work on that one.
    void tableViewSelectionDidChange() {
        tablerow = table()->selected;
        if (tablerow < 0) return;
        TEXTURE_NT = getTextureIndexAt(tablerow);
        slidersFrom(TEXTURE_NT);
        imageTexture();
    }
    void select(int row) {
        table()->selected = row;
        tableViewSelectionDidChange();
    }
    // Clears the row without touching TEXTURE_NT. With tablerow at -1, imageTexture() returns at
    // once and the old picture stays.
    void selectnull() {
        texturemodifier = 1;
        reloadTable();
        table()->selected = -1;
        tablerow = -1;
    }
    // SELECTED_TEXTURE is used as a row here. If it lies outside the list, the row chosen before
    // is kept and only its preview is redrawn.
    void reloadInfos() {
        texturemodifier = 1;
        reloadTable();
        std::snprintf(okset->text, sizeof okset->text, "%s", settexturefrommodifier ? "Set" : "Ok");
        if (SELECTED_TEXTURE >= 0 && SELECTED_TEXTURE < getNBTextureList()) {
            select(SELECTED_TEXTURE);
            // The sliders are set a second time, from the slot that CORRESPONDACE_TEXTURE gives
            // for this index. If that slot is used, its values replace the ones select() has just
            // put there.
            if (SELECTED_TEXTURE < NBRE_TEXTURES_TRENDER && SELECTED_TEXTURE < SCENE_TEXTURES)
                slidersFrom(CORRESPONDACE_TEXTURE[SELECTED_TEXTURE]);
        }
        imageTexture();
    }
    // The preview and the description of the selected row's slot (the bump map in bump view).
    void imageTexture() {
        if (tablerow < 0) return;
        const int slot = getTextureIndexAt(tablerow);
        if (!slotUsed(slot)) return;
        const char* crlf = "\r\n";
        char figures[512];
        if (togglebumpshow) {
            const InfoTexture& b = Scene.Bumps[slot];
            // A slot without a usable bump map leaves the previous picture and description in
            // place.
            if (!b.used || !b.pixels || b.width <= 0 || b.height <= 0) return;
            // The bump map holds one byte per pixel and the picture four, so each height is
            // repeated in three channels and the fourth is set opaque.
            std::vector<unsigned char> grey((size_t)b.width * b.height * 4);
            for (size_t p = 0; p < (size_t)b.width * b.height; p++) {
                grey[p * 4] = grey[p * 4 + 1] = grey[p * 4 + 2] = b.pixels[p];
                grey[p * 4 + 3] = 255;
            }
            image.Set(std::move(grey), b.width, b.height);
            std::snprintf(figures, sizeof figures, "%d%sWidth:%d%sHeight:%d%sMem:%s%s", slot, crlf, b.width, crlf,
                          b.height, crlf, TextureMemoryFigure((long long)b.width * b.height * 4).c_str(), crlf);
            SetText("desc", std::string("Texture n°") + figures);
            return;
        }
        const InfoTexture& t = Scene.Textures[slot];
        if (t.pixels && t.width > 0 && t.height > 0) {
            IMAGE_DATAS im{t.pixels, t.width, t.height, 1, 0};
            // The fitted buffer belongs to this method, which copies it, makes every pixel opaque
            // and frees it. If the call returns null, the old picture stays and the text is still
            // renewed.
            if (unsigned char* fitted = DrawImageVisionnage(&im, PREVIEW, PREVIEW, 0xC8C8C8)) {
                std::vector<unsigned char> shown(fitted, fitted + (size_t)PREVIEW * PREVIEW * 4);
                for (size_t p = 0; p < (size_t)PREVIEW * PREVIEW; p++) shown[p * 4 + 3] = 255;
                std::free(fitted);
                image.Set(std::move(shown), PREVIEW, PREVIEW);
            }
        }
        std::snprintf(figures, sizeof figures, "%d%sWidth:%d%sHeight:%d%sMem:%s%s%s", slot, crlf, t.width, crlf,
                      t.height, crlf, TextureMemoryFigure((long long)t.width * t.height * 4).c_str(), crlf,
                      Scene.Bumps[slot].used ? "(Has Bump Map)\r\n" : "");
        char packed[64] = "";
        if (slotUsed(TEXTURE_NT)) {
            const InfoTexture& c = Scene.Textures[TEXTURE_NT];
            // The jp2 pointer tells which packed copy is reported: when it is set the JP2 size is
            // shown, otherwise the PNG size.
            if (c.jp2)
                std::snprintf(packed, sizeof packed, "JP2 size=%5.1f Ko", (double)c.jp2Size / 1024.0);
            else
                std::snprintf(packed, sizeof packed, "PNG size=%5.1f Ko", (double)c.pngSize / 1024.0);
        }
        SetText("desc", std::string("Texture n°") + figures + packed);
    }
    // Slider values are cut to whole numbers, so 7.9 is stored as 7. Glow mode goes before opacity
    // in the call, unlike the order of the sliders.
    void doApply() {
        SetTextureParams(TEXTURE_NT, (int)sliderR.Get(), (int)sliderG.Get(), (int)sliderB.Get(), (int)sliderOverGlow.Get(),
                         (int)sliderOpacity.Get());
        imageTexture();
    }
    // Serves both OK and "Set env", which differ only in the flag passed on. Without
    // settexturefrommodifier either one just closes the dialog.
    void apply(bool environment) {
        if (settexturefrommodifier) ApplyTextureToScene(TEXTURE_NT, environment);
        End();
    }
    // The bump flag and the slot number shown in the "loadtex" dialog are both set before
    // LoadTEXC() runs.
    void reloadFromFile(bool bump) {
        bumpload = bump;
        if (DialogController* browser = FindController("loadtex")) browser->SetText("Tex", std::to_string(TEXTURE_NT));
        LoadTEXC();
        imageTexture();
    }
    void doReplace() {
        if (TEXTURE_NT < 0) return;
        TextEntryC(0);
    }
    // The move to another slot, waited for: the strip's first tile, the list read again.
    void doRename() {
        if (TEXTURE_NT < 0) return;
        TextEntryC(17);
        // Events must be read inside the loop, or the entry could never be answered. Quitting the
        // shell ends the wait too, and the short sleep keeps the loop from taking a whole
        // processor.
        while (!end_str && !ShellQuit.load()) {
            usleep(1000);
            ReadEvents();
        }
        MainFrame = 0;  // this dialog keeps the focus
        SELECTED_TEXTURE = 0;
        reloadInfos();
    }
    void DrawOver(int x, int y) override { image.Draw(x + 186, y + 8, SHOWN, SHOWN); }
    const DialogPicture* Picture() const override { return &image; }
    // Values: "row=N" selects a row, "r=", "g=", "b=", "opacity=", "glow=" move the sliders, other
    // words are actions run in order; then OK unless an action closed the dialog.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        FloatSlider* named[5] = {&sliderR, &sliderG, &sliderB, &sliderOpacity, &sliderOverGlow};
        const char* keys[5] = {"r", "g", "b", "opacity", "glow"};
        for (const std::string& v : a.values) {
            // "opacity=40" splits into the key "opacity" and the value 40; a word with no equals
            // sign is run as an action name.
            const size_t eq = v.find('=');
            if (eq == std::string::npos) {
                Act(v);
                // An action such as "doCreateNew" ends the dialog, and the remaining words and the
                // final OK must then not run.
                if (!shown) return;
                continue;
            }
            const std::string key = v.substr(0, eq);
            const float value = (float)std::atof(v.c_str() + eq + 1);
            // A row of the table, as a click picks one ("row=1e999" was cast from an infinity).
            int row = -1;
            if (key == "row" && ReadIntText(v.c_str() + eq + 1, &row) && row >= 0 && row < table()->rowCount) select(row);
            for (int i = 0; i < 5; i++)
                if (key == keys[i]) named[i]->Move(value);
        }
        Act("doOk");
    }
};

AppTEXModifier* controller() { return dynamic_cast<AppTEXModifier*>(FindController("texmod")); }

void show(int apply, bool setApply) {
    AppTEXModifier* c = controller();
    if (!c) return;
    MainFrame = 0;
    // The path is saved at each opening, before anything can change it, since Cancel copies it
    // back.
    std::snprintf(tmp_current_path, sizeof tmp_current_path, "%s", current_path_textures);
    // The reload entry passes false here, so the dialog comes back with the same "Set" or "Ok"
    // meaning as before.
    if (setApply) settexturefrommodifier = (unsigned char)apply;
    c->reloadInfos();
    c->Present();
}

}  // namespace

void RegisterTextureListDialog() { RegisterController(std::make_unique<AppTEXModifier>()); }

// The first two entries present the dialog. The third only refills the list and drops the
// selection, whether the dialog is open or not.
void SetTextureListPointers() {
    TEXModifierC = [](int apply) { show(apply, true); };
    TEXModifierReloadC = [] { show(0, false); };
    TEXModifierReloadInfosC = [] {
        MainFrame = 0;
        if (AppTEXModifier* c = controller()) c->selectnull();
    };
}
