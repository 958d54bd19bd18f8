// Scripts of added objects.
#include "scriptlib/addedscripts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/str.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"

// Lets a script walk the attribute text of one added object line by line and test each line. A
// script selects an object, which sets SCRIPT_NWOADD, then counts its lines, then picks one by
// number or by label; the line tests read the cleaned copy kept in ADDED_SCRIPT_TABLES. The
// condition and action words they are matched with sit in the same struct. Counting has to come
// before picking by number, because that step checks against SCRIPT_NBLINES, which starts at 0.
int SCRIPT_NWOADD = -1;
int SCRIPT_NBLINES = 0;
int SCRIPT_LINE = -1;

AddedScriptTables ADDED_SCRIPT_TABLES;

namespace {

std::string& currentLine = ADDED_SCRIPT_TABLES.SCRIPT_STRLINE;
bool& hasLine = ADDED_SCRIPT_TABLES.hasLine;
std::vector<std::string>& conditions = ADDED_SCRIPT_TABLES.SCRIPT_CONDITIONS;
std::vector<std::pair<std::string, int>>& actions = ADDED_SCRIPT_TABLES.SCRIPT_ACTIONS;

const char* textOf(int add)
{
    ZOR* z = ActualScene;
    if (!z || add < 0 || add >= z->NbAddedObjects || !z->AddedObjects || !z->AddedObjects[add]) return nullptr;
    return z->AddedObjects[add]->KeyNames;
}

// A text of fewer than two characters counts as no script; the order of the tests keeps t[1] from
// being read past the end of an empty text.
bool longEnough(const char* t) { return t && t[0] && t[1]; }

// The lines of a text as str_parse_rl reads them (a line past 256 characters ends the text).
std::vector<std::string> linesOf(const char* t)
{
    std::vector<std::string> lines;
    if (!t) return lines;
    int pos = 0;
    for (char* l; (l = str_parse_rln2(t, &pos)) != nullptr;) lines.push_back(l);
    return lines;
}

std::string cleaned(std::string s)
{
    std::vector<char> b(s.begin(), s.end());
    b.push_back(0);
    str_clean_line(b.data());
    s = b.data();
    if (s.size() > SCRIPT_LINE_CHARS) s.resize(SCRIPT_LINE_CHARS);
    return s;
}

void noLine()
{
    SCRIPT_LINE = -1;
    hasLine = false;
    currentLine.clear();
}

bool contains(const std::string& s, const char* p) { return p && strstr(s.c_str(), p) != nullptr; }

// The parts of the current line before and after its first ':'; false without one.
bool split(std::string* cond, std::string* act)
{
    // Only the first ':' divides: "A B:GO:UP" gives "A B" and "GO:UP". On false neither output is
    // written.
    if (!hasLine) return false;
    const size_t c = currentLine.find(':');
    if (c == std::string::npos) return false;
    *cond = currentLine.substr(0, c);
    *act = currentLine.substr(c + 1);
    return true;
}

int overpassed(const char* fn)
{
    ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    return 0;
}

void setText(Variable& v, const std::string& s)
{
    if (v.text && v.length > 0) snprintf(v.text, (size_t)v.length, "%s", s.c_str());
}

}  // namespace

void str_clean_line(char* s)
{
    if (!s) return;
    int k = 0;
    // k never gets ahead of i, so no unread character is overwritten: "a\tb\r\n" becomes "a b".
    for (int i = 0; s[i]; i++) {
        if (s[i] == '\r' || s[i] == '\n') continue;
        s[k++] = s[i] == '\t' ? ' ' : s[i];
    }
    s[k] = 0;
}

int script_set_script_added(Variable* a)
{
    const int add = a[0].intValue;
    ZOR* z = ActualScene;
    if (!z || add < 0 || add >= z->NbAddedObjects) return overpassed("setScriptAdded");
    // An object with too short a text leaves the earlier selection in place, and the result is 0
    // either way.
    if (longEnough(textOf(add))) SCRIPT_NWOADD = add;
    return 0;
}

int script_get_nb_lines(Variable*)
{
    const char* t = textOf(SCRIPT_NWOADD);
    if (!t) return -1;
    SCRIPT_NBLINES = (int)linesOf(t).size();
    return SCRIPT_NBLINES;
}

