// The macro recorder (editor/macrolog.h).
#include "editor/macrolog.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/str.h"
#include "editor/messages.h"
#include "image/image.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

ScriptLog ScriptEdit_Log = {};

// Row positions matter: script_log chooses argument layouts by rows 1 to 16, and
// MacroRecordCommand skips row 0. Where an ID occurs twice the earlier row wins, so 40151 records
// "TESSELATE", not "FACES TESSELATE".
const ScriptCommandRow script_commands[SCRIPT_COMMAND_ROWS] = {
    {"UNDO", 40086}, {"ADD CUBE", 40069}, {"ADD CYLINDER", 40070}, {"ADD TUNNEL", 40071},
    {"ADD STAIRS1", 40072}, {"ADD STAIRS2", 40073}, {"ADD SPHERE", 40074}, {"ADD GRID", 40203},
    {"ADD PRISM", 40170}, {"ADD ARC", 40212}, {"ADD SPHERETRI", 342}, {"ADD ENVIRO", 15110},
    {"ADD HALFPIPE", 593}, {"ADD CONE", 626}, {"ADD TORUS", 592}, {"ADD DISK", 16616}, {"ADD DOME", 16708},
    {"ADD OBJ1", 40100}, {"ADD OBJ2", 40101}, {"ADD OBJ3", 40102}, {"ADD OBJ4", 40103}, {"ALPHATESS", 57000},
    {"ALPHATESSHIGH", 57001}, {"ALIGNGROUND", 46103}, {"ADD VEGETAL", 40206}, {"BOOLEAN ADD", 40034},
    {"BOOLEAN SUB", 40035}, {"WAZABOOL", 324}, {"OPTIMIZE", 40085}, {"MERGE", 40119}, {"INVNORMALS", 40126},
    {"CENTERED", 40089}, {"RTPATCH", 704}, {"TESSELATE", 40151}, {"LINEAR", 40153}, {"DUPLICATE", 40165},
    {"FACES DEL", 40152}, {"FACES SETREF", 230}, {"MAPPER AUTOMATIC", 40157}, {"MAPPER SPHERICAL", 40216},
    {"MAPPER CYLINDRICAL", 40220}, {"MAPPER PLANAR", 40217}, {"MAPPER CLOSE", 15560}, {"MAPPER BOUND", 40221},
    {"MAPPER PARADIZE", 15115}, {"FACES TESSELATE", 40151}, {"VERTICES MERGE SINGLE", 40208},
    {"VERTICES SPLIT", 266}, {"VERTICES DUPLICATE", 268}, {"ROT X 90", 40024}, {"ROT Y 90", 40020},
    {"ROT Z 90", 40022}, {"ROT X 45", 40112}, {"ROT Y 45", 40092}, {"ROT Z 45", 40093}, {"ROT X -90", 40195},
    {"ROT Y -90", 40196}, {"ROT Z -90", 40197}, {"ROT X -45", 40198}, {"ROT Y -45", 40199},
    {"ROT Z -45", 40200}, {"FLIP X", 246}, {"FLIP Y", 247}, {"FLIP Z", 248}, {"SCALE MUL 2.0", 40038},
    {"SCALE MUL 0.5", 661}, {"SCALE MUL 0.75", 40168}, {"SCALE MUL 100.0", 40125}, {"SCALE MUL 0.01", 40124},
    {"DELETE", 40110}, {"SET POS1", 40184}, {"SET POS2", 40185}, {"SET POS3", 40186}, {"SET POS4", 40187},
    {"GET POS1", 40189}, {"GET POS2", 40190}, {"GET POS3", 40191}, {"GET POS4", 40192}, {"MAPPER ALL", 40088},
    {"MAPPER THIS", 40157}, {"APPLY", 40150}, {"REFLECTION RESET", 40156}, {"TAGS RESET", 40120},
    {"IMPORT", 40121}, {"TPOSX", 40045}, {"TNEGX", 40051}, {"TPOSY", 40047}, {"TNEGY", 40048},
    {"TPOSZ", 40049}, {"TNEGZ", 40050}, {"RPOSX", 40062}, {"RNEGX", 40063}, {"RPOSY", 40064}, {"RNEGY", 40065},
    {"RPOSZ", 40066}, {"RNEGZ", 40067}, {"SPOSX", 40075}, {"SNEGX", 40076}, {"SPOSY", 40077}, {"SNEGY", 40078},
    {"SPOSZ", 40079}, {"SNEGZ", 40080}, {"ALIGNX", 40225}, {"ALIGNY", 40226}, {"ALIGNZ", 40227},
    {"ALIGNMX", 347}, {"ALIGNMY", 348}, {"ALIGNMZ", 349}, {"FACES SELECT", 40096}, {"VERTICES SELECT", 40202},
    {"LIGHT SET", 40114}, {"LIGHT EDIT", 40154}, {"ADDED EDIT", 40164}, {"GREEN EDIT", 40204},
    {"GHOST", 40209}, {"FULLBOOL", 40211}, {"NURBS", 57011}, {"NURBSLOW", 57013}, {"SETEMPTY", 557},
    {"SETPLAIN", 558}, {"SETEXTERIOR", 559}, {"SETENVMAPPING", 46004}, {"SETNONENVMAPPING", 46005},
    {"SETCASTSHADOW", 46020}, {"SETDONOTCASTSHADOW", 46021}, {"SETGLASS", 57019}, {"SETNONGLASS", 57216},
    {"SETMESH", 46006}, {"SETBOX", 46007}, {"SETFULLMESH", 46008}, {"SETSPHERE", 46009}, {"CLOSECLOSE", 325},
    {"SELECTED", -1},
};

