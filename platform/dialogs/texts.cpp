// The small dialogs that show or take a text: the macro text editor, the scene's comment, the
// compiler's message, the about box and the mesh-script chooser; and the blurred thumbnail of the
// scene-load progress window.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/version.h"
#include "editor/dialogbridges.h"
#include "editor/hooks.h"
#include "scriptlib/script_meshes.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "editor/scenefilecommands.h"
#include "platform/shell/events.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t MACRO_TEXT_SIZE = 1048576;  // Text_script's buffer (editor/startup.cpp)

// A dialog around one edited text. The field holds TEXTCTRL_MAX characters: a longer text is
// shown cut, and kept whole for the dialog's buttons while the shown part is left as it was; an
// edited cut text is refused (it would drop the rest).
class TextDialog : public DialogController {
public:
    TextDialog(const char* outlet, const char* title, int w, int h, int fieldHeight)
        : DialogController(outlet, title, w, h) {
        field = Field("text", "", 8, 8, w - 16, fieldHeight);
        field->multiLine = 1;
    }
    bwTextCtrl* field;
    std::string full, shown;  // the text set (carriage returns left out) and what the field took
    void set(const char* text) {
        full.clear();
        for (const char* c = text ? text : ""; *c; c++)
            if (*c != '\r') full += *c;
        field->SetValue(full.c_str());
        shown = field->edited;
    }
    // The text the buttons act on; false, with a message, for a cut text that was edited.
    bool text(std::string* out) const {
        const bool cut = full.size() > shown.size();
        if (!cut) {
            *out = field->edited;
            return true;
        }
        if (shown == field->edited) {
            *out = full;
            return true;
        }
        POK_INFO("The text is longer than this editor holds: the edits are not kept.");
        return false;
    }
    // A macro's values: the text given replaces the field's.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind == DialogAnswer::Values) set(answer.text.c_str());
        DialogController::Answer(answer);
    }
};

class AppScriptEdit : public TextDialog {
public:
    AppScriptEdit() : TextDialog("scriptedit", "Macro", 600, 440, 360) {
        okAction = "doLoad";
        cancelAction = "doOk";
        Button("Load", "doLoad", [this] { doLoad(); }, 8, 404, 80, 24);
        Button("Save", "doSave", [this] { doSave(); }, 96, 404, 80, 24);
        Button("OK", "doOk", [this] { End(); }, 512, 404, 80, 24);
    }
    // A macro's answer: its text (or the one shown, "ok") loaded, then the editor closed.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind == DialogAnswer::Values) set(answer.text.c_str());
        if (answer.kind != DialogAnswer::Cancel) doLoad();
        End();
    }
    // The edited text into Text_script; false, with a message, when it does not fit.
    bool keep(std::string* t) {
        if (!text(t)) return false;
        if (!Text_script) return false;
        if (t->size() >= MACRO_TEXT_SIZE) {
            POK_INFO("The macro text is longer than 1 MiB: it is not kept.");
            return false;
        }
        std::memcpy(Text_script, t->c_str(), t->size() + 1);
        return true;
    }
    // The text becomes the macro log, a line each (any length the log takes).
    void doLoad() {
        std::string t;
        if (!keep(&t)) return;
        ScriptEditClear();
        size_t start = 0;
        while (start <= t.size() && ScriptEdit_Log.count < SCRIPT_LOG_LINES) {
            size_t end = t.find('\n', start);
            if (end == std::string::npos) end = t.size();
            std::string line = t.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) ScriptEditAppend(line.c_str());
            start = end + 1;
        }
    }
    // Written to script.txt in the user data folder, with its terminating zero, through a
    // temporary file; the old file stays when the write fails.
    void doSave() {
        std::string t;
        if (!keep(&t)) return;
        char path[1100], temporary[1120];
        std::snprintf(path, sizeof path, "%s/script.txt", ExecutablePath);
        std::snprintf(temporary, sizeof temporary, "%s.%d.tmp", path, (int)getpid());
        FILE* f = std::fopen(temporary, "wb");
        const bool written = f && std::fwrite(t.c_str(), 1, t.size() + 1, f) == t.size() + 1;
        if (f && std::fclose(f) != 0) std::remove(temporary);
        if (!written || std::rename(temporary, path) != 0) {
            std::remove(temporary);
            POK_INFO("The macro text could not be written to script.txt.");
        }
    }
};

