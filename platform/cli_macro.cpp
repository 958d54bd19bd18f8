// `kestomar macro run`: the editor started headless, a scene loaded, the lines of a macro file run
// as if typed on the command line (and its directives as the user's menu picks, keys, answers and
// clicks), what the editor would show printed line by line, then the scene saved.
#include "platform/app.h"
#include "platform/cli.h"

#include "core/framestate.h"
#include "core/random.h"
#include "editor/bones.h"
#include "editor/commandids.h"
#include "editor/commandline.h"
#include "editor/commands.h"
#include "editor/bankbrowser.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/undo.h"
#include "editor/unsaved.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/macroswitches.h"
#include "editor/messages.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "editor/menuhooks.h"
#include "editor/dialogbridges.h"
#include "editor/prog.h"
#include "editor/scenefilecommands.h"
#include "editor/sceneload.h"
#include "platform/menus/contextmenu.h"
#include "platform/menus/mainmenu.h"
#include "platform/shell/events.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const USAGE = "usage: kestomar macro run SCENE MACRO [OUT] [--shot OUT.png] [--size WxH]\n";
constexpr int MACRO_LINE_MAX = 4095;

int currentLine = 0;

// What the editor refused while a line ran (a load or quit over changes not saved): each counts
// as a failed line.
int refusals = 0;

void shown(const char* kind, const char* text)
{
    std::printf("line %d: %s: %s\n", currentLine, kind, text);
    if (std::strcmp(kind, "refused") == 0) refusals++;
}

bool parseSize(const char* text, int* w, int* h)
{
    char tail;
    if (std::sscanf(text, "%dx%d%c", w, h, &tail) != 2) return false;
    return *w >= 16 && *w <= 16384 && *h >= 16 && *h <= 16384;
}

// The caller's folder, taken before the start-up enters the user data folder.
std::string callerFolder;

// The path from the caller's folder when it is relative; false when it cannot be made or does not
// fit the 1,024-byte path buffers.
bool absolute(const char* path, std::string* out)
{
    if (path[0] == '/') {
        *out = path;
    } else {
        if (callerFolder.empty()) return false;
        *out = callerFolder + "/" + path;
    }
    return out->size() < 1024;
}

