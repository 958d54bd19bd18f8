#include "editor/commandline.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/editmodes.h"
#include "editor/hooks.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "modelling/spray.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "editor/undo.h"
#include "editor/macrolog.h"
#include "editor/scriptcommand.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

int LASTISABUG = 0;
CList<CommandLineEntry> prevcommandlines;
int prevcommandlines_pos = 0;

namespace {

// Whether the current kind holds a target: a valid current object, or in multi-selection one
// selected object.
bool hasTarget()
{
    const ZOR& z = Scene;
    const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    const int c = z.CurrentWorldObject;
    if (c >= 0 && c < n) return true;
    if (!TOGGLE_SELECTION) return false;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) return true;
    return false;
}

bool runsWithoutTarget(const char* line)
{
    for (const char* word : {"ADD", "IMPORT", "LOAD", "CLOUDS", "SHAPE", "STYLE"})
        if (std::strstr(line, word)) return true;
    return false;
}

}  // namespace

CommandLineResult CommandLineReturn(const char* line)
{
    if (!line) line = "";
    // The undo record of the line keeps the log as it was before the line.
    const int before = ScriptEdit_Log.count;
    ScriptEditAppend(line);
    if (!hasTarget() && !runsWithoutTarget(line)) {
        // A line refused leaves no line in the log.
        ScriptEdit_Log.count = before;
        LASTISABUG = 1;
        return CommandLineResult::Refused;
    }
    UndoLogLinesBefore = before;
    CommandExec(line);
    UndoLogLinesBefore = -1;
    if (LASTISABUG && ScriptEdit_Log.count > before) ScriptEdit_Log.count = before;
    return LASTISABUG ? CommandLineResult::Failed : CommandLineResult::Ran;
}

void CommandExec(const char* line)
{
    ZOR& z = Scene;
    const int added = z.NbAddedObjects;
    if (std::strcmp(line, "UNDO") == 0) {
        execute_undo();
        marvelous_undo();
        LASTISABUG = 0;
        return;
    }
    const uint32_t since = UndoSerial();
    BackupUndoCompared(std::strstr(line, "IMPOSTORS") ? 57150 : std::strstr(line, "PLUME") ? 57133 : 99999, 0);
    // The interpreter cleans the line in place: it works on a copy of its own.
    std::vector<char> text(line, line + std::strlen(line) + 1);
    if (!script_command(text.data(), &z)) {
        // A line that failed leaves the scene as it was, and no record or log line of its own.
        UndoOwnRecord(since);
        LASTISABUG = 1;
        return;
    }
    FinishUndoRecord(since);
    DropUnchangedUndoRecord(since);
    CommandLineEntry entry;
    std::snprintf(entry.text, sizeof entry.text, "%.127s", text.data());
    prevcommandlines.Add(entry);
    prevcommandlines_pos = prevcommandlines.count - 1;
    PGActif.style = 0;
    PGActif.application = 0;
    if (z.NbAddedObjects != added) z.BoxesAdded(added);
    LASTISABUG = 0;
}

// ------------------------------------------------------------------ the field
char str_commandline[COMMAND_LINE_SIZE];
int str_commandline_pos = 0;

