// Small system services of the scene scripts.
#include "scriptlib/script_services.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "animation/keyframes.h"
#include "core/messages.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "scriptlib/runservices.h"
#include "core/framestate.h"
#include "core/random.h"
#include "gui/panel.h"
#include "modelling/randomtexture.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/textures.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_vars.h"
#include "softrender/raytrace.h"

// Text kept between the clipboard calls, so that the add functions can extend it. putClip ends
// what it writes with a zero, and the next append relies on finding that zero.
char bufferclip[CLIPBOARD_BYTES];
// Non-zero makes script_setstringclip and script_addstringclip write the line format;
// script_addstringclipln uses that format whatever the value.
int clipboardln = 0;
int VALUE_MEMORY_RECENT_ANDROID = 1;
int RESTART_ENABLE = 1;
// script_set_machine_state stores 1 for an argument of 1 and 0 for anything else.
int MACHINE_STATE = 1;

namespace {

const char* textOf(const Variable& v) { return v.text ? v.text : ""; }

// The bytes of a text argument: its buffer's size when it has one, else up to its terminator.
size_t textBytes(const Variable& v)
{
    if (!v.text) return 0;
    // A positive length caps the scan, so a buffer filled to its end without a zero is not read
    // past.
    return v.length > 0 ? strnlen(v.text, (size_t)v.length) : strlen(v.text);
}

// A table value v, then w for wide ranges.
unsigned wide() { return (unsigned)staticrandom() + 32768u * (unsigned)staticrandom(); }

}  // namespace

// ---- The fixed random table ----

int script_rand(Variable* a)
{
    const int range = a[0].intValue;
    // Returns before drawing: a modulo by 0 is undefined, and no table value is used up.
    if (range == 0) return 0;
    // One draw is enough for a small range: 27 with a range of 10 gives 7. From 32768 up, a single
    // draw would not reach the higher results, hence wide.
    if (range < 32768) return (int)((unsigned)staticrandom() % (unsigned)range);
    return (int)(wide() % (unsigned)range);
}

int script_randsign(Variable* a)
{
    const int range = a[0].intValue;
    // INT_MIN doubles to 0 in 32 bits: no range at all.
    if (range == 0 || range == INT_MIN) return 0;
    // Doubled as unsigned because a signed overflow would be undefined.
    const int r = (int)(2u * (unsigned)range);
    // With a range of 10, r is 20 and a draw of 27 gives 7 - 10 = -3. Results run from -range to
    // range - 1, so range itself is not reached. The subtraction wraps as unsigned and the cast to
    // int brings back the sign.
    if (r < 32768) return (int)((unsigned)staticrandom() % (unsigned)r - (unsigned)range);
    return (int)(wide() % (unsigned)r - (unsigned)range);
}

float script_floatrand(Variable*) { return (float)staticrandom() * (1.0f / 32767.0f); }
float script_floatrand2(Variable* a) { return (float)staticrandom() * (1.0f / 32767.0f) * a[0].floatValue; }
float script_floatrand3(Variable* a)
{
    // A draw of 0 gives minus the argument and 32767 gives about plus the argument, so an argument
    // of 5 spans -5 to 5.
    return (float)staticrandom() * (2.0f / 32767.0f) * a[0].floatValue - a[0].floatValue;
}

int script_getrandom(Variable* a)
{
    // Seeds the C library's generator on the first call alone; seeding at each call would repeat
    // the same number within one second. These values change from run to run, unlike those from
    // the fixed table.
    static bool initrand = false;
    if (!initrand) {
        std::srand((unsigned)std::time(nullptr));
        initrand = true;
    }
    const int range = a[0].intValue;
    if (range == 0) return 0;
    // rand is never negative and % takes the sign of its left side, so a range of -7 gives 0 to 6
    // just as 7 does.
    return std::rand() % range;
}

// ---- The clipboard ----