// A numbering separate from the rows of script_commands: "BOOLEAN ADD" is 22 here but row 25
// there. undoable tests these positions by number, so an entry inserted in the middle would shift
// its ranges.
const char* const script_strings[SCRIPT_STRINGS + 1] = {
    "UNDO", "ADD CUBE", "ADD CYLINDER", "ADD TUNNEL", "ADD STAIRS1", "ADD STAIRS2", "ADD SPHERE", "ADD GRID",
    "ADD PRISM", "ADD ARC", "ADD SPHERETRI", "ADD ENVIRO", "ADD HALFPIPE", "ADD CONE", "ADD TORUS", "ADD DISK",
    "ADD DOME", "ADD OBJ1", "ADD OBJ2", "ADD OBJ3", "ADD OBJ4", "ADD VEGETAL", "BOOLEAN ADD", "BOOLEAN SUB",
    "OPTIMIZE", "MERGE", "MERGEADDED", "INVNORMALS", "CENTERED", "TESSELATE", "TESSELATEROUND",
    "TESSELATELENGTH", "TESSELATECOOMAP", "RTPATCH", "LINEAR", "DUPLICATE", "FACES DEL", "FACES TESSELATE",
    "FACES SET TEXTURE", "FACES SET REFLECTION", "FACES SET TEXTURE GROUND", "VERTICES MERGE SINGLE", "ROT X",
    "ROT Y", "ROT Z", "SCALE MUL", "DELETE", "SET POS1", "SET POS2", "SET POS3", "SET POS4", "GET POS1",
    "GET POS2", "GET POS3", "GET POS4", "APPLY", "TEXTURE", "REFLECTION RESET", "TAGS RESET", "IMPORT",
    "TPOSX", "TNEGX", "TPOSY", "TNEGY", "TPOSZ", "TNEGZ", "RPOSX", "RNEGX", "RPOSY", "RNEGY", "RPOSZ", "RNEGZ",
    "SPOSX", "SNEGX", "SPOSY", "SNEGY", "SPOSZ", "SNEGZ", "FACES SELECT", "VERTICES SELECT", "LIGHT SET",
    "LIGHT EDIT", "ADDED EDIT", "GREEN EDIT", "GHOST", "FULLBOOL", "NURBS", "NURBSLOW", "SETEMPTY", "SETPLAIN",
    "SETEXTERIOR", "ATTR", ""
};

