// The pieces of the script editor pane that Edit::draw (editor/scripteditor.cpp) calls at their
// steps of the frame: the section menu, the help rows under the caret line, the completion hint,
// the current function's header, the rebuild of the script part of the help list, and the call
// graph view (editor/scriptgraph.cpp). Main thread, inside the frame.
#pragma once

#include <string>
#include <vector>

class Edit;

namespace scriptpane {

// The frame's quantities, shared by the pieces (pane coordinates; the mouse in window pixels).
struct Frame {
    int width = 0, height = 0;
    float s = 1, ts = 0.5f, lh = 1, W1 = 1, c1 = 1, cw = 1, t = 0, wp = 0, hp = 0, yoff = 0;
    float mx = 0, my = 0;
    bool graph = false;    // the call graph is open
    bool pressed = false;  // the mouse button went down in this frame inside the pane
};

// The word before the caret that the help rows follow and the whole identifier around the caret
// that the hint completes, both cleaned; false when the caret's place does not qualify. `atEnd`:
// the identifier around the caret ends its line.
bool caretWord(Edit& e, std::string& word, std::string& whole, bool& atEnd);

// One row of help under the caret line: an entry of the help list, or its description.
struct HelpRow {
    int entry;
    bool info;
};
// The help rows for a word, from the matching entry `helpfirst` on, at most `room` rows.
void helpRows(const Edit& e, const std::string& word, int room, std::vector<HelpRow>& rows);
// Replaces the word before the caret by the entry's name (a press on a help row).
void completeWord(Edit& e, const std::string& word, int entry);

// The script part of the help list made again from the compiled programs: the functions of the
// secondary scenes (kind 1), then those of the main animation script (kind 2).
void rebuildHelp(Edit& e);

// The section menu: its keys at the frame's start, the corner button and the clicks on its
// items (true when it took the press), and its drawing with the wheel.
void sectionMenuKeys(Edit& e, const Frame& f);
bool sectionMenuClicks(Edit& e, const Frame& f);
void sectionMenuDraw(Edit& e, const Frame& f, float fade);

// The header of the function holding the caret, at the pane's bottom right.
void functionHeader(Edit& e, const Frame& f);

// The grey rest of the name completing `word`, drawn from x on a row.
void completionHint(Edit& e, const Frame& f, const std::string& word, float x, float y);

}  // namespace scriptpane