namespace {

// Passes the whole buffer with its length, terminator not counted. Callers run putClip first when
// they have new text.
void handClip() { SCRIPT_SETCLIP(bufferclip, (int)strnlen(bufferclip, sizeof bufferclip)); }

// t in the line format, or as it is.
std::string lineOf(const char* s, size_t n, bool format, bool dropLast)
{
    if (!format) return std::string(s, n);
    // The line end goes: its last character, and the CR of a CR LF (script literals write "\n"
    // as CR LF).
    if (dropLast && n > 0 && s[--n] == '\n' && n > 0 && s[n - 1] == '\r') n--;
    // Builds a source-style line: a tab, the text in quotes with a written-out backslash n before
    // the closing quote, then a real line feed. The text ab followed by CR LF, with dropLast, ends
    // up as just ab between the quotes.
    std::string r = "\t\"";
    r.append(s, n);
    r += "\\n\"\n";
    return r;
}

void putClip(const std::string& t, bool append)
{
    size_t at = append ? strnlen(bufferclip, sizeof bufferclip) : 0;
    // One byte is kept for the terminator: with 3 bytes already held, room is the buffer size
    // minus 4. Longer text is cut to fit, without an error. An append needs a zero inside the
    // buffer, otherwise at would equal the full size and room would wrap.
    size_t room = sizeof bufferclip - 1 - at;
    size_t n = t.size() < room ? t.size() : room;
    memcpy(bufferclip + at, t.data(), n);
    bufferclip[at + n] = 0;
}

}  // namespace

int script_setclip(Variable* a)
{
    Fonction* f = function_in_execution;
    // The argument is the name of a string variable, not the text to copy. When it names none, the
    // buffer is left alone and its old text is handed over again.
    Variable* v = f && a[0].text ? f->QuelleVar(a[0].text) : nullptr;
    if (v && v->type == VAR_STRING && v->text) putClip(std::string(v->text, textBytes(*v)), false);
    handClip();
    return 0;
}

int script_toggleclip(Variable* a)
{
    clipboardln = a[0].intValue;
    return 0;
}

int script_setstringclip(Variable* a)
{
    // The false at the end replaces the buffer, where script_addstringclip passes true to append.
    // dropLast has an effect in the line format alone.
    putClip(lineOf(textOf(a[0]), textBytes(a[0]), clipboardln != 0, true), false);
    handClip();
    return 0;
}

int script_addstringclip(Variable* a)
{
    putClip(lineOf(textOf(a[0]), textBytes(a[0]), clipboardln != 0, true), true);
    handClip();
    return 0;
}

int script_addstringclipln(Variable* a)
{
    // Keeps the last character, since this call's text is taken without its own line end; the
    // format adds one.
    putClip(lineOf(textOf(a[0]), textBytes(a[0]), true, false), true);
    handClip();
    return 0;
}

// ---- The noise texture table ----

namespace {

// The permutation of the improved noise.
const unsigned char perm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
    142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
    219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
    175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
    76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
    227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
    185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
    145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
    45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

// Byte offset of a texel of 4 bytes. The masks wrap coordinates modulo 256, negative ones too: x =
// -1 reads column 255 and x = 257 reads column 1.
int texel(int x, int y) { return ((y & 255) * RANDOM_TEXTURE_SIDE + (x & 255)) * 4; }

}  // namespace

int script_texture_rand(Variable*)
{
    C3DAPIBASE* R = TheClass3DAPI;
    if (!R) return 0;
    // Texture 999 is freed before it is created again under the same number from ptr_rand.
    // script_shake_rand and script_reset_rand change the table alone, so this call is what builds
    // a texture from their result.
    R->FreeTexture(999);
    R->SetParams(7, 16);
    R->CreateTexture(999, RANDOM_TEXTURE_SIDE, ptr_rand, RANDOM_TEXTURE_SIDE, 0);  // no alpha
    return 0;
}

int script_reset_rand(Variable*)
{
    // sizeof ptr_rand is the size of the whole table, which holds only while ptr_rand is declared
    // as an array and not as a pointer. pos_RAND is not touched; script_raz_rand resets that.
    memcpy(ptr_rand, ptr_rand_backup, sizeof ptr_rand);
    return 0;
}

