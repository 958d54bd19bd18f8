// What the macro language's keyword families share: one line's words with their readings, the
// targets a keyword acts on, the replacement of an object by a rebuilt one, and the rows of a
// family's table, tried in order.
//
// Numbers are read as "%d" and "%f" read them (leading digits, the rest of the word ignored); a
// missing word, a word without a number, or a float that is not finite ("nan", "inf") keeps the
// value that stood before, so that no keyword writes a non-number into the scene.
// Main thread, through script_command (editor/scriptcommand.h).
#pragma once

#include "core/framestate.h"
#include "modelling/current.h"

#include <cstddef>

class CObject3D;
class ZOR;

struct KeywordLine {
    const char* const* words;  // words[0] the keyword; every word past `count` is empty
    int count;

    const char* operator[](int i) const { return i >= 0 && i < count && words[i] ? words[i] : ""; }
    bool is(int i, const char* word) const;
    // The integer or float of word i, or `fallback`.
    int integer(int i, int fallback) const;
    float real(int i, float fallback) const;
    // Word i read into value when it holds a (finite) number; false, value unchanged, otherwise.
    bool read(int i, int& value) const;
    bool read(int i, float& value) const;
};

// A family's row: up to four words compared exactly (null ends the pattern), then its body, which
// returns the line's result. Rows are tried in table order, so a longer form stands before the
// shorter form it begins with.
struct KeywordRow {
    const char* pattern[4];
    bool (*run)(const KeywordLine& line);
};
// Runs the first row whose pattern the line matches, its answer in `result`; false when no row
// matches. The template form answers the row's result (false too when none matches, so that the
// chain goes on).
bool RunKeywordRows(const KeywordRow* rows, size_t n, const KeywordLine& line, bool& result);
template <size_t N>
bool RunKeywordRows(const KeywordRow (&rows)[N], const char* const* words, int count)
{
    bool result = false;
    const KeywordLine line{words, count};
    return RunKeywordRows(rows, N, line, result) && result;
}
namespace keywords {

// The scene the line runs on.
ZOR& scene();
// The array chosen by TOGGLE_ADDED (count capped at the array's size) and its objects.
CObject3D** list(int& count);
CObject3D** list(bool added, int& count);
// The object at index i of the active array, or null.
CObject3D* at(int i);
// The current object and its index; null when there is none.
CObject3D* current(int& index);
CObject3D* current();
// The previous object of the active array (the scene's previous index), or null.
CObject3D* previous();
// The current world object whatever the mode, or null.
CObject3D* currentWorld();
// The previous world object whatever the mode, or null.
CObject3D* previousWorld();
// Calls f(index, object) on every selected object of the active array, in index order.
template <class F>
void eachSelected(F f)
{
    int n = 0;
    CObject3D** l = list(n);
    EachSelected(l, n, f);
}
// The targets: the selected objects in multi-selection, else the current object.
template <class F>
void eachTarget(F f)
{
    if (TOGGLE_SELECTION) return eachSelected(f);
    int i = -1;
    if (CObject3D* o = current(i)) f(i, o);
}

// Calls f(index, object) on the objects of the active array that the line's words from `first` on
// name by index (a cancelled command's line names those it did), in the line's order; words that
// name no object are passed over.
template <class F>
void eachNamed(const KeywordLine& line, int first, F f)
{
    int n = 0;
    CObject3D** l = list(n);
    for (int w = first; w < line.count; w++) {
        int i = -1;
        if (line.read(w, i) && i >= 0 && i < n && l[i]) f(i, l[i]);
    }
}

// What a replacement carries over besides the slot.
enum Keep : unsigned {
    KEEP_NOTHING = 0,
    KEEP_PLACEMENT = 1,  // position, rotation and attribute kind
    KEEP_NAME = 2,       // the 128 name bytes
    KEEP_FLAGS = 4,      // the added-object flag word
};
// Puts `made` in slot i of the active array with the kept fields (and, for an added object, its
// attribute text), releases the old object whole and marks the new one changed. False, changing
// nothing, when `made` is null or the slot is outside the array.
bool replace(int i, CObject3D* made, unsigned keep);
// Appends o to the active array (or the one named); its index, or -1 (o released) when full.
int append(bool added, CObject3D* o);
// Every face's mark and tag cleared.
void clearTags(CObject3D* o);
// Every face's tag copied into its mark; the number of tagged faces.
int copyTags(CObject3D* o);

}  // namespace keywords

