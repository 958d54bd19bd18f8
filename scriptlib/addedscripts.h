// Scripts of added objects: an added object's attribute text read as lines of a small behaviour
// language (labels in square brackets, case lines of condition words, a colon and action words),
// with the built-ins that select the object, count and select lines, jump to labels and test the
// current line against the condition words and the numbered action words. The tables keep at
// most 32 entries each (copies of the script's words). Kept by the editor's scene tabs. Main
// thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

class Variable;

constexpr int SCRIPT_CONDITION_SLOTS = 32;
constexpr int SCRIPT_LINE_CHARS = 255;

extern int SCRIPT_NWOADD;   // the added object read, -1 none
extern int SCRIPT_NBLINES;  // lines counted by the last getNbLine
extern int SCRIPT_LINE;     // the current line, -1 none

// The current line's text (SCRIPT_STRLINE, when hasLine), the condition words
// (SCRIPT_CONDITIONS) and the action words with their numbers (SCRIPT_ACTIONS with
// SCRIPT_INT_ACTIONS): copies of the script's words, so that a scene tab keeps them by value.
struct AddedScriptTables {
    bool hasLine = false;
    std::string SCRIPT_STRLINE;
    std::vector<std::string> SCRIPT_CONDITIONS;
    std::vector<std::pair<std::string, int>> SCRIPT_ACTIONS;
};
extern AddedScriptTables ADDED_SCRIPT_TABLES;

// Cleans a line in place: tabs become blanks, carriage returns and line feeds go.
void str_clean_line(char* s);

int script_set_script_added(Variable* a);               // setScriptAdded(add)
int script_get_nb_lines(Variable* a);                   // getNbLine
int script_set_line(Variable* a);                       // setLine(line): line + 1, or 0
int script_goto_label(Variable* a);                     // gotoLabel(label): its line
int script_test_string_added_script(Variable* a);       // testStringScript(add, s)
int script_test_string(Variable* a);                    // testString(s)
int script_test_string_condition(Variable* a);          // testStringCondition(s)
int script_test_string_action(Variable* a);             // testStringAction(s)
int script_test_strings_actioncondition(Variable* a);   // getStringsActionCondition(cond, act)
int script_reset_conditions(Variable* a);
int script_add_condition(Variable* a);                  // the new count
int script_reset_actions(Variable* a);
int script_add_action(Variable* a);                     // addAction(n, word): the new count
int script_test_case(Variable* a);                      // -1, 0 or an action number
int script_test_init(Variable* a);                      // -1 or an action number
int script_str_clean(Variable* a);                      // strClean(text): blanks removed in place