int script_shake_rand(Variable* a)
{
    const int n = a[0].intValue;
    if (n <= 0) return 0;
    // perm applied n times, by squaring: any count costs a few hundred steps.
    unsigned char map[256], power[256], next[256];
    for (int v = 0; v < 256; v++) {
        map[v] = (unsigned char)v;
        power[v] = perm[v];
    }
    // One round per bit of n, at most 31. For n = 5, binary 101, map takes power at the first
    // round (perm once) and at the third (perm four times), which makes five applications. The
    // order does not matter, because powers of one permutation commute.
    for (unsigned k = (unsigned)n; k; k >>= 1) {
        if (k & 1)
            for (int v = 0; v < 256; v++) map[v] = power[map[v]];
        // Squared into next first: writing into power directly would mix old and new entries
        // within the same pass.
        for (int v = 0; v < 256; v++) next[v] = power[power[v]];
        memcpy(power, next, sizeof power);
    }
    // Replaces byte 0 of each texel through the combined map. This pass must finish before the
    // next one, which copies the new values.
    for (int i = 0; i < RANDOM_TEXTURE_SIDE * RANDOM_TEXTURE_SIDE; i++) ptr_rand[i * 4] = map[ptr_rand[i * 4]];
    // Byte 1 becomes byte 0 of the texel PRIME1 columns and PRIME2 rows back, with wrap-around, so
    // one lookup of a texel yields two values that belong to distant places.
    for (int y = 0; y < RANDOM_TEXTURE_SIDE; y++)
        for (int x = 0; x < RANDOM_TEXTURE_SIDE; x++)
            ptr_rand[texel(x + PRIME1, y + PRIME2) + 1] = ptr_rand[texel(x, y)];
    return 0;
}

int script_get_prime_rand_texture1(Variable* a) { return ptr_rand[texel(a[0].intValue, a[1].intValue)]; }
// After a shake, this value at (x + PRIME1, y + PRIME2) equals what script_get_prime_rand_texture1
// gives at (x, y).
int script_get_prime_rand_texture2(Variable* a) { return ptr_rand[texel(a[0].intValue, a[1].intValue) + 1]; }
int script_ofs_rand(Variable*) { return pos_RAND; }
int script_raz_rand(Variable*)
{
    pos_RAND = 0;
    return 0;
}
int script_get_recentmodible(Variable*) { return VALUE_MEMORY_RECENT_ANDROID; }

// ---- Flood fills ----

int BFS(char* grid, int w, int h, int x, int y, char c, int mask, int diagonal)
{
    // A start outside the grid or an empty grid fills nothing and answers 0; the code below
    // indexes without further checks on the start.
    if (!grid || w <= 0 || h <= 0 || x < 0 || y < 0 || x >= w || y >= h) return 0;
    const size_t cells = (size_t)w * (size_t)h;
    std::vector<unsigned char> visited(cells, 0);
    // Holds the region alone, spaces elsewhere; with mask set it replaces the grid at the end.
    std::vector<char> out(cells, ' ');
    std::deque<int> queue;
    // Read before the first write, since the fill overwrites this very cell.
    const char t = grid[x + (size_t)w * y];
    visited[x + (size_t)w * y] = 1;
    queue.push_back(x + w * y);
    // The first four steps are the straight neighbours and the last four the diagonal ones, so the
    // count chosen below selects 4-way or 8-way spreading without a second table.
    static const int dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    static const int dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    const int neighbours = diagonal ? 8 : 4;
    while (!queue.empty()) {
        const int p = queue.front();
        queue.pop_front();
        grid[p] = c;
        out[p] = c;
        // Column and row are recovered from the index so that a step off the left or right edge is
        // rejected instead of landing on the next row.
        const int px = p % w, py = p / w;
        for (int k = 0; k < neighbours; k++) {
            const int nx = px + dx[k], ny = py + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const int q = nx + w * ny;
            // Cells are marked when queued, so a cell enters the queue once. The colour test
            // cannot replace the mark: when c equals t, filled cells would still match.
            if (visited[q] || grid[q] != t) continue;
            visited[q] = 1;
            queue.push_back(q);
        }
    }
    // With rows aab and bba, a start at (0, 0) and c = x, 4-way spreading leaves xx and a space on
    // the first row and three spaces on the second. Without mask the other cells keep their
    // characters.
    if (mask) memcpy(grid, out.data(), cells);
    int n = 0;
    // For a c other than a space this is the number of cells filled: 2 in the rows aab and bba
    // from (0, 0) going 4-way, 3 going 8-way, because (2, 1) touches (1, 0) at a corner.
    for (char v : out) n += v == c;
    return n;
}