class AppComment : public TextDialog {
public:
    AppComment() : TextDialog("comment", "Comment", 420, 250, 170) {
        Button("OK", "doOk", [this] {
            std::string t;
            if (text(&t)) {
                char* copy = static_cast<char*>(std::malloc(t.size() + 1));
                if (copy) {
                    std::memcpy(copy, t.c_str(), t.size() + 1);
                    std::free(Scene.Comment);
                    Scene.Comment = copy;
                }
            }
            End();
        }, 244, 214, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 332, 214, 80, 24);
    }
};

class AppDebug : public DialogController {
public:
    AppDebug() : DialogController("debug", "Compiler", 520, 300) {
        Label("nfo", "", 8, 8, 504, 240);
        Button("OK", "doOk", [this] { End(); }, 432, 264, 80, 24);
        cancelAction = "doOk";
    }
};

class AppAbout : public DialogController {
public:
    AppAbout() : DialogController("about", "About", 320, 120) {
        Label("nfo", "Intel 32bits", 10, 8, 300, 20);
        Label("version", kestomar_version(), 10, 32, 300, 20);
        Button("OK", "doOk", [this] { End(); }, 230, 84, 80, 24);
        cancelAction = "doOk";
    }
};

// The update notice: OK, or the maker's page (UpdateAddress, opened when set); the box turns the
// daily check off.
class AppUpdate : public DialogController {
public:
    AppUpdate() : DialogController("up", "Update", 360, 110) {
        Label(nullptr, "A newer version of Kestomar is available.", 10, 8, 340, 20);
        Check("disable", "Do not check again", "check", [this] {
            DISABLE_WEBUPDATE_KESTOMAR = !DISABLE_WEBUPDATE_KESTOMAR;
            Outlet("disable")->value = DISABLE_WEBUPDATE_KESTOMAR != 0;
        }, 10, 36, 220, 20);
        Button("Web page", "doWeb", [] {
            UPDATE_FROM_WEB = 1;
            DIALOGUPDATE = 1;
            if (!UpdateAddress.empty() && DialogOpenURL) DialogOpenURL(UpdateAddress.c_str());
        }, 180, 74, 90, 24);
        Button("OK", "doOk", [] { DIALOGUPDATE = 1; }, 276, 74, 74, 24);
    }
    // A macro's "web" chooses the page; any other answer is OK.
    void Answer(const DialogAnswer& answer) override { Act(answer.text == "web" ? "doWeb" : "doOk"); }
};

// The mesh scripts found at start-up: the selected one (a double click) is loaded on OK.
class AppList : public DialogController {
public:
    AppList() : DialogController("llist", "Mesh scripts", 360, 330) {
        List("table", nullptr, nullptr, 8, 8, 344, 270);
        Button("OK", "doOk", [this] {
            const bwListBox* t = table();
            if (t->selected >= 0 && t->selected < (int)names.size()) {
                const std::string name = names[(size_t)t->selected];
                LoadMeshScripts(name.c_str());
            }
            End();
        }, 184, 294, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 272, 294, 80, 24);
    }
    std::vector<std::string> names;
    bwListBox* table() const { return static_cast<bwListBox*>(Outlet("table")); }
    void set() {
        bwListBox* t = table();
        names.clear();
        for (int i = 0; i < n_array_mesh_scripts; i++)
            if (array_mesh_scripts[i]) names.emplace_back(array_mesh_scripts[i]);
        t->rowCount = 0;
        t->selected = -1;
        t->firstShown = 0;
        for (const std::string& n : names) t->AddRow(n.c_str());
    }
    // A macro's values: the script of that name (or row number) chosen, then OK.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind == DialogAnswer::Values)
            for (size_t i = 0; i < names.size(); i++)
                if (names[i] == answer.text || std::to_string(i) == answer.text) table()->selected = (int)i;
        DialogController::Answer(answer);
    }
};

template <class T>
T* shown(const char* outlet) {
    MainFrame = 0;
    auto* c = dynamic_cast<T*>(FindController(outlet));
    if (!c) ViewFocusC();
    return c;
}

}  // namespace

int DIALOGUPDATE = 0, UPDATE_FROM_WEB = 0;
std::string UpdateAddress;
bool (*DialogOpenURL)(const char* url) = nullptr;

void UpdateNoticeC() {
    auto* c = FindController("up");
    if (!c) return;
    const uint8_t frameBefore = MainFrame;
    MainFrame = 0;
    c->Outlet("disable")->value = DISABLE_WEBUPDATE_KESTOMAR != 0;
    DIALOGUPDATE = 0;
    UPDATE_FROM_WEB = 0;
    c->Present();
    while (!DIALOGUPDATE && !ShellQuit.load()) {
        usleep(1000);
        Poll();
    }
    // The box's choice is kept for the next start. No splash window exists to show.
    SaveLEVELEDITConfig();
    c->Close();
    MainFrame = frameBefore;
}