namespace {

constexpr int KEY_RETURN = 13, KEY_SPACE = 32, KEY_LEFT_CONTROL = 332;

// The script_strings indices of the undoable commands.
bool undoable(int index)
{
    // In order: "BOOLEAN ADD" to "TESSELATEROUND", "LINEAR" to "FACES TESSELATE", "ROT X" to
    // "DELETE", "APPLY", the stepped transforms "TPOSX" to "SNEGZ", and "ATTR".
    return (index >= 22 && index <= 30) || (index >= 34 && index <= 37) || (index >= 42 && index <= 46) ||
           index == 55 || (index >= 60 && index <= 77) || index == 91;
}

}  // namespace

// Tests the limits before asking for scratch memory, so a refused line uses none. Each refusal
// only fills message and falls through to the single report at the end; null text is recorded as
// an empty line.
bool ScriptEditAppend(const char* text)
{
    ScriptLog& log = ScriptEdit_Log;
    if (!text) text = "";
    const size_t length = std::strlen(text);
    char message[200];
    if (log.count >= SCRIPT_LOG_LINES) {
        std::snprintf(message, sizeof message, "The macro log is full (%d lines): the line is not recorded.",
                      SCRIPT_LOG_LINES);
    } else if (length > (size_t)SCRIPT_LOG_LINE_MAX) {
        std::snprintf(message, sizeof message,
                      "The macro line is longer than %d characters: it is not recorded.", SCRIPT_LOG_LINE_MAX);
    } else if (MemoryStrPos >= MEMORY_STR_BLOCKS) {
        std::snprintf(message, sizeof message,
                      "The macro log has no room left for its lines (%d since the scene began): the line is not "
                      "recorded.",
                      MEMORY_STR_BLOCKS);
    } else {
        // One more than the length, for the terminating zero that the memcpy below brings along.
        char* copy = GetMemoryStr((int)length + 1);
        if (copy) {
            std::memcpy(copy, text, length + 1);
            log.lines[log.count++] = copy;
            return true;
        }
        std::snprintf(message, sizeof message, "Out of memory: the macro line is not recorded.");
    }
    POK_ERRORMESSAGE(message);
    return false;
}

void ScriptEditClear()
{
    // The old pointers stay in lines; count alone decides which entries are live.
    ScriptEdit_Log.count = 0;
    ScriptEdit_Log.cursor = 0;
}

void ScriptEditDropLast()
{
    if (ScriptEdit_Log.count > 0) ScriptEdit_Log.count--;
}

namespace {

// Whether the log's last line is `head`, at index `at`.
bool lastIs(int at, const char* head)
{
    const ScriptLog& log = ScriptEdit_Log;
    // Requiring at to be the last index shows that nothing was appended after the command, and
    // comparing the text shows that the entry is still that command's own line.
    return at >= 0 && log.count == at + 1 && log.lines[at] && std::strcmp(log.lines[at], head) == 0;
}

}  // namespace

// The old line goes first, which frees a slot even in a full log. If the append is then refused,
// the old line is already gone and the result is false.
bool ScriptEditTurnLast(int at, const char* head, const char* text)
{
    if (!lastIs(at, head)) return false;
    ScriptEditDropLast();
    return ScriptEditAppend(text);
}

bool ScriptEditDropIfLast(int at, const char* head)
{
    if (!lastIs(at, head)) return false;
    ScriptEditDropLast();
    return true;
}