namespace {

int fill(Variable* a, int mask, int diagonal)
{
    const int w = a[3].intValue, h = a[4].intValue;
    if (!a[0].text || w <= 0 || h <= 0) return 0;
    // The grid must lie inside the string's storage.
    const int64_t room = a[0].length > 0 ? a[0].length : (int64_t)strlen(a[0].text);
    // Multiplied in 64 bits: 65536 by 65536 would come out as 0 in 32 bits and pass the test. A
    // grid larger than the string is refused with 0 and left unchanged.
    if ((int64_t)w * h > room) return 0;
    // The grid is the script's own string, changed in place. The fill character is the low byte of
    // its argument, so 321 gives 65.
    return BFS(a[0].text, w, h, a[1].intValue, a[2].intValue, (char)(a[5].intValue & 255), mask, diagonal);
}

}  // namespace

// In these four, the 2 stands for masking and the b for diagonal spreading.
int script_bfs1(Variable* a) { return fill(a, 0, 0); }
int script_bfs2(Variable* a) { return fill(a, 1, 0); }
int script_bfs1b(Variable* a) { return fill(a, 0, 1); }
int script_bfs2b(Variable* a) { return fill(a, 1, 1); }

// ---- Program state, maths and clocks ----

namespace {
// Null while no script function executes; the callers below then do nothing and answer 0.
Program* runningProgram()
{
    Fonction* f = function_in_execution;
    return f ? f->program : nullptr;
}
}  // namespace

int script_reinit(Variable*)
{
    if (Program* p = runningProgram()) {
        p->ReInit();
        p->CleanupFuncs();
    }
    return 0;
}

int script_cleanup_funcs(Variable*)
{
    if (Program* p = runningProgram()) p->CleanupFuncs();
    return 0;
}

int script_cleanup_mainfuncs(Variable*)
{
    if (Program* p = runningProgram()) p->CleanupMainFuncs();
    return 0;
}

int script_cleanup_var(Variable* a)
{
    Program* p = runningProgram();
    if (p && a[0].text) p->CleanupVariableGlobale(a[0].text);
    return 0;
}

// Results are in radians, and an argument outside -1 to 1 gives NaN here and in script_asin.
float script_acos(Variable* a) { return acosf(a[0].floatValue); }
float script_asin(Variable* a) { return asinf(a[0].floatValue); }
float script_atan(Variable* a) { return atanf(a[0].floatValue); }
// The first argument is y and the second x: (1, 0) gives about 1.5708.
float script_atan2(Variable* a) { return atan2f(a[0].floatValue, a[1].floatValue); }

int script_setanimdt(Variable* a)
{
    ANIM_DT = a[0].floatValue;
    return 0;
}
float script_getanimdt(Variable*) { return ANIM_DT; }

int script_timeinit(Variable*)
{
    TimeInit();
    // The time step goes back to 1 along with the clock, so no step measured earlier carries over.
    LEVELEDIT_TIME_DT = 1.0f;
    return 0;
}

int script_reset_timer(Variable* a) { return script_timeinit(a); }

int script_toggle_restart(Variable* a)
{
    RESTART_ENABLE = a[0].intValue;
    return 0;
}

// ---- Logs and toggles ----

int script_logstr(Variable*) { return 0; }
int script_logstri(Variable*) { return 0; }
int script_logstrf(Variable*) { return 0; }

int script_fn_log(Variable* a)
{
    // The text is copied to its measured length first, because its buffer may have no terminator
    // within that length while LIB3DLog gets a C string.
    if (LOGING) LIB3DLog(std::string(textOf(a[0]), textBytes(a[0])).c_str());
    return 0;
}

int script_fn_logi(Variable* a)
{
    if (!LOGING) return 0;
    char s[32];
    snprintf(s, sizeof s, "(%d)", a[0].intValue);
    LIB3DLog(s);
    return 0;
}

int script_fn_logi8(Variable* a)
{
    if (!LOGING) return 0;
    // Two bars, eight marks and the terminator make 11 bytes.
    char s[11];
    s[0] = '|';
    // Reads eight arguments: 1, -1 and six zeros give |ox......|, and a value other than 1 or -1
    // also shows as a dot.
    for (int i = 0; i < 8; i++) s[1 + i] = a[i].intValue == -1 ? 'x' : a[i].intValue == 1 ? 'o' : '.';
    s[9] = '|';
    s[10] = 0;
    LIB3DLog(s);
    return 0;
}