const char* const script_prototypes[SCRIPT_PROTOTYPES + 1] = {
    "TPOS SPACE", "TNEG SPACE", "RPOS SPACE", "RNEG SPACE", "SPOS SPACE RETURN", "SNEG SPACE RETURN", "TOK PARAM",
    "SELECTED NUM", "UNDO", "ADD CUBE X Y Z", "ADD CYLINDER L R DEF", "ADD TUNNEL L H L2 DEF",
    "ADD STAIRS1 L H L2 h DEF R d", "ADD STAIRS2 L H L2 h DEF R d", "ADD SPHERE R DEF", "ADD ENVIRO R",
    "ADD GRID X Y Z", "ADD DISK R RDEF DEF", "ADD DOME R DEF", "ADD PRISM D L", "ADD ARC R E DEF",
    "ADD SPHERETRI R DEF", "ADD HALFPIPE F DEF", "ADD CONE L R DEF", "ADD TORUS R1 R2 DEF", "CAMERA THETA PHI ZOOM",
    "BEVEL", "ALLEXTERIOR", "DEGEN", "SET EMPTY", "SET PLAIN", "SET EXTERIOR", "OEF SCALE", "MERGEVERTICES",
    "ADDTOSELECTED", "APPLY", "REPLACE1", "REPLACE2", "REPLACE3", "REPLACE4", "POS1", "POS2", "POS3", "POS4",
    "STYLE1", "STYLE2", "REMESH", "SMOOTHNORMALS", "REDUCE", "LINEARMESH", "LINEARAPPROX", "LINEAR", "EXTRUSION",
    "TOGGLE ADDED", "TOGGLE SELECTION", "RECENTERVERTICESCLOSE", "SETSEL ADDED", "SETSEL WORLD", "SETSEL SELECTION",
    "SETSEL NOSELECTION", "CREATETAG X Y Z", "FLATTEN SCALE", "SMOOTHING 0/1", "ENVMAPPING 0/1", "SETMESH", "SETBOX",
    "SETFULLMESH", "SETSPHERE", "SETNAMES NAME", "SELECTLIGHT NUM", "ADDLIGHT NUM X Y Z R G B ATT RANGE",
    "MAPXINF05", "MAPXSUP05", "MAPYINF05", "MAPYSUP05", "COOXPOS", "COOYPOS", "COOZPOS", "COOXNEG", "COOYNEG",
    "COOZNEG", "CONVERT TO WORLD", "CONVERT TO ADDED", "CONVERT TO ADDED FIRST", "DUPLICATE",
    "IMPORT3D OPEN FILENAME", "IMPORT3D SET MERGE/TO", "IMPORT3D GET NAME", "IMPORT3D CLOSE", "BOUNDING CENTER",
    "CENTER", "VERTICES MERGE", "VERTICES SPLIT", "VERTICES DUPLICATE", "CLOSECLOSE", "DETACH", "LOADBANK NUM OPEN",
    "LOADBANK TOP", "LOADBANK TEX", "LOADBANK GET NAME", "LOADBANK CLOSE", "GETBANK NUM", "MOVETO X Y Z",
    "EULERS X Y Z", "BOOLEAN ADD", "BOOLEAN SUB", "WAZABOOL", "ROT X-Y-Z VALUE", "FLIP X-Y-Z", "SCALE MUL VALUE",
    "VERTICES SELECT", "FACES SELECT", "LIGHT SET", "LIGHT EDIT", "ADDED EDIT", "GREEN EDIT", "GHOST", "FULLBOOL",
    "FACES DEL", "FACES TESSELATE", "BROKEN ITER", "BROKE NUM ITER", "BROKEPATCH TOBROKE ON ITER", "RTPATCH",
    "TESSELATECOOMAP", "TESSELATELENGTH VALUE", "TESSELATEROUND COEF", "TESSELATEBUMP ITER SCALE", "TESSELATE",
    "INVNORMALS", "TAGCLOSE NUM", "TAGS RESET", "TAG [LIST]", "UNTAG [LSIT]", "TEXTUREENV NT", "TEXTURE NT",
    "RANDOMIZE", "RANDOMIZE2", "RANDOMIZE4", "MAPPER AUTOMATIC", "MAPPER SPHERICAL", "MAPPER CYLINDRICAL",
    "MAPPER CYLINDRICALORTHO", "MAPPER PLANAR RADIAL", "MAPPER CLOSE RADIAL", "MAPPER PLANAR", "MAPPER CLOSE",
    "MAPPER BOUND", "MAPPER BOUND ORTHO", "MAPPER PARADIZE", "MAPPER INVERTX", "MAPPER INVERTY",
    "MAPPER INVERTLOCALX", "MAPPER INVERTLOCALY", "MAPPER ROTATELEFT90", "MAPPER ROTATERIGHT90",
    "MAPPER ROTATELOCALLEFT90", "MAPPER ROTATELOCALRIGHT90", "MAPPER SCALE2", "MAPPER SCALE4", "MAPPER SCALE8",
    "MAPPER SCALEDIV2", "MAPPER SCALEY2", "MAPPER SCALEYDIV2", "MAPPER SCALEYDIV2ANDHALF", "MAPPER XY", "MAPPER YZ",
    "MAPPER XZ", "ALIGNX", "ALIGNY", "ALIGNZ", "ALIGNMX", "ALIGNMY", "ALIGNMZ", "NURBS", "NURBSLOW",
    "CLOUDS W H MIN MAX SEED REPEAT FRAME", "ALPHATESSHIGH", "ALPHATESS", "ALIGNGROUND", "SELECTBYNAMES NAME",
    "SELECTADDEDBYNAMES NAME", "SELECTADDEDBYTEXTURE NT", "SELECTADDEDBYSCRIPT SCRIPT",
    "SELECTADDEDBYSCRIPTLESS SCRIPT", "SELECTADDEDWITHOUTSCRIPT SCRIPT", "ALLWORLD", "ALLEXTERIOR", "ALLINTERIOR",
    "ALLADDED", "INVSELECTION", "SELECTADDEDBASE", "SELECTADDEDSTRICT", "GRID NBX NBY NBZ PC BANK",
    "POPULATED SCALE NB DENSITY SEED BANK", "FRACTAL DEPTH NB PC SEED ORIENTATION BANK", "BACKUPSHAPE",
    "RESTORESHAPE", "RESETSHAPE", "SHAPE X Y Z", "SHAPED BANK PC ORIENTATION", "SCENEDISPLACE X Y Z SDAA SD",
    "MAPPERFULLSCENESCALING FACTOR", "FULLSCENESCALING SCALE SCALEX SCALEY SCALEZ PRE1 PRE2",
    "PROCEDURALBANK1 KEEP SCALE GRID DECAL", "PROCEDURALBANK2 KEEP SCALE GRID DECAL",
    "PROCEDURALBANK3 KEEP SCALE GRID DECAL", "PROCEDURALBANK4 KEEP SCALE GRID DECAL",
    "IMPOSTORS BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "VERTICALIMPOSTORS BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "VERTICALSINGLEIMPOSTORS BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "IMPOSTORS NTEXTURE PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER TAGX TAGZ RANDOM",
    "IMPOSTORSNOUNDER BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "VERTICALIMPOSTORSNOUNDER BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "VERTICALSINGLEIMPOSTORSNOUNDER BANK N PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER RANDOM",
    "IMPOSTORSNOUNDER NTEXTURE PERCENTSIZE PERCENTSIZEHEIGHT DENSITY ITER TAGX TAGZ RANDOM", "UNLINK A S",
    "LINK A S X Y Z", "DAYLIGHTVECTOR R G B", "DAYLIGHT R G B", "LIGHTCOLOR R G B", "AMBIENTINTERIOR R G B",
    "AMBIENT R G B", "DRAWAFTER", "NOCOLLIDE", "NOLODDRAW", "DRAWBEFORE", "DRAWFLAT", "ONLYSHADOW", "DRAWFLATAFTER",
    "FACES SETTEXREF NT", "FACES SETTAGTEX NT", "FACES SETWATERREFLECT NT OPACITY", "FACES SETREFLECT NT OPACITY",
    "FACES SETREF", "FACES TEXTURE NT", "FACES TEXTURE GROUND NT", "CLOSECLOSE", "SETENVMAPPING", "SETNONENVMAPPING",
    "SETCASTSHADOW", "SETDONOTCASTSHADOW", "SETGLASS", "WOS NUM", "CREATEFACE I0 I1 I2", "OPTIMIZE", "MERGE",
    "MERGEADDED", "INVNORMALS", "CENTERED", "MAPPER ALL", "MAPPER THIS", "REFLECTION RESET", "TRUNCATE NT Y",
    "SETTAGALPHA", "SETTAG15 SEED", "SETTAG110 SEED", "SETTAGNORMALRADIUS", "WARP \"XYZ\"",
    "PLUME4 X Y Z NT PC1 PC2 DENSITY SIZEX SIZEY", "PLUME X Y Z NT PC1 PC2 DENSITY SIZEX SIZEY", "NORMALIZE",
    "DISPATCHVERTICES", "DOUBLE", "RECENTERVERTICES", "GROUND", "TOP", "REDUCE MORE", "MAPPER PARADIZE HEAVENLY",
    "REFLECTALL NB KOEF", "REFLECT NP NB KOEF", "EXTRACT", "CENTERSIMILI", "BOUNDCENTERSIMILI", "CLEANNAN",
    "APPLY ROTATION", "FULLTAGCLOSE NUM", "REDUCE AGGRESSIVE", "REDUCE EDGES", "REDUCE MORE EDGES", "LOD DELETE",
    "LOD HALF", "LOD QUARTER", "LOD SIXTH", "BORDER FIT", "BORDER SMOOTH", "SETALLOVERGLOW COLOR", "DISPATCHMAP NT",
    "REPLACE VEGETALS", "REPLACE VEGETALS AS ADDED", "INSIDE REPLICATE ORIENTED", "INSIDE REPLICATE",
    "MAPCOORD ORGANIC XYZ", "MAPCOORD SPHERE XYZ", "VERTICES CLOSE FACES", "CLEAR TAG FACES", "CLEAR TAG VERTICES",
    "RECURS MAPPING", "REPLACE LIGHTS", "ORIENTATION PLANE", "PLANE APPROX", "FIT AFFINE", "CUT LOCAL",
    "CUT LOCAL TWICE", "QUICK UNSEEN", "SORTING", "SORTING ALEA", "SORTING RECURS", "CLOSE MERGE", "DELAUNAY NB",
    "DELAUNAY COLOR NB", "DELAUNAY REMAP NB", "COMPLETE XYZ", "SET MAPPING FACES", "SET MAPPING VERTICES",
    "RENAME NODE SRC DEST", "ALTER XYZ VALUE", "LOD DELETEALL", "SET TO CALC", "SELECT CONTOURS", "TOPOLOGIZE",
    "REDONDANT", "MAPPING APPROX NB", "COLORMAP TEXSIZE", "RETEXTURING", "BORDERING", "METABALLS POSITIVE",
    "METABALLS NEGATIVE", "IMPOSTOR TEXTURE SIZE", "ETOILE TEXTURE SIZE", "FIT SELECTED", "MAPPING UNWARP DOT",
    "MAPPING UNWARP LINEAR", "TEXTURE GROUP", "TEXTURE UNGROUP", "ORIENTATION VERTICAL", "MAPPING BOUND XZXYYZ", nullptr,
};