// Builds the replacement by adding indices to head: "DELETE" with 3 and 7 done becomes "DELETE 3
// 7". When the next index would make the line too long, the line is appended as it stands and a
// new one starts from head. The returned value is that of the last append.
bool ScriptEditNameObjectsDone(int at, const char* head, const std::vector<int>& done)
{
    if (done.empty() || !lastIs(at, head)) return false;
    ScriptEditDropLast();
    // The smaller of the reader's buffer and the log's own limit. The >= test below keeps each
    // extended line at least one character shorter, leaving room for the terminating zero.
    const size_t longest = (size_t)std::min(MACRO_LINE_SIZE, SCRIPT_LOG_LINE_MAX);
    std::string line = head;
    for (int i : done) {
        const std::string word = " " + std::to_string(i);
        if (line.size() + word.size() >= longest) {
            ScriptEditAppend(line.c_str());
            line = head;
        }
        line += word;
    }
    return ScriptEditAppend(line.c_str());
}

int script_getId(int id)
{
    // Stops at the negative ID of the ending row, so looking up -1 gives -666 rather than
    // "SELECTED".
    for (int i = 0; i < SCRIPT_COMMAND_ROWS && script_commands[i].id >= 0; i++)
        if (script_commands[i].id == id) return i;
    return -666;
}

int script_getIdstr(const char* name)
{
    if (!name) return -666;
    for (int i = 0; i < SCRIPT_STRINGS; i++)
        if (std::strcmp(script_strings[i], name) == 0) return i;
    return -666;
}

int test_undo_ok(int index) { return undoable(index) ? 1 : 0; }

// Formats the keyword and the arguments taken from the current generator parameters in PGActif, so
// it has to run while these still describe the object being added. The buffer is overwritten by
// the next call on the same thread; ScriptEditAppend copies it.
const char* script_log(int type, const char* text)
{
    thread_local char line[64];
    if (!text) text = "";
    // The upper bound leaves out the ending "SELECTED" row, which is reached through type -1
    // instead.
    if (type < -2 || type >= SCRIPT_COMMAND_ROWS - 1) return nullptr;
    const ParamGen& g = PGActif;
    const float p0 = (float)g.num, p1 = (float)g.dx, p2 = (float)g.dy, p3 = (float)g.dz, p4 = (float)g.p;
    const float p8 = (float)g.dq;
    // A quotient by a zero entry is recorded as 0 rather than as an infinity no reader takes.
    auto over = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    // Negative types have no row, so the table must not be indexed for them.
    const char* k = type >= 0 ? script_commands[type].keyword : "";
    int n = 0;
    switch (type) {
    case -1: n = std::snprintf(line, sizeof line, "SELECTED %d", Scene.CurrentWorldObject); break;
    case -2: n = std::snprintf(line, sizeof line, "TOK %s", text); break;
    case 1: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %3.3f", k, p1, p2, p3); break;
    // The height comes before the width here, and the count is doubled: dx 100, dy 200 and num 8
    // give "ADD CYLINDER 200.000 100.000 16".
    case 2: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %d", k, p2, p1, g.num * 2); break;
    // The tunnel of the bevel style has whole steps: its line says so by a fifth number, 1.
    case 3:
        // With dx 100 and num 9, the first number is 50.000 in both forms; the count is 9 followed
        // by 1 with a style set, and 4 without, since the halving drops the remainder.
        n = g.style ? std::snprintf(line, sizeof line, "%s %3.3f %3.3f %3.3f %d 1", k, p1 * 0.5f, p2, p3, g.num)
                    : std::snprintf(line, sizeof line, "%s %3.3f %3.3f %3.3f %d", k, p1 * 0.5f, p2, p3, g.num / 2);
        break;
    case 4:
        n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %3.3f %3.3f %d %3.3f %3.3f", k, p1 * 2, p2, p3, p4 * 0.5f,
                          g.num, -1.0, 0.0);
        break;
    case 5:
        // Same layout as case 4, but the last two numbers are computed instead of fixed: with dz
        // 100, dq 2 and num 10 they are 75.000 and 9.000.
        n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %3.3f %3.3f %d %3.3f %3.3f", k, p1 * 2, p2, p3, p4 * 0.5f,
                          g.num, p3 * 0.75f, over(p8 * 45.0f, p0));
        break;
    case 6: case 10: case 11: case 12: case 16: n = std::snprintf(line, sizeof line, "%s %3.3f %d", k, p1, g.num); break;
    // The step is multiplied by the count to give a whole extent: dx 10 and num 8 record 80.000.
    case 7: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %d", k, p1 * p0, p3 * p0, g.num); break;
    case 8: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f", k, p1, p2); break;
    case 9: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %d", k, p1, over(p1, p4), g.num); break;
    case 13: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %d", k, p1, p2, g.num); break;
    // Integer arithmetic, multiplied before it is divided: num 5 gives 7.
    case 14: n = std::snprintf(line, sizeof line, "%s %3.3f %3.3f %d", k, p1, p3 * 0.5f, g.num * 3 / 2); break;
    case 15: n = std::snprintf(line, sizeof line, "%s %3.3f %d %d", k, p1, g.dx * g.num, g.num); break;
    default: n = std::snprintf(line, sizeof line, "%s", k); break;
    }
    // snprintf returns the length it wanted to write, so 64 or more means the text was cut; a cut
    // line would replay other values, and nothing is returned instead.
    if (n < 0 || n >= (int)sizeof line) return nullptr;
    // The stepped transforms carry the held keys that chose their step.
    if (TabKeys[KEY_SPACE]) {
        const char* suffix = nullptr;
        // Space with Control marks all six families. Space with both Control and Return matches
        // neither branch and leaves the line plain.
        if (TabKeys[KEY_LEFT_CONTROL] && !TabKeys[KEY_RETURN]) {
            for (const char* t : {"TPOS", "TNEG", "RPOS", "RNEG", "SPOS", "SNEG"})
                if (!suffix && std::strstr(line, t)) suffix = " SPACE CTRL";
        } else if (!TabKeys[KEY_LEFT_CONTROL]) {
            for (const char* t : {"TPOS", "TNEG", "RPOS", "RNEG"})
                if (!suffix && std::strstr(line, t)) suffix = " SPACE";
            // Return matters only for the scale steps: with Space and Return held, "SPOSX" becomes
            // "SPOSX SPACE RETURN" while "TPOSX" becomes "TPOSX SPACE".
            for (const char* t : {"SPOS", "SNEG"})
                if (!suffix && std::strstr(line, t)) suffix = TabKeys[KEY_RETURN] ? " SPACE RETURN" : " SPACE";
        }
        if (suffix) {
            const size_t used = std::strlen(line);
            // Equality is refused too, because strcat also needs room for the terminating zero.
            if (used + std::strlen(suffix) >= sizeof line) return nullptr;
            std::strcat(line, suffix);
        }
    }
    return line;
}