int script_param_state(Variable* a)
{
    // The order here defines the script's option numbers 1 to 8 and differs from the order of the
    // panel's rows. Option 4 is TAG_ANIM_SHOWGRID, for instance, which row 17 shows.
    int* toggles[8] = {&TAG_ANIM_DRAWENV, &TAG_ANIM_CAMERA, &TAG_ANIM_SHOWINFOS, &TAG_ANIM_SHOWGRID,
                       &TAG_ANIM_EXECUTESCRIPT, &TAG_ANIM_SINGLE, &TAG_ANIM_LIGHTS, &TAG_ANIM_OBJINFOS};
    const int n = a[0].intValue;
    // A number outside 1 to 8 changes no option, but the rows are still refreshed.
    if (n >= 1 && n <= 8) *toggles[n - 1] = a[1].intValue;
    // Whatever n, the panel's check rows show the eight options, each row found by its id.
    WPanel* p = SCRIPT_GET_PANEL_BY_NAME ? SCRIPT_GET_PANEL_BY_NAME("Render Parameters / Animations") : nullptr;
    if (!p) return 0;
    const struct {
        int id;
        const int* option;
    } rows[] = {{17, &TAG_ANIM_SHOWGRID},     {18, &TAG_ANIM_SHOWINFOS}, {19, &TAG_ANIM_EXECUTESCRIPT},
                {20, &TAG_ANIM_SINGLE},       {21, &TAG_ANIM_LIGHTS},    {22, &TAG_ANIM_OBJINFOS},
                {23, &TAG_ANIM_DRAWENV},      {24, &TAG_ANIM_CAMERA}};
    // For each id the first item with that code gets the option's value; an id the panel lacks is
    // passed over.
    for (const auto& r : rows)
        for (int i = 0; i < p->item_count; i++)
            if (p->items[i].code == r.id) {
                p->items[i].value = *r.option;
                break;
            }
    return 0;
}

int script_set_depth_env(Variable* a)
{
    NITER_ENVPHYSIC = a[0].intValue;
    return 0;
}

// ---- Progress, render states, lights ----

float progress_value = -1.0f;

namespace {

void fnct_progress_fn(float x)
{
    if (SetValueProgressBar) SetValueProgressBar(x);
}

void fnct_progress_fn_custom(float x)
{
    // Passes a value on only when it is more than 0.1 above the last one passed. From the start
    // value -1, 0 goes through, then 0.05 is dropped and 0.2 goes through. Falling values are
    // dropped until script_progress_custom resets progress_value.
    if (!(x > progress_value + 0.1f)) return;
    progress_value = x;
    Fonction* c = customfn;
    // Without a script function, or with one that takes no parameter to receive the value, the
    // progress goes to the standard bar.
    if (c && c->nbParams > 0) {
        // Both number fields of the first parameter are written before the call; the whole one is
        // cut, so 2.7 gives 2.
        c->params[0].floatValue = x;
        c->params[0].intValue = (int)x;
        c->intExecute(nullptr, nullptr);
    } else {
        fnct_progress_fn(x);
    }
}

}  // namespace

int script_progress(Variable*)
{
    // The callback belongs to the function now executing, not to the whole program.
    if (function_in_execution) function_in_execution->progressCallback = fnct_progress_fn;
    return 0;
}

int script_progress_custom(Variable* a)
{
    Fonction* f = function_in_execution;
    // Reset before the early return, so neither an old level nor the function chosen by an earlier
    // call stays in force.
    progress_value = -1.0f;
    customfn = nullptr;
    if (!f) return 0;
    f->progressCallback = fnct_progress_fn_custom;
    // An unknown name ends with customfn null, and progress then falls back to the bar. Excluding
    // f itself keeps a function from being called as its own progress callback.
    const int k = a[0].text ? f->QuelleFonction(a[0].text) : -1;
    Fonction* c = k >= 0 ? f->FonctionAt(k) : nullptr;
    // Only a script function of the program: a built-in's record runs no statements.
    customfn = c && c->builtinKind == 0 && c != f ? c : nullptr;
    return 0;
}

int script_set_matrix_world_id(Variable*)
{
    if (TheClass3DAPI) TheClass3DAPI->LoadWorldMatrixId();
    return 0;
}