void CalcFlou(int x, int y, int targetWidth, int targetHeight, int width, int height, int* red, int* green,
              int* blue, const unsigned char* pixels) {
    const float sx = (float)(width - 2) / (float)targetWidth, sy = (float)(height - 2) / (float)targetHeight;
    int sum[3] = {0, 0, 0};
    auto px = [&](int u, int v, int c) { return (int)pixels[((size_t)v * (size_t)width + (size_t)u) * 4 + (size_t)c]; };
    for (int i = -5; i <= 5; i++)
        for (int j = -5; j <= 5; j++) {
            const float u = (float)(x + j) * sx, v = (float)(y + i) * sy;
            const int iu = (int)u, iv = (int)v;
            const bool uInside = u >= 0 && u < (float)(width - 1);
            const int edgeU = u < 0 ? 0 : width - 1;
            if (iv >= 0 && iv < height - 1) {
                if (uInside) {
                    const float fu = u - (float)iu, fv = v - (float)iv;
                    for (int c = 0; c < 3; c++) {
                        const int top = (int)((float)px(iu, iv, c) * (1 - fu) + (float)px(iu + 1, iv, c) * fu);
                        const int bottom =
                            (int)((float)px(iu, iv + 1, c) * (1 - fu) + (float)px(iu + 1, iv + 1, c) * fu);
                        sum[c] = (int)((float)sum[c] + (float)top * (1 - fv) + (float)bottom * fv);
                    }
                } else {
                    for (int c = 0; c < 3; c++) sum[c] += px(edgeU, iv, c);
                }
            } else {
                const int row = iv < 0 || v < 0 ? 0 : height - 1;
                const int col = uInside ? iu : edgeU;
                for (int c = 0; c < 3; c++) sum[c] += px(col, row, c);
            }
        }
    *red = (int)((float)sum[0] * 0.008264462f);
    *green = (int)((float)sum[1] * 0.008264462f);
    *blue = (int)((float)sum[2] * 0.008264462f);
}

bool BlurredThumbnail(const char* path, std::vector<unsigned char>* out) {
    std::free(im_thumb.data);
    im_thumb = {};
    char* text = ReadPreviewZOR(path);
    std::free(text);
    if (!im_thumb.data || im_thumb.X < 1 || im_thumb.Y < 1) return false;
    out->assign((size_t)THUMB_BLUR * THUMB_BLUR * 4, 255);
    for (int y = 0; y < THUMB_BLUR; y++)
        for (int x = 0; x < THUMB_BLUR; x++) {
            int r, g, b;
            CalcFlou(x, y, THUMB_BLUR, THUMB_BLUR, im_thumb.X, im_thumb.Y, &r, &g, &b, im_thumb.data);
            unsigned char* o = &(*out)[((size_t)y * THUMB_BLUR + (size_t)x) * 4];
            o[0] = (unsigned char)r, o[1] = (unsigned char)g, o[2] = (unsigned char)b;
        }
    std::free(im_thumb.data);
    im_thumb.data = nullptr;
    return true;
}

void RegisterTextDialogs() {
    RegisterController(std::make_unique<AppScriptEdit>());
    RegisterController(std::make_unique<AppComment>());
    RegisterController(std::make_unique<AppDebug>());
    RegisterController(std::make_unique<AppAbout>());
    RegisterController(std::make_unique<AppList>());
    RegisterController(std::make_unique<AppUpdate>());
}

void SetTextDialogPointers() {
    ScriptEditC = [](const char* text) {
        if (auto* c = shown<AppScriptEdit>("scriptedit")) {
            c->set(text);
            c->Present();
        }
    };
    CommentC = [](const char* text) {
        if (auto* c = shown<AppComment>("comment")) {
            c->set(text);
            c->Present();
        }
    };
    DebugTextC = [](const char* text) {
        if (auto* c = shown<AppDebug>("debug")) {
            c->SetText("nfo", text ? text : "");
            c->Present();
        }
    };
    AboutC = [] {
        if (auto* c = shown<AppAbout>("about")) c->Present();
    };
    ListMeshesC = [] {
        if (auto* c = shown<AppList>("llist")) {
            c->set();
            c->Present();
        }
    };
}