bool readable(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The macro file whole; false when it cannot be read or is larger than 64 MB.
bool readMacro(const char* path, std::string* text)
{
    if (!readable(path)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text->append(buffer, n);
        if (text->size() > (64u << 20)) ok = false;
        if (!ok) break;
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace((unsigned char)text[i])) i++;
        size_t j = i;
        while (j < text.size() && !std::isspace((unsigned char)text[j])) j++;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

bool integer(const std::string& s, long lo, long hi, int* value)
{
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *value = (int)v;
    return true;
}

bool number(const std::string& s, float* value)
{
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (*end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The key codes of @keys.
int keyCode(const std::string& name)
{
    static const struct {
        const char* name;
        int code;
    } named[] = {
        {"shift", 329},   {"rshift", 330}, {"ctrl", 332},   {"rctrl", 333}, {"option", 335}, {"roption", 336},
        {"command", 338}, {"rcommand", 339}, {"space", 32}, {"return", 13}, {"escape", 27}, {"tab", 9},
        {"delete", 296},  {"backspace", 127}, {"pageup", 300}, {"pagedown", 301}, {"up", 256},     {"down", 257},   {"left", 258},  {"right", 259},
    };
    for (const auto& k : named)
        if (name == k.name) return k.code;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        if (integer(name.substr(1), 1, 12, &n)) return 259 + n;
    }
    if (name.size() == 1) {
        const unsigned char c = (unsigned char)name[0];
        if (c > 32 && c < 127) return std::tolower(c);
    }
    return -1;
}

struct Counts {
    long long vertices = 0, faces = 0;
    int textures = 0;
};

Counts count()
{
    Counts c;
    const ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) {
            c.vertices += z.WorldObjects[i]->nVertices;
            c.faces += z.WorldObjects[i]->nFaces;
        }
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) {
            c.vertices += z.AddedObjects[i]->nVertices;
            c.faces += z.AddedObjects[i]->nFaces;
        }
    for (int t = 0; t < SCENE_TEXTURES; t++) c.textures += z.Textures[t].used == 1;
    return c;
}

struct Run {
    int lines = 0, failed = 0;
    std::vector<int> keys;  // held for the next line or @command

    void print() const
    {
        const Counts c = count();
        std::printf("lines %d\nfailed %d\nworld %d\nadded %d\nvertices %lld\nfaces %lld\nlights %d\n"
                    "textures %d\nlog %d\nundo %d\n",
                    lines, failed, Scene.NbWorldObjects, Scene.NbAddedObjects, c.vertices, c.faces, Scene.NbLights,
                    c.textures, ScriptEdit_Log.count, UndoRecordCount());
    }

    void holdKeys()
    {
        for (int k : keys) TabKeys[k] = 1;
    }
    // Let go as the shell's snapshot records a release: the key's repeat timer back to 0 too, or
    // the text panes would repeat a released arrow every few frames.
    void releaseKeys()
    {
        for (int k : keys) TabKeys[k] = 0, timelapse[k] = 0;
        keys.clear();
    }

    // The posted work of the frame, then the tooltip the next frame would show.
    void settle()
    {
        if (RunPostedWork() < 0) std::fprintf(stderr, "kestomar macro run: line %d: commands kept posting themselves\n", currentLine);
        UpdateTooltipOnTheFly();
    }

    void bad(const std::string& text)
    {
        std::printf("line %d: bad directive: %s\n", currentLine, text.c_str());
        failed++;
    }

    // One drawn frame written as the PNG path; its report line, or empty when it failed.
    std::string shot(const std::string& path)
    {
        std::string full;
        if (!absolute(path.c_str(), &full)) {
            std::fprintf(stderr, "kestomar macro run: the path '%s' is too long\n", path.c_str());
            return "";
        }
        holdKeys();
        GAMES_PROGRAMME_PRINCIPAL_PLAY();
        releaseKeys();
        const int w = Render.WindowWidth, h = Render.WindowHeight;
        if (!AppWriteShot(full.c_str(), "macro run")) return "";
        return "shot " + full + " " + std::to_string(w) + " " + std::to_string(h);
    }

    // Turns of the main loop (the frame programme, then the clipboard's hand-over), the held keys
    // down for the first.
    void turns(int n)
    {
        holdKeys();
        for (int k = 0; k < n; k++) {
            AppTurn();
            if (k == 0) releaseKeys();
            RunPostedWork();
        }
    }

    // A press or release of button b (0 left, 1 right) as the shell's pump records one: the held
    // state and, for the left button, its press and release latches.
    static void button(int b, bool down)
    {
        const int v = down ? 1 : 0;
        if (b == 0) {
            Bouton[0] = MyUI.buttonLeft = v;
            mouseDown = MyUI.mouseDownLatch = v;
            mouseUp = MyUI.mouseUpLatch = 1 - v;
        } else {
            Bouton[1] = MyUI.buttonRight = v;
        }
    }

    void command(const std::string& text, const std::vector<std::string>& w)
    {
        if (w.size() < 2 || w.size() > 3) return bad(text);
        int id = -1, param = 0;
        if (!integer(w[1], -2147483647L, 2147483647L, &id)) id = MenuActionId(w[1].c_str());
        if (id < 0 && !integer(w[1], -2147483647L, 2147483647L, &id)) return bad(text);
        if (w.size() == 3 && !integer(w[2], -2147483647L, 2147483647L, &param)) return bad(text);
        holdKeys();
        const bool threaded = isNeededMultiThreadFunc(id);
        if (!RunCommandGuarded(id, param)) std::printf("line %d: refused: %s\n", currentLine, text.c_str());
        releaseKeys();
        if (threaded) std::printf("line %d: %s\n", currentLine, LastCommandCancelled ? "cancelled" : "not cancelled");
    }

    // @panel "TITLE" CODE: the code as a press on that panel's item gives it, routed by the
    // panel's title (not logged).
    void panel(const std::string& text)
    {
        const size_t open = text.find('"');
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) return bad(text);
        const std::string title = text.substr(open + 1, close - open - 1);
        const std::vector<std::string> rest = words(text.substr(close + 1));
        int code = 0;
        if (rest.size() != 1 || !integer(rest[0], 0, 2147483647L, &code)) return bad(text);
        holdKeys();
        const bool routed = PressPanelItem(title.c_str(), (unsigned)code);
        releaseKeys();
        if (!routed) return bad(text);
    }

    void select(const std::string& text, const std::vector<std::string>& w)
    {
        if (w.size() < 3 || (w[1] != "world" && w[1] != "added")) return bad(text);
        const bool added = w[1] == "added";
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        std::vector<int> picks;
        for (size_t k = 2; k < w.size(); k++) {
            int i = 0;
            if (!integer(w[k], 0, n - 1, &i)) return bad(text);
            picks.push_back(i);
        }
        TOGGLE_ADDED = added ? 1 : 0;
        for (int& s : WorldObjectSelected) s = 0;
        for (int i : picks) WorldObjectSelected[i] = 1;
        if (Scene.CurrentWorldObject != picks[0]) Scene.PreviousWorldObject = Scene.CurrentWorldObject;
        Scene.CurrentWorldObject = picks[0];
        TOGGLE_SELECTION = picks.size() > 1 ? 1 : 0;
    }

    void texture(const std::string& text, const std::vector<std::string>& w)
    {
        int slot = 0;
        if (w.size() != 2 || !integer(w[1], 0, SCENE_TEXTURES - 1, &slot) || Scene.Textures[slot].used != 1)
            return bad(text);
        NBRE_TEXTURES_TRENDER = InitTRenderTexturesEditor();
        for (int e = 0; e < NBRE_TEXTURES_TRENDER; e++)
            if (CORRESPONDACE_TEXTURE[e] == slot) {
                SELECTED_TEXTURE = e;
                RENDER_SELECTED_TEXTURE = slot;
                return;
            }
        bad(text);
    }

    // @fresh: a new empty scene as the start of a run has it (its log, undo history, random
    // table, modes and selection too), so that one file may run several cases from one start.
    void fresh()
    {
        doNewZOR();
        initrandom();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        for (int& s : WorldObjectSelected) s = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
    }

    // @digest NAME: "digest NAME HASH", the 64-bit FNV-1a hash of the bytes the scene saves to
    // (written to a scratch file, then removed). The scratch save is not the user's: the scene's
    // file name and folder, the recent files and the options file are left as they were.
    void digest(const std::string& name)
    {
        char path[] = "/tmp/kestomar-digest-XXXXXX.zor";
        const int fd = mkstemps(path, 4);
        if (fd < 0) {
            std::printf("line %d: failed: no scratch file for @digest\n", currentLine);
            failed++;
            return;
        }
        close(fd);
        std::free(image_thumbnail);
        image_thumbnail = nullptr;
        size_thumbnail = 0;
        thumbnails_filename[0] = 0;
        unsigned long long h = 1469598103934665603ull;
        bool ok = DoSaveZOR(path, false);
        if (FILE* f = ok ? std::fopen(path, "rb") : nullptr) {
            std::vector<unsigned char> block(1 << 16);
            for (size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;)
                for (size_t i = 0; i < n; i++) h = (h ^ block[i]) * 1099511628211ull;
            ok = !std::ferror(f);
            std::fclose(f);
        } else {
            ok = false;
        }
        std::remove(path);
        if (!ok) {
            std::printf("line %d: failed: the scene could not be saved for @digest\n", currentLine);
            failed++;
            return;
        }
        std::printf("digest %s %016llx\n", name.c_str(), h);
    }

    void directive(const std::string& text)
    {
        const std::vector<std::string> w = words(text);
        const std::string& d = w[0];
        if (d == "@command") return command(text, w);
        if (d == "@keys") {
            if (w.size() < 2) return bad(text);
            std::vector<int> codes;
            for (size_t k = 1; k < w.size(); k++) {
                const int c = keyCode(w[k]);
                if (c < 0) return bad(text);
                codes.push_back(c);
            }
            keys.insert(keys.end(), codes.begin(), codes.end());
            return;
        }
        if (d == "@answer") {
            const size_t at = text.find("@answer") + 7;
            const size_t start = text.find_first_not_of(" \t", at);
            std::vector<std::string> values;
            if (start == std::string::npos || !AnswerWords(text.substr(start), &values)) return bad(text);
            QueueMacroAnswer(text.substr(start));
            return;
        }
        if (d == "@module") {
            // Posted as the modules menu posts it: the next frame starts it (do_EXEC).
            const size_t at = text.find("@module") + 7;
            const size_t start = text.find_first_not_of(" \t", at);
            if (start == std::string::npos) return bad(text);
            const std::string name = text.substr(start);
            for (int i = 0; i < nModulesApp; i++)
                if (name == ModulesApp[i].name) {
                    do_EXEC = i;
                    return;
                }
            return bad(text);
        }
        if (d == "@context") {
            // The item of the context menu of a kind at the end of the path, chosen as a click
            // chooses it: "@context 105 Operations>Duplicate".
            int kind = 0;
            if (w.size() < 3 || !integer(w[1], 0, 1 << 30, &kind)) return bad(text);
            const size_t start = text.find_first_not_of(" \t", text.find(w[1], text.find("@context") + 8) + w[1].size());
            if (start == std::string::npos || !AppView.buildMenu(kind)) return bad(text);
            const int item = ContextItemByPath(MenuPathOf(text.substr(start)));
            if (item < 0) return bad(text);
            ContextMenuRunAction(item);
            return;
        }
        if (d == "@menu") {
            // The item of the menu bar at the end of the path, chosen as a click chooses it: its
            // command is posted for the next frame.
            const size_t at = text.find("@menu") + 5;
            const size_t start = text.find_first_not_of(" \t", at);
            if (start == std::string::npos) return bad(text);
            const int item = MenuItemByPath(MenuPathOf(text.substr(start)));
            if (item < 0) return bad(text);
            MenuRunAction(item);
            return;
        }
        if (d == "@select") return select(text, w);
        if (d == "@texture") return texture(text, w);
        if (d == "@set") {
            // A number switch of the editor's table (editor/macroswitches.cpp): the switches that
            // panels and tool toggles set in a window.
            if (w.size() != 3 || !SetMacroSwitch(w[1], w[2])) return bad(text);
            return;
        }
        if (d == "@replicate") {
            // A copy of world or added object N into the placing tool's first slot, as the bank's
            // pick puts one there.
            int n = 0;
            const bool added = w.size() == 3 && w[1] == "added";
            if (w.size() != 3 || (!added && w[1] != "world")) return bad(text);
            const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
            CObject3D* const* list = added ? Scene.AddedObjects : Scene.WorldObjects;
            if (!integer(w[2], 0, count - 1, &n) || !list[n]) return bad(text);
            PushReplicate(list[n]->Duplicate2());
            return;
        }
        if (d == "@panel") return panel(text);
        if (d == "@cancel") {
            int k = 0;
            if (w.size() != 2 || !integer(w[1], 1, 1000000000L, &k)) return bad(text);
            CancelAtProgressCall = k;
            return;
        }
        if (d == "@mouse") {
            int x = 0, y = 0;
            if (w.size() != 3 || !integer(w[1], -100000, 100000, &x) || !integer(w[2], -100000, 100000, &y))
                return bad(text);
            xMouse = MyUI.mouseX = x;
            yMouse = MyUI.mouseY = y;
            return;
        }
        if (d == "@button") {
            // A button pressed (down) or let go (up) from the next turn on: "@button left|right
            // down|up" (the left one without its name).
            const bool named = w.size() == 3;
            if ((w.size() != 2 && !named) || (named && w[1] != "left" && w[1] != "right")) return bad(text);
            const std::string& state = w.back();
            if (state != "down" && state != "up") return bad(text);
            button(named && w[1] == "right" ? 1 : 0, state == "down");
            return;
        }
        if (d == "@click") {
            // "@click X Y": the pointer at X Y, the left button down for one turn, then up for one.
            int x = 0, y = 0;
            if (w.size() != 3 || !integer(w[1], -100000, 100000, &x) || !integer(w[2], -100000, 100000, &y))
                return bad(text);
            xMouse = MyUI.mouseX = x;
            yMouse = MyUI.mouseY = y;
            button(0, true);
            turns(1);
            button(0, false);
            turns(1);
            return;
        }
        if (d == "@camera") {
            float v[6];
            if (w.size() != 7) return bad(text);
            for (int k = 0; k < 6; k++)
                if (!number(w[(size_t)k + 1], &v[k])) return bad(text);
            Camera = vmake(v[0], v[1], v[2]);
            Target = vmake(v[3], v[4], v[5]);
            return;
        }
        if (d == "@type") {
            // "@type TEXT": the text after the one space typed a character a turn, as the input
            // snapshot records a typed character (KeyDown with it as LastKeyDown); held keys are
            // down for the first.
            const size_t at = text.find("@type") + 5;
            if (at + 1 >= text.size() || text[at] != ' ') return bad(text);
            const std::string typed = text.substr(at + 1);
            for (unsigned char c : typed)
                if (c < 32 || c > 126) return bad(text);
            holdKeys();
            for (size_t k = 0; k < typed.size(); k++) {
                KeyDown = 1;
                LastKeyDown = (unsigned char)typed[k];
                AppTurn();
                KeyDown = 0;
                if (k == 0) releaseKeys();
                RunPostedWork();
            }
            return;
        }
        if (d == "@frame") {
            int n = 0;
            if (w.size() != 2 || !integer(w[1], 1, 100000, &n)) return bad(text);
            turns(n);
            return;
        }
        if (d == "@shot") {
            if (w.size() != 2) return bad(text);
            const std::string report = shot(w[1]);
            if (report.empty())
                failed++;
            else
                std::printf("%s\n", report.c_str());
            return;
        }
        if (d == "@fresh" && w.size() == 1) return fresh();
        if (d == "@digest" && w.size() == 2) return digest(w[1]);
        if (d == "@print" && w.size() == 1) return print();
        if (d == "@log" && w.size() == 1) {
            for (int k = 0; k < ScriptEdit_Log.count; k++)
                std::printf("log %d: %s\n", k, ScriptEdit_Log.lines[k] ? ScriptEdit_Log.lines[k] : "");
            return;
        }
        bad(text);
    }

    void typed(const std::string& text)
    {
        lines++;
        holdKeys();
        const CommandLineResult r = CommandLineReturn(text.c_str());
        releaseKeys();
        if (r == CommandLineResult::Refused) {
            std::printf("line %d: refused: %s\n", currentLine, text.c_str());
            failed++;
        } else if (r == CommandLineResult::Failed) {
            std::printf("line %d: failed: %s\n", currentLine, text.c_str());
            failed++;
        }
    }

    void line(const std::string& raw)
    {
        std::string text = raw;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#') return;
        if (text.size() > (size_t)MACRO_LINE_MAX) {
            lines++;
            failed++;
            std::printf("line %d: failed: a line of %zu characters (at most %d)\n", currentLine, text.size(),
                        MACRO_LINE_MAX);
            return;
        }
        refusals = 0;
        if (text[first] == '@')
            directive(text.substr(first));
        else
            typed(text);
        settle();
        failed += refusals;
        refusals = 0;
    }
};