int script_set_shaders_reset(Variable* a)
{
    const int n = a[0].intValue;
    if (n < 0 || n >= SCENE_USER_SHADERS) return -1;
    // An empty shader slot is not an error and answers 0; -1 is kept for a number out of range.
    if (ActualScene && ActualScene->UserShaders[n]) ActualScene->UserShaders[n]->resetAssignation();
    return 0;
}

int script_set_textureoff(Variable*)
{
    if (TheClass3DAPI) TheClass3DAPI->SetParams(5, 0);
    return 0;
}

int script_set_texture(Variable* a)
{
    const int stage = a[0].intValue;
    int nt = a[1].intValue;
    // Turns a surface number into its texture code: 50038 gives -1 and 50058 gives -21, the same
    // codes ReflectionSurfaceTexture gives.
    if (nt >= 50038 && nt <= 50058) nt = 50037 - nt;
    // A stage outside 0 to 7 is ignored and still answers 0.
    if (TheClass3DAPI && stage >= 0 && stage <= 7) TheClass3DAPI->SetTexture(stage, nt);
    return 0;
}

namespace {

int lightOf(ZOR* z, int wo, int n)
{
    // Both the object count and the size of WorldFrame are tested, because the index must be valid
    // in the vector whatever the count says. n selects one of three lights.
    if (!z || n < 0 || n > 2 || wo < 0 || wo >= z->NbWorldObjects || (size_t)wo >= z->WorldFrame.size()) return -1;
    return z->WorldFrame[(size_t)wo].Lights[n];
}

}  // namespace

int script_get_light_world(Variable* a) { return lightOf(ActualScene, a[0].intValue, a[1].intValue); }

int script_get_light_added(Variable* a)
{
    ZOR* z = ActualScene;
    const int add = a[0].intValue, n = a[1].intValue;
    if (!z || n < 0 || n > 2 || add < 0 || add >= z->NbAddedObjects || (size_t)add >= z->AddedFrame.size()) return -1;
    const int wo = z->AddedFrame[(size_t)add].ContainerWO;
    // Uses the lights of the world object that contains the added one. -666 means it has no
    // container, which sets it apart from the -1 of a bad number.
    return wo < 0 ? -666 : lightOf(z, wo, n);
}