namespace {

constexpr int RETURN = 13, BACKSPACE = 127, UP = 256, DOWN = 257, LEFT = 258, RIGHT = 259, DELETE = 296, HOME = 297,
              END = 299, LEFT_COMMAND = 338;

bool matches(const char* prototype, const char* text) {
    return std::strncmp(prototype, text, std::strlen(text)) == 0;
}

void consume(int k) {
    TabKeys[k] = 0;
    timelapse[k] = 0;
    KeyDown = 0;
}

int lineLength() { return (int)std::strlen(str_commandline); }

void setLine(const char* text) {
    std::snprintf(str_commandline, sizeof str_commandline, "%.*s", COMMAND_LINE_SIZE - 1, text);
}

// Up and Down show the history rows again.
void showHistoryRows() {
    for (int k = 0; k < 8; k++) fondu_commands[k] = 1.0f - 0.125f * (float)k;
}

void recall(int index) {
    if (const CommandLineEntry* e = prevcommandlines.Get(index)) {
        setLine(e->text);
        str_commandline_pos = std::min(str_commandline_pos, lineLength());
        LASTISABUG = 0;
    }
}

void returnKey() {
    // A full macro log would lose the line's record: nothing runs.
    if (ScriptEdit_Log.count >= SCRIPT_LOG_LINES)
        LASTISABUG = 1;
    else
        CommandLineReturn(str_commandline);
    str_commandline[0] = 0;
    str_commandline_pos = 0;
    UpdatingToolbarCOmmandTab();
}

void typed(int c) {
    const int upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    const bool accepted = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') || upper == ' ' ||
                          upper == '+' || upper == '-' || upper == '.' || upper == '_';
    const int n = lineLength();
    if (accepted && !(upper == ' ' && str_commandline_pos == 0) && n < COMMAND_LINE_SIZE - 1) {
        if (str_commandline_pos >= n) {
            str_commandline[n] = (char)upper;
            str_commandline[n + 1] = 0;
            str_commandline_pos = n + 1;
        } else {
            std::memmove(str_commandline + str_commandline_pos + 1, str_commandline + str_commandline_pos,
                         (size_t)(n - str_commandline_pos) + 1);
            str_commandline[str_commandline_pos++] = (char)upper;
        }
    }
    if (upper >= 0 && upper < 512) TabKeys[upper] = 0;
    LastKeyDown = -1;
    KeyDown = 0;
}

}  // namespace

