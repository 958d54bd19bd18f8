// The built-in "interface": a small immediate interface of 512 numbered items (lists, check
// boxes, sliders, buttons) that a script declares and queries with command codes and draws, all
// at once, with DRAW, which also takes their clicks and the keyboard editing of list entries.
// Items keep their state across runs until FREE. Main thread.
#pragma once

#include <cstdint>

class Fonte;
class Variable;

constexpr int INTERFACE_ITEMS = 512;
constexpr int INTERFACE_ENTRIES = 4096;
constexpr int INTERFACE_TEXT = 1024;

struct InterfaceItem {
    int32_t scroll;
    int32_t kind;  // 1 LIST, 2 CHECK, 3 SLIDER, 4 BUTTON; 0 never set; -1 freed
    char text[INTERFACE_TEXT];
    int32_t x, y, w, h;
    int32_t r, g, b;
    int32_t slider;
    int32_t check;
    int32_t button;  // a button: 1 in the frame it was clicked; a list: the editing cursor
    int32_t user;
    int32_t texture;
    char* entries[INTERFACE_ENTRIES];  // INTERFACE_TEXT bytes each, null when not in use
    unsigned char editable[INTERFACE_ENTRIES];
    int32_t lines;
    int32_t selected;
};
// The items, each a zeroed block of its own made when first reached: an item is 37 KB and a run
// uses a few, and 512 of them in the program's data were 19 MB for every process to fault in and
// for the leak checker to scan at its exit.
class InterfaceItems {
public:
    InterfaceItem& operator[](int k);

private:
    InterfaceItem* made[INTERFACE_ITEMS] = {};
};
extern InterfaceItems items;
extern int CLIGNO;

// The items' start state: freed (kind -1), slider 50, texture 1023, no row selected, no text;
// an item is put in it when a command first reaches it, so items[] reads it only after one.
void InitInterfaceItems();
// The command of one item (any code but DRAW); the result of the command.
int moulinette(int n, int value, int command, Variable* text);
// Every item drawn and hit-tested.
void DrawInterface();

int script_interface(Variable* a);