// Walks the log once, reduces each line to its script_strings name and removes it together with a
// directly following "UNDO". Only the pointers move; the texts stay in the scratch pool.
void script_clean()
{
    ScriptLog& log = ScriptEdit_Log;
    // The words of one line (the key reads the first two).
    std::unique_ptr<char[]> block(new char[(size_t)MACRO_WORDS * MACRO_WORD_SIZE]);
    // The parser takes an array of word pointers, so each one is aimed at its own fixed-size slot
    // in the single block.
    std::unique_ptr<char*[]> words(new char*[MACRO_WORDS]);
    for (int w = 0; w < MACRO_WORDS; w++) {
        words[w] = block.get() + (size_t)w * MACRO_WORD_SIZE;
        words[w][0] = 0;
    }
    std::unique_ptr<char[]> work(new char[MACRO_LINE_SIZE]);
    int i = 0;
    while (i < log.count) {
        // Empties leftovers of the previous line; otherwise a one-word line could pair with an old
        // second word in the key.
        for (int w = 0; w < 10; w++) words[w][0] = 0;
        const char* text = log.lines[i] ? log.lines[i] : "";
        // Cleaning and parsing work on this copy, so the recorded text is not altered.
        std::snprintf(work.get(), MACRO_LINE_SIZE, "%s", text);
        str_clean2(work.get());
        // A line that cannot be parsed is kept and passed over.
        if (str_parse_space2(work.get(), words.get()) < 0) {
            i++;
            continue;
        }
        // Room for two full words, the space between them and the terminating zero.
        char key[2 * MACRO_WORD_SIZE + 2];
        const char* w0 = words[0];
        // These heads need their second word to match a name: "ROT X 90" gives the key "ROT X",
        // index 42. Others match on the first word, so "TPOSX SPACE" is found as "TPOSX".
        const bool two = !std::strcmp(w0, "ADD") || !std::strcmp(w0, "SELECTED") || !std::strcmp(w0, "BOOLEAN") ||
                         !std::strcmp(w0, "ROT") || !std::strcmp(w0, "SCALE") || !std::strcmp(w0, "MAPPER");
        if (two)
            std::snprintf(key, sizeof key, "%s %s", w0, words[1]);
        else
            std::snprintf(key, sizeof key, "%s", w0);
        const int index = script_getIdstr(key);
        if (index >= 0 && undoable(index) && i + 1 < log.count && log.lines[i + 1] &&
            std::strcmp(log.lines[i + 1], "UNDO") == 0) {
            // Closes the gap over both entries; source and target overlap, hence memmove. With
            // count 5 and i 1, two pointers move. i then stays put, so the line that slid into its
            // place is examined next.
            std::memmove(&log.lines[i], &log.lines[i + 2], sizeof(char*) * (size_t)(log.count - i - 2));
            log.count -= 2;
            continue;
        }
        i++;
    }
}