const char* isprototype(const char* text) {
    if (!text || !text[0]) return nullptr;
    for (int i = 0; script_prototypes[i]; i++)
        if (matches(script_prototypes[i], text)) return script_prototypes[i];
    return nullptr;
}

void ManageCommandLine() {
    ZOR& z = Scene;
    if (SPRAY_MANIA || MAPPEREDIT_MANIA || z.FaceCreationMode || TOGGLE_AMPOULES || z.LightBulbs == 1 ||
        TOGGLE_POZGREEN == 1 || TOGGLE_POZADDED == 1 || GEOMETRY_BLENDING || GEOMETRY_TAPING)
        return;
    const int n = lineLength();
    if (TabKeys[LEFT_COMMAND]) {
        if (TabKeys['v'] || TabKeys['V']) {
            consume('v');
            consume('V');
            consume(LEFT_COMMAND);
            static char clip[65536];
            GetClip(clip, sizeof clip);
            setLine(clip);  // cut to the field's 1,023 characters
        }
        return;
    }
    if (TabKeys[HOME]) {
        consume(HOME);
        str_commandline_pos = 0;
    } else if (TabKeys[END]) {
        consume(END);
        str_commandline_pos = n;
    } else if (TabKeys[LEFT]) {
        consume(LEFT);
        if (str_commandline_pos > 0) str_commandline_pos--;
    } else if (TabKeys[RIGHT]) {
        consume(RIGHT);
        if (str_commandline_pos < n) {
            str_commandline_pos++;
        } else if (n > 0) {
            if (const char* p = isprototype(str_commandline)) {
                setLine(p);
                str_commandline_pos = lineLength();
            }
        }
    } else if (TabKeys[DOWN]) {
        consume(DOWN);
        if (prevcommandlines.count > 0) {
            prevcommandlines_pos = std::min(prevcommandlines_pos + 1, prevcommandlines.count - 1);
            recall(prevcommandlines_pos);
        }
        showHistoryRows();
    } else if (TabKeys[UP]) {
        consume(UP);
        if (prevcommandlines.count > 0) {
            recall(std::min(prevcommandlines_pos, prevcommandlines.count - 1));
            prevcommandlines_pos = std::max(prevcommandlines_pos - 1, 0);
        }
        showHistoryRows();
    } else if (TabKeys[BACKSPACE]) {
        consume(BACKSPACE);
        if (str_commandline_pos <= 0 || n == 0) {
            str_commandline_pos = n;
        } else if (str_commandline_pos > n) {
            str_commandline_pos--;
        } else {
            std::memmove(str_commandline + str_commandline_pos - 1, str_commandline + str_commandline_pos,
                         (size_t)(n - str_commandline_pos) + 1);
            str_commandline_pos--;
        }
    } else if (TabKeys[DELETE]) {
        consume(DELETE);
        if (str_commandline_pos >= 0 && str_commandline_pos < n)
            std::memmove(str_commandline + str_commandline_pos, str_commandline + str_commandline_pos + 1,
                         (size_t)(n - str_commandline_pos));
    } else if (TabKeys[RETURN]) {
        consume(RETURN);
        returnKey();
    } else if (KeyDown && LastKeyDown > 0) {
        typed(LastKeyDown);
    }
}

