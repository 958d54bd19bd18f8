// The scripts' text console: one grid of 262,144 character cells, each with a foreground and a
// background colour, a cursor, a window that the scrolls act on and an optional scroll-back view
// over the whole grid. It keeps its contents across script runs until a script initialises or
// clears it. Every read and write stays inside the 262,144 cells: a cursor past the width or
// height prints nothing and reads blanks, a size of 0 or less counts as 1, a window reaching past
// the console is cut to it, and once the scroll-back view has reached the last rows of the grid
// printing scrolls the grid itself. Main thread.
#pragma once

#include "core/zerotable.h"

#include <cstdint>

class Variable;
class Program;

constexpr int CONSOLE_CELLS = 262144;
constexpr int CONSOLE_MAX_SIDE = 512;

struct ConsoleState {
    int w = 100, h = 75;
    int x = 0, y = 0;
    float color[4] = {0, 0, 0, 0};
    float back[4] = {0, 0, 0, 0};
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int offset = -1;  // -1: scroll-back off
};
extern ConsoleState CONSOLE;
extern ZeroedArray<unsigned char[CONSOLE_CELLS]> console_chars;
extern ZeroedArray<uint32_t[CONSOLE_CELLS]> console_colors;
extern ZeroedArray<uint32_t[CONSOLE_CELLS]> console_backs;

int script_init_console(Variable* a);
int script_clear_console(Variable* a);
int script_color_console(Variable* a);
int script_bgcolor_console(Variable* a);
int script_alpha_console(Variable* a);
int script_locate_console(Variable* a);
int script_location_x_console(Variable* a);
int script_location_y_console(Variable* a);
int script_coord_x_console(Variable* a);
int script_coord_y_console(Variable* a);
int script_print_console(Variable* a);
int script_print_console_char(Variable* a);
int script_getcolor_console(Variable* a);
int script_win_console(Variable* a);
int script_edit(Variable* a);
int script_scroll_console(Variable* a);
int script_scroll_console2(Variable* a);
int script_scroll_consolex(Variable* a);
int script_scroll_consolex2(Variable* a);
int script_fullscrollup_console(Variable* a);
int script_fullscrolldown_console(Variable* a);
int script_gettext_console(Variable* a, Program* p);
int script_gettextspace_console(Variable* a, Program* p);
int script_getspaceleft_console(Variable* a);
int script_getspaceright_console(Variable* a);
int script_charfeed_console(Variable* a);
int script_linefeed_console(Variable* a, Program* p);
// Drawing, between the frame's begin and end: the backgrounds, the characters (in the scripts'
// current font, scaled to the cells by the default font's glyph height; the accented bytes of the
// console's own table drawn as their ISO 8859-1 letters) and, while the blink clock is past its
// half and show is set, the cursor's cell. drawConsole covers the render area and shows the
// scroll-back view; drawConsoleBorder(show, x1, y1, x2, y2) the rectangle, the screen's rows.
int script_draw_console(Variable* a);
int script_draw_console_WH(Variable* a);
// The cursor's blink clock (frame-time units, 0 to 50).
extern float tempo_cursor_console;