bool script_writetofile(const char* name)
{
    char message[1200];
    // Refusing slashes and the two dot names keeps the target directly inside ExecutablePath.
    if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, "..")) {
        // The precision keeps a very long name from pushing the end of the sentence out of the
        // 1200-byte buffer.
        std::snprintf(message, sizeof message, "The macro log cannot be written to '%.1000s': not a file name.",
                      name ? name : "");
        POK_ERRORMESSAGE(message);
        return false;
    }
    const std::string path = std::string(ExecutablePath) + "/" + name;
    ScriptLog& log = ScriptEdit_Log;
    // The callback writes to the temporary path it is given, and its result reports whether that
    // content is complete.
    const bool written = IMAGE_WriteFileAtomic(path.c_str(), "macro log", [&](const char* tmp) {
        FILE* f = std::fopen(tmp, "wb");
        if (!f) return false;
        bool ok = true;
        // Uses the log's shared cursor as the loop counter, so a completed write leaves it equal
        // to count.
        for (log.cursor = 0; log.cursor < log.count && ok; log.cursor++) {
            const char* line = log.lines[log.cursor];
            // A null entry still gets its line ending, which keeps the line numbering intact.
            if (line) ok = std::fputs(line, f) >= 0;
            ok = ok && std::fputs("\r\n", f) >= 0;
        }
        ok = ok && std::fputc(0, f) != EOF;
        // fclose stands first so that the file is closed even after a failed write, and because
        // buffered data may fail to reach the disk only at that point.
        return std::fclose(f) == 0 && ok;
    });
    if (!written) {
        std::snprintf(message, sizeof message, "The macro log could not be written to '%.1000s'.", path.c_str());
        POK_ERRORMESSAGE(message);
    }
    return written;
}

void optimize_script_log() {}

void MacroRecordCommand(int id, int)
{
    // The flips with Shift mirror about the object's origin: their line says so.
    if (id >= 246 && id <= 248 && TabKeys[329]) {
        const char* lines[3] = {"FLIP X ORIGIN", "FLIP Y ORIGIN", "FLIP Z ORIGIN"};
        // IDs 246 to 248 map to 0 to 2, so 247 records "FLIP Y ORIGIN".
        ScriptEditAppend(lines[id - 246]);
        return;
    }
    const int index = script_getId(id);
    // Drops both the -666 of an ID without a row and row 0, "UNDO", which is therefore not
    // recorded from here.
    if (index <= 0) return;
    if (const char* line = script_log(index, "")) ScriptEditAppend(line);
}