void UpdatingToolbarCOmmandTab() {
    if (!SendMessage) return;
    ZOR& z = Scene;
    SendMessage(1, 12, 40179, TOGGLE_SELECTION ? 3 : 1);
    SendMessage(1, 12, 40096, z.FaceSelectionMode ? 3 : 1);
    SendMessage(1, 12, 40222, z.FaceCreationMode ? 3 : 1);
    SendMessage(1, 12, 40202, z.VertexSelection ? 3 : 1);
}

// ------------------------------------------------------------------ drawing
namespace {

// The editor's font, or the panels' own while the script editor has none.
Fonte& lineFont() { return TextEditor.font.Empty() ? Rfont : TextEditor.font; }

// Characters from x, a blank advancing h / 3; stops where the next position plus h reaches the
// right edge. Returns the x after the last drawn character; caret, when 0 or more, draws '|' at
// the character of that index.
float drawText(const char* text, float x, int y, int width, int h, float scale, float r, float g, float b,
               int caret = -1) {
    Fonte& f = lineFont();
    for (int i = 0; text[i]; i++) {
        if (x + (float)h >= (float)width) break;
        if (i == caret) f.AffCaractere1(x, (float)y + 1.0f, '|', scale, r, g, b);
        if (text[i] == ' ')
            x += (float)(h / 3);
        else
            x += f.AffCaractere1(x, (float)y + 1.0f, text[i], scale, r, g, b);
    }
    return x;
}

}  // namespace