int script_set_matrix_view(Variable*)
{
    if (TheClass3DAPI) TheClass3DAPI->LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_texture_filter(Variable* a)
{
    // The texture bound at the moment, on a device that has a context.
    if (!TheClass3DAPI || !TheClass3DAPI->DeviceObjectsCreated) return 0;
    // Any non-zero argument asks for linear filtering. The minifying filter is set to a plain one
    // too, so mipmaps are not used for this texture.
    const GLint filter = a[0].intValue ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    return 0;
}

int script_set_time_machine(Variable* a)
{
    TIME_MACHINE = a[0].intValue;
    return 0;
}

namespace {

int setShadow(bool added, const char* fn, Variable* a)
{
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    CObject3D* o = nullptr;
    if (z && n >= 0) o = added ? (n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr)
                               : (n < z->NbWorldObjects ? z->WorldObjects[n] : nullptr);
    // A null slot within the count raises the same run-time error as a number past it. Only the
    // object's light 0 gets the shadow value.
    if (o)
        o->ObjectLights[0].Shadows = a[1].intValue;
    else
        ScriptRuntimeError(fn, added ? "Number of -Additionnals- is overpassed." : "Number of -World Objects- is overpassed.");
    return 0;
}

}  // namespace

int script_set_added_shadow(Variable* a) { return setShadow(true, "setAddedShadow", a); }

int script_set_world_shadowed(Variable* a) { return setShadow(false, "setWorldShadowed", a); }

int script_set_self_shadows(Variable* a)
{
    if (ActualScene) ActualScene->SelfShadowedClones = a[0].intValue;
    return 0;
}

// The text stops inside the shader section after the first sample, so the literals that follow
// continue the same shader. CONSTANTS must be a string literal for the pieces to join.
#define GFLOPS_EFFECT_HEAD(CONSTANTS)                                                              \
    "[VERTEXFORMAT]\n\tXYZ DIFFUSE TEX0\n[DEFINES]\n\tTEXTURE Tex;\n\tTEXTURE Env;\n\tMATRIX PROJ;\n" \
    "\tPSCONST cst=0.5,0.5,0.5;\n" CONSTANTS "[TECHNIQUE] Model3\n[PASS0]\n\t[POSITION]\n"          \
    "\t\toPos = iPos *4 PROJ;\n\t[DIFFUSE]\n\t\toDiffuse = iDiffuse;\n\t[MAPPING0]\n"                \
    "\t\toTexture0.xy = iTexture0.xy;\n\t[SHADER]\n\t\tmap = coord(Tex0);\n\t\tOut = sample(0,Tex0);\n"
// Opens rep(16) and leaves it open: each text that uses it has to add its own endrep before the
// tail.
#define GFLOPS_EFFECT_LOOP                                                                          \
    "\t\tOut += sample(1,map.xy);\n\t\trep(16);\n\t\tOut.rgb = Out.rgb * Diffuse.rgb + 2.7*cst.rgb;\n" \
    "\t\tOut.rgb = Out.rgb * cst1.rgb + 1.3*cst2.rgb;\n"
#define GFLOPS_EFFECT_TAIL                                                                          \
    "\t\tOut.a = Out.a * Diffuse.a;\n\t[RENDER_STATE]\n\t\tTexture[0] Tex\n\t\tTexture[1] Env\n"       \
    "\t\tTextureCoordinate[0] TexCoo0\n[END]\n"

const char* const shader_hll_quad_for_gflops =
    GFLOPS_EFFECT_HEAD("\tPSCONST cst1=0.77,0.45,0.13;\n\tPSCONST cst2=0.15,0.75,0.35;\n")
    "\t\tmap.xy = frc(map.xy*2.7);\n" GFLOPS_EFFECT_LOOP "\t\tendrep;\n"
    "\t\tOut.r = Out.r * sin(map.x * 1.77);\n\t\tOut.g = Out.g + map.y * 3.14159;\n"
    "\t\tOut.b = clamp(Out.b,0.0,1.0);\n\t\tOut.rgb = pow(Out.rgb , 177.0);\n\t\tOut.rgb = max(Out.rgb,cst1.rgb);\n"
    GFLOPS_EFFECT_TAIL;

// Unlike the first effect, the pow sits before endrep and so runs in each of the 16 rounds, and
// the values of cst1 and cst2 are swapped.
const char* const shader_hll_quad_for_gflops2 =
    GFLOPS_EFFECT_HEAD("\tPSCONST cst2=0.77,0.45,0.13;\n\tPSCONST cst1=0.15,0.75,0.35;\n")
    "\t\tmap.xy = frc(map.xy*1.3);\n" GFLOPS_EFFECT_LOOP "\t\tOut.rgb = pow(Out.rgb , 17.0);\n\t\tendrep;\n"
    GFLOPS_EFFECT_TAIL;

int script_get_gflops(Variable*)
{
    C3DAPIBASE* R = TheClass3DAPI;
    if (!R || !R->DeviceObjectsCreated) return 0;
    TimeInitFPS();
    CVertexBuffer* effects[2] = {new CVertexBuffer, new CVertexBuffer};
    const char* const texts[2] = {shader_hll_quad_for_gflops, shader_hll_quad_for_gflops2};
    bool compiled = true;
    for (int k = 0; k < 2; k++) {
        effects[k]->SetAPI(R);
        effects[k]->BasicEffect();
        // A non-null result is an error text that is released here with free. A failed compile
        // skips the timed passes, but the clean-up at the end still runs and the answer is 0.
        if (char* error = effects[k]->SetVertexProgram(texts[k])) {
            std::fprintf(stderr, "kestomar: the throughput effect %d does not compile: %s\n", k + 1, error);
            std::free(error);
            compiled = false;
        }
    }
    // Selected before the width and the viewport are read, since the quads are laid out from both.
    R->SetParams(9, SURFACE_SECONDARY);
    const float W = (float)R->GetWidth();
    // 16 copies of one quad over (0, 0)-(W, W) at depth 0.5, in the surface's centred pixels
    CVertexBuffer quads;
    quads.SetAPI(R);
    quads.Type = 0x4000087;
    // 16 quads need 4 vertices and 2 triangles of 3 indices each, hence 64 and 96. Quad 3 uses
    // vertices 12 to 15 and triangles 6 and 7.
    quads.Init(64, 96);
    quads.LockIndices();
    for (int q = 0; q < 16; q++) {
        quads.SetIndices(2 * q, 4 * q, 4 * q + 1, 4 * q + 2);
        quads.SetIndices(2 * q + 1, 4 * q, 4 * q + 2, 4 * q + 3);
    }
    quads.UnlockIndices();
    quads.LockVertices();
    // as the render object's own screen quads map pixels: centred, y turned over on a surface
    const float cx = R->Viewport.m[3][0], cy = R->Viewport.m[3][1], hh = R->Viewport.m[1][1];
    const bool turned = R->SecondaryActive != -1;
    const float px[4] = {0, W, W, 0}, py[4] = {0, 0, W, W}, u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    const float colours[4][4] = {{1, 1, 0.5f, 0.7f}, {0.5f, 1, 0.5f, 0.35f}, {1, 0.5f, 1.0f / 6.0f, 0.7f}, {0.2f, 1.0f / 3.0f, 0.5f, 0.2333f}};
    for (int q = 0; q < 16; q++)
        for (int k = 0; k < 4; k++) {
            // With cy and hh both 256, a py of 0 becomes 256 on a surface and -256 on the window,
            // so the picture is turned over and still centred.
            quads.SetVertex(4 * q + k, px[k] - cx, turned ? 2.0f * hh - cy - py[k] : py[k] - cy, 0.5f);
            quads.SetColor(4 * q + k, colours[k][0], colours[k][1], colours[k][2], colours[k][3]);
            quads.SetTexCoo(4 * q + k, u[k], v[k]);
        }
    quads.nVerticesActif = 64;
    quads.nIndicesActif = 96;
    quads.UnlockVertices();
    int best = 0;
    for (int pass = 0; pass < 4 && compiled; pass++) {
        R->SetParams(9, SURFACE_SECONDARY);
        R->SetProjection();
        R->SetParams(1, 1);
        R->ClearVideoAndZBuffer();
        R->SetParams(1, 0);
        R->SetParams(6, 1);
        for (CVertexBuffer* e : effects) {
            e->setTexture("Tex", 998);
            e->setTexture("Env", 1027);
            e->setMatrix("PROJ", R->Screen2D);
        }
        // The result is dropped: this call starts the interval, so that the set-up above does not
        // count in ms.
        TimeGetFPS();
        float ms = 0;
        bool over = false;
        // 1,024 draws alternating by the set bits of 0xA8D2, then 480 of the second effect; a
        // pass past the time that gives 1 stops there (it gives 0 whatever the rest takes)
        for (int i = 0; i < 1504 && !over; i++) {
            // Seven bits of 0xA8D2 are set, so the first effect gets 7 draws in 16, 448 in all,
            // and the second gets the other 1,056.
            const bool first = i < 1024 && ((0xA8D2 >> (i % 16)) & 1);
            R->SetEffect(effects[first ? 0 : 1]);
            R->SetVertexBuffer(&quads);
            R->DrawVertexBuffer();
            R->SetEffect(nullptr);
            // glFinish waits until the queued drawing is done, so the time covers the work itself
            // and not just its submission. Doing it after every 64 draws allows an early stop; the
            // last 32 draws are timed by the glFinish after the loop.
            if (i % 64 == 63) {
                glFinish();
                ms += TimeGetFPS();
                over = ms > 8091.0f;
            }
        }
        glFinish();
        ms += TimeGetFPS();
        if (over || ms > 8091.0f) break;  // every later pass would take as long
        // 100 ms gives 80, and a time of 0 gives 8091 instead of dividing by zero. The best of up
        // to four passes is kept, so one disturbed pass does not lower the answer.
        const int value = ms > 0 ? (int)(8091.0f / ms) : 8091;
        if (value > best) best = value;
    }
    // Reached on each path after the effects are created, a failed compile or an early stop
    // included, so the buffers are released every time.
    quads.Release();
    for (CVertexBuffer* e : effects) {
        e->Release();
        delete e;
    }
    // the window surface, then the states (selecting a surface turns depth testing on)
    R->SetParams(9, SURFACE_WINDOW);
    R->SetParams(1, 0);
    R->SetParams(6, 1);
    return best;
}