// The scene saved as OUT (".zor" added unless OUT ends in it); false with the reason on stderr.
bool save(const char* out)
{
    // As the save dialog's action: default options, no thumbnail.
    std::free(image_thumbnail);
    image_thumbnail = nullptr;
    size_thumbnail = 0;
    thumbnails_filename[0] = 0;
    if (!DoSaveZOR(out)) {
        std::fprintf(stderr, "kestomar macro run: '%s' could not be written\n", out);
        return false;
    }
    // The save names the scene after the file it wrote, which has the extension added when OUT
    // lacks it.
    struct stat st;
    const long long bytes = stat(ZOR_FILENAME, &st) == 0 ? (long long)st.st_size : -1;
    std::printf("saved %s bytes %lld\n", ZOR_FILENAME, bytes);
    return true;
}

}  // namespace

int cli_macro(int argc, char** argv)
{
    char here[1024];
    callerFolder = getcwd(here, sizeof here) ? here : "";
    if (argc < 2 || std::strcmp(argv[1], "run") != 0) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const char* positional[3] = {nullptr, nullptr, nullptr};
    int npositional = 0;
    const char* shotPath = nullptr;
    EditRun run;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            shotPath = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (!parseSize(argv[++i], &run.width, &run.height)) {
                std::fprintf(stderr, "kestomar macro run: --size takes WxH, each side 16 to 16384 (got '%s')\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--shot") == 0 || std::strcmp(argv[i], "--size") == 0) {
            std::fprintf(stderr, "kestomar macro run: %s needs a value\n%s", argv[i], USAGE);
            return 2;
        } else if ((argv[i][0] == '-' && argv[i][1] != 0) || npositional == 3) {
            std::fprintf(stderr, "kestomar macro run: unexpected argument '%s'\n%s", argv[i], USAGE);
            return 2;
        } else {
            positional[npositional++] = argv[i];
        }
    }
    if (npositional < 2) {
        std::fprintf(stderr, "kestomar macro run: SCENE and MACRO are needed\n%s", USAGE);
        return 2;
    }
    const bool empty = std::strcmp(positional[0], "-") == 0;
    std::string scene, macro, out, shot;
    if ((!empty && !absolute(positional[0], &scene)) || !absolute(positional[1], &macro) ||
        (positional[2] && !absolute(positional[2], &out)) || (shotPath && !absolute(shotPath, &shot))) {
        std::fprintf(stderr, "kestomar macro run: a path is longer than 1023 bytes\n");
        return 1;
    }
    if (!empty && !readable(scene.c_str())) {
        std::fprintf(stderr, "kestomar macro run: cannot read %s\n", positional[0]);
        return 1;
    }
    std::string text;
    if (!readMacro(macro.c_str(), &text)) {
        std::fprintf(stderr, "kestomar macro run: cannot read %s\n", positional[1]);
        return 1;
    }
    // The headless start-up of `edit --shot`: its window size (--size's, shot or not), the stepping
    // clock.
    run.headless = true;
    if (!AppStart(run) || !AppInit()) {
        AppKill();
        return 1;
    }
    initrandom();
    if (empty) doNewZOR();
    if (!empty && !LoadSceneAction(scene.c_str())) {
        std::fprintf(stderr, "kestomar macro run: %s: %s\n", positional[0], LoadZORFailed.c_str());
        AppKill();
        return 1;
    }
    MacroRunning = true;
    MacroShown = shown;
    Run r;
    size_t at = 0;
    // A quit signal (SIGTERM, SIGINT, SIGHUP) or the menu's Quit ends the run after the line it came
    // in (a worker command cancelled by it), as it ends the editor: OUT and the shot are not
    // written.
    bool quit = false;
    for (currentLine = 1; at <= text.size() && !quit; currentLine++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at || end < text.size()) r.line(text.substr(at, end - at));
        at = end + 1;
        // A quit of the user (the menu's Quit) asks first, as in the window.
        refusals = 0;
        if (QuitNow()) {
            quit = true;
            std::printf("line %d: stopped: a quit ended the run\n", currentLine);
        }
        r.failed += refusals;
        refusals = 0;
    }
    currentLine = 0;
    r.print();
    // The shot first, so that a shot that fails leaves OUT untouched; the lines in their order.
    std::string shotReport;
    bool written = !quit && (!shotPath || !(shotReport = r.shot(shot)).empty());
    if (written && !out.empty()) written = save(out.c_str());
    if (written && !shotReport.empty()) std::printf("%s\n", shotReport.c_str());
    MacroShown = nullptr;
    MacroRunning = false;
    ClearMacroAnswers();
    AppKill();
    if (!written) return 1;
    return r.failed > 0 ? 1 : 0;
}