void DrawCommandLine(int x, int y, int width, int h) {
    C3DAPIBASE& R = Render;
    sc_cligno += 4.0f * LEVELEDIT_TIME_DT;
    while (sc_cligno > 50.0f) sc_cligno -= 50.0f;
    R.SetParams(1, 0);
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetTexture(1023);
    R.Quad((float)x, (float)y, (float)width, (float)h, 0, 0, 1, 1, 0.0f, 0.0f, 0.5f, ALPHACOMMAND);
    if (LASTISABUG)
        R.Quad((float)x, (float)y, 0.7f * (float)h, (float)h, 0, 0, 1, 1, 0.9f, 0.3f, 0.2f, ALPHACOMMAND);
    else
        R.Quad((float)x, (float)y, 0.7f * (float)h, (float)h, 0, 0, 1, 1, 0.0f, 0.5f, 0.7f, ALPHACOMMAND);
    R.Flush();
    Fonte& f = lineFont();
    f.SetAlpha(ALPHACOMMAND);
    const float scale = TextEditor.scale * 0.5f * R.DisplayScale;
    const bool blink = sc_cligno < 25.0f;
    float end = drawText(str_commandline, (float)(x + h), y, width, h, scale, 0, 1, 1, blink ? str_commandline_pos : -1);
    const int n = lineLength();
    if (n > 0)
        if (const char* p = isprototype(str_commandline)) {
            const float after = drawText(p + std::min((int)std::strlen(p), n), end, y, width, h, scale, 0, 0.4f, 0.4f);
            contextuals(str_commandline, x, y, width, h);
            if (blink && str_commandline_pos == n) f.AffCaractere1(end, (float)y + 1.0f, '|', scale, 0, 1, 1);
            end = after;
        }
    if (blink && str_commandline_pos == n && !(n > 0 && isprototype(str_commandline)))
        f.AffCaractere1(end, (float)y + 1.0f, '|', scale, 0, 1, 1);
    for (int k = 0; k < 8; k++) dotextfonducommand(k, x, y, width, h);
    R.Flush();
    f.SetAlpha(1.0f);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

void contextuals(const char* line, int x, int y, int width, int h) {
    for (float v : fondu_commands)
        if (v > 0.1f) return;
    if (!line || !line[0] || x + 2 * h >= width) return;
    Fonte& f = lineFont();
    const float scale = TextEditor.scale * 0.5f;
    int i = 0;
    for (int k = 0; script_prototypes[k]; k++) {
        if (!matches(script_prototypes[k], line)) continue;
        if (i > 0) {
            f.SetAlpha(ALPHACOMMAND - 0.87f * (float)i * (float)h / (float)std::max(RENDERY, 1));
            drawText(script_prototypes[k], (float)(x + h), y - i * h, width, h, scale, 1.0f, 0.8f, 0.3f);
        }
        i++;
    }
    f.SetAlpha(ALPHACOMMAND);
}

void dotextfonducommand(int k, int x, int y, int width, int h) {
    float& fade = fondu_commands[k];
    if (fade < 0.01f) return;
    const int index = prevcommandlines_pos - k;
    if (const CommandLineEntry* e = index >= 0 ? prevcommandlines.Get(index) : nullptr) {
        C3DAPIBASE& R = Render;
        const int top = y - (h + 2) * (k + 1);
        R.SetTexture(1023);
        R.Quad((float)x, (float)top, (float)width, (float)h, 0, 0, 1, 1, 0.0f, 0.0f, 0.5f, fade * fade * 0.5f);
        R.Flush();
        Fonte& f = lineFont();
        f.SetAlpha(fade * fade);
        drawText(e->text, (float)x, top, width, h, TextEditor.scale * 0.5f * R.DisplayScale, 0, 1, 1);
        f.SetAlpha(ALPHACOMMAND);
    }
    fade -= 0.02f * LEVELEDIT_TIME_DT;
}