int script_set_line(Variable* a)
{
    const char* t = textOf(SCRIPT_NWOADD);
    if (!t) return 0;
    const int line = a[0].intValue;
    if (line >= SCRIPT_NBLINES) {
        noLine();
        return 0;
    }
    // A negative number changes SCRIPT_LINE only; the text that the tests read stays as it was.
    if (line < 0) {
        SCRIPT_LINE = line;
        return 0;
    }
    const std::vector<std::string> lines = linesOf(t);
    SCRIPT_LINE = line;
    // The count may come from another object's text, so the index is checked again against the
    // lines just read.
    if ((size_t)line < lines.size()) {
        currentLine = cleaned(lines[(size_t)line]);
        hasLine = true;
    } else {
        hasLine = false;
        currentLine.clear();
    }
    return line + 1;
}

int script_goto_label(Variable* a)
{
    const char* t = textOf(SCRIPT_NWOADD);
    if (!t) return overpassed("gotoLabel");
    // The brackets keep "END" from matching "[ENDING]"; a null label looks for "[]".
    const std::string label = "[" + std::string(a[0].text ? a[0].text : "") + "]";
    const std::vector<std::string> lines = linesOf(t);
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find(label) != std::string::npos) {
            currentLine = cleaned(lines[i]);
            hasLine = true;
            SCRIPT_LINE = (int)i;
            return (int)i;
        }
    noLine();
    // One past the last index, which tells a failed search from a label found on a line.
    return (int)lines.size();
}

int script_test_string_added_script(Variable* a)
{
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!z || add < 0 || add >= z->NbAddedObjects) return overpassed("testStringScript");
    const char* t = textOf(add);
    return longEnough(t) && a[1].text && strstr(t, a[1].text) ? 1 : 0;
}

int script_test_string(Variable* a) { return hasLine && contains(currentLine, a[0].text) ? 1 : 0; }

int script_test_string_condition(Variable* a)
{
    std::string c, d;
    return split(&c, &d) && contains(c, a[0].text) ? 1 : 0;
}

int script_test_string_action(Variable* a)
{
    std::string c, d;
    return split(&c, &d) && contains(d, a[0].text) ? 1 : 0;
}

int script_test_strings_actioncondition(Variable* a)
{
    if (!hasLine) return 0;
    std::string c, d;
    // A line without ':' is handed over whole as the condition, with "NONE" as its action.
    if (!split(&c, &d)) {
        c = currentLine;
        d = "NONE";
    }
    setText(a[0], c);
    setText(a[1], d);
    return 0;
}

int script_reset_conditions(Variable*)
{
    conditions.clear();
    return 0;
}

int script_add_condition(Variable* a)
{
    if (conditions.size() < SCRIPT_CONDITION_SLOTS) conditions.push_back(a[0].text ? a[0].text : "");
    return (int)conditions.size();
}

int script_reset_actions(Variable*)
{
    actions.clear();
    return 0;
}

int script_add_action(Variable* a)
{
    if (actions.size() < SCRIPT_CONDITION_SLOTS) actions.emplace_back(a[1].text ? a[1].text : "", a[0].intValue);
    return (int)actions.size();
}

namespace {

// The number of the last action whose word the action part contains; `none` when none does.
int lastAction(const std::string& act, int none)
{
    // There is no early exit, so later entries win: with ("OPEN", 1) and ("OPENDOOR", 2),
    // "OPENDOOR" gives 2 and "OPEN" gives 1.
    int r = none;
    for (const auto& e : actions)
        if (strstr(act.c_str(), e.first.c_str())) r = e.second;
    return r;
}

}  // namespace

int script_test_case(Variable*)
{
    std::string cond, act;
    if (!split(&cond, &act)) return -1;
    // Each word must be in the condition table: with only "A" added, "A B:GO" gives 0; with "B"
    // added too it gives GO's number, or 1 if no action matches. An empty condition part has no
    // word to fail and goes straight to the action.
    for (size_t i = 0; i < cond.size();) {
        while (i < cond.size() && cond[i] == ' ') i++;
        size_t j = i;
        while (j < cond.size() && cond[j] != ' ') j++;
        if (j > i) {
            std::vector<char> w(cond.begin() + (long)i, cond.begin() + (long)j);
            w.push_back(0);
            str_clean(w.data());
            bool known = false;
            for (const std::string& c : conditions) known = known || c == w.data();
            if (!known) return 0;
        }
        i = j;
    }
    return lastAction(act, 1);
}

int script_test_init(Variable*)
{
    std::string cond, act;
    if (!split(&cond, &act)) return -1;
    // A substring test, so "INIT" inside a longer word counts as well. Unlike the case test, a
    // line with no matching action gives -1, not 1.
    if (cond.find("INIT") == std::string::npos || actions.empty()) return -1;
    return lastAction(act, -1);
}

int script_str_clean(Variable* a)
{
    if (a[0].text) str_clean(a[0].text);
    return 0;
}
