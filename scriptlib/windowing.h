// What the script library keeps of the interface a running script builds with the GUI toolkit
// (gui/toolkit.h) inside the window: the slot tables of its menus, menu bars and dialogs (slot
// numbers are the script's handles), the four event tables that bind a script function to a
// dialog item, a menu-bar entry, a context-menu entry or a toolbar tool, the pool of texture
// numbers for dialog bitmaps, the one toolbar, the message box, the flat item list a module's
// context menu is shown from, and the frame's pass PROCESS_WINDOWING that draws it all and runs
// the bound functions. Nothing draws the windowing by itself: a script calls
// drawAndManageWindowing in each frame that shows it. The tables live from a run's start
// (INIT_WINDOWING) to its stop (FREE_WINDOWING).
//
// Tables are refused past their sizes: a 513th element or event record, a 129th item or tool,
// a context menu past 4,096 records, list entries past 16,384 (-1 where the built-in answers a
// number). Item numbers a dialog lacks: getters -1, setters nothing.
//
// Main thread.
#pragma once

#include "gui/dialog.h"
#include "gui/menu.h"

#include <cstdint>

class Fonction;
class Variable;

constexpr int WINDOWING_SLOTS = 512;
constexpr int WINDOWING_EVENTS = 512;
constexpr int BITMAP_POOL_FIRST = 1800;
constexpr int BITMAP_POOL_END = 1850;   // one past the last pool number
constexpr int BITMAP_SHARED_TEXTURE = 1070;
constexpr int MESSAGE_BOX_BUTTON = 6666667;
constexpr int TOOLBAR_TEXTURE = 2035;   // and 2036, its grey silhouette
constexpr int FONT_MENU_FIRST_ID = 10000;
constexpr int SCRIPT_FONT_FILES = 65536;

// A script's dialog: a toolkit dialog with its scale (items are placed at base x scale), owning
// its items (and the pixels of its bitmaps, the rows of its list boxes).
struct ScriptDialog : bwDialog {
    float scaleX = 1.0f, scaleY = 1.0f;
    ScriptDialog(const char* title, int x, int y, int w, int h);
    ~ScriptDialog() override;
};

extern bwMenu* windowing_menus[WINDOWING_SLOTS];     // null: a free slot
extern bwMenu* windowing_menubars[WINDOWING_SLOTS];
extern bwDialog* windowing_dialogs[WINDOWING_SLOTS];
extern bwDialog* killDialogVar;                       // null: none pending

// One handler: the element it belongs to (-666 in a toolbar record), the id that fires it, the
// script function (null in a toolbar record).
struct WindowingEvent {
    int owner = 0;
    int id = 0;
    Fonction* handler = nullptr;
};
extern WindowingEvent events[WINDOWING_EVENTS];
extern int nevents;
extern WindowingEvent eventsmenus[WINDOWING_EVENTS];
extern int neventsmenus;
extern WindowingEvent eventsmenusctxt[WINDOWING_EVENTS];
extern int neventsmenusctxt;
extern WindowingEvent eventstoolbar[WINDOWING_EVENTS];
extern int neventstoolbar;
extern Fonction* toolbarfn;

extern int ACTUALLYMOVINGDIALOG;
extern int edition_bw;
extern int CONTEXTUAL;      // the menu slot shown as context menu, -1 none
extern int DLG_MESSAGEBOX;  // the open message box's dialog slot, -1 none
extern int id_grayed;
extern int BITMAP_VIEWER_TEXTURE_NT[2048];
// The menu-bar-shown and toolbar-shown flags of the last frame pass.
extern int WINDOWING_MENUBAR_SHOWN, WINDOWING_TOOLBAR_SHOWN;

// The toolbar: the toolkit's record and what the script gave for its image.
struct ScriptToolbar {
    bwToolbar bar;
    int cellW = 0, cellH = 0, imageW = 0, imageH = 0, stepX = 0, stepY = 0;
};
extern ScriptToolbar toolbar;

// The fonts folder's font files listed by menuAppendFonts.
extern char dirfontfiles[1300];
extern int nfontfiles;
const char* FontFileName(int i);
// Lists the fonts folder: the names holding ".ttf", in the folder's order (the working folder
// stays); at most SCRIPT_FONT_FILES.
void ReadFontsFiles();
// The first character of s in a..b or in the same range shifted to lower case.
bool alphabet(const char* s, char a, char b);

// Appends a record; false, nothing stored, when the table is full.
bool AddWindowingEvent(int owner, int id, Fonction* handler);
bool AddWindowingEvent(WindowingEvent* table, int* count, int owner, int id, Fonction* handler);
// Runs every handler of that dialog slot and item id, in table order, with EVENT_ID (the script's
// MESSAGE_ID) set to the id before each; the count is read again after every call (a handler may
// change it). Returns the number of records.
int ProcessMessageFromDialog(int dlg, int id);

int GET_NEWMENU();
int GET_NEWMENUBAR();
int GET_NEWDIALOG();
void INIT_WINDOWING();
void FREE_WINDOWING();
void RELOAD_WINDOWING();
bool isThereDialog();
int GETBITMAPTEXTURE();
void CLEANTEXTUREBITMAP(bwDialog* d);
void SetColorMenuPopup();
// The frame's pass: handlers run only when drawOnly <= 0.
void PROCESS_WINDOWING(int drawOnly);
void PROCESS_WINDOWING();
// The flat list of a module's context menu (core/framestate.h's ContextMenuTmpItems).
int addItemCMTI(int kind, int id, const char* text, int greyed, int submenu);
void recProcessContextMenu(bwMenu* menu);
int DrawNewContextMenu(bwMenu* menu);
// The dialog of a slot, null for a free or out-of-range one; its item n, null when it has none.
bwDialog* WindowingDialog(int dlg);
DialogItem* WindowingItem(int dlg, int item);
// Frees a dialog slot (its events removed; parked while a module plays).
void FreeWindowingDialog(int dlg);
// Deletes the dialog of a slot now (its bitmaps' pool numbers given back, the message box
// forgotten when it was that one), as a module's dialog loop deletes a parked dialog.
void DeleteWindowingDialog(int slot);

// Built-ins.
int script_initwindowing(Variable* a);
int script_texwindowing(Variable* a);
int script_texwindowing2(Variable* a);
int script_wincolor(Variable* a);
int script_winquadline(Variable* a);
int script_winquadlineblack(Variable* a);
int script_winquadlinerelief(Variable* a);
int script_killwindowing(Variable* a);
int script_refreshwindowing(Variable* a);
int script_managewindowing(Variable* a);
int script_refreshcontextual(Variable* a);
int script_setevent(Variable* a);
int script_seteventmenu(Variable* a);
int script_seteventmenuctxt(Variable* a);
int script_resetevent(Variable* a);
int script_reseteventmenu(Variable* a);
int script_reseteventmenuctxt(Variable* a);
int script_reseteventtoolbar(Variable* a);
int script_drawsingledialog(Variable* a);
int script_contextmenu(Variable* a);
int script_contextmenu_drawn(Variable* a);
int script_a_dialog_drawn(Variable* a);
int script_toggle_virtualkeyboard(Variable* a);
int script_virtualkeyboard(Variable* a);
// Menus, menu bars, toolbar, message box.
int script_newmenu(Variable* a);
int script_newmenubar(Variable* a);
int script_freemenu(Variable* a);
int script_freemenubar(Variable* a);
int script_freeallmenus(Variable* a);
int script_freeallmenubars(Variable* a);
int script_hidemenu(Variable* a);
int script_hidemenubar(Variable* a);
int script_menu_append(Variable* a);
int script_menu_appendsubmenu(Variable* a);
int script_menubar_append(Variable* a);
int script_menubar_appendsubmenu(Variable* a);
int script_menu_appendfonts(Variable* a);
int script_fontmenus_handling(Variable* a);
int script_fontmenus_handlingname(Variable* a);
int script_newtoolbar(Variable* a);
int script_freetoolbar(Variable* a);
int script_settool(Variable* a);
int script_enabletool(Variable* a);
int script_toggletool(Variable* a);
int script_enabledtool(Variable* a);
int script_checkedtool(Variable* a);
int script_fntoolbar(Variable* a);
class Program;
int script_newmessagebox(Variable* a, Program* p);
int script_newmessagebox_handling(Variable* a);
int script_messagebox_status(Variable* a);
// Dialogs and controls.
int script_newdialog(Variable* a);
int script_freedialog(Variable* a);
int script_freealldialog(Variable* a);
int script_dialogcenter(Variable* a);
int script_dialogscale(Variable* a);
int script_setdlgxy(Variable* a);
int script_setdlgwh(Variable* a);
int script_getdlgx(Variable* a);
int script_getdlgy(Variable* a);
int script_getdlgw(Variable* a);
int script_getdlgh(Variable* a);
int script_setitemxy(Variable* a);
int script_setitemwh(Variable* a);
int script_getitemx(Variable* a);
int script_getitemy(Variable* a);
int script_getitemw(Variable* a);
int script_getitemh(Variable* a);
int script_newstatictext(Variable* a);
int script_setlabel(Variable* a);
int script_newstaticbox(Variable* a);
int script_newbutton(Variable* a);
int script_newedit(Variable* a);
int script_gettextctrl(Variable* a);
int script_settextctrl(Variable* a);
int script_addtextctrl(Variable* a);
int script_resettextctrl(Variable* a);
int script_newcheck(Variable* a);
int script_setcheck(Variable* a);
int script_getcheck(Variable* a);
int script_newbitmap(Variable* a);
int script_setbitmap(Variable* a);
int script_setbitmaptex(Variable* a);
int script_setbitmapfile(Variable* a);
int script_setbitmapbump(Variable* a);
int script_setbitmapsecondary(Variable* a);
int script_getbitmapx(Variable* a);
int script_getbitmapy(Variable* a);
float script_getbitmapfx(Variable* a);
float script_getbitmapfy(Variable* a);
// Sliders, gauges, file controls, list boxes.
int script_newslider(Variable* a);
int script_setslider(Variable* a);
int script_getslider(Variable* a);
int script_newgauge(Variable* a);
int script_setgauge(Variable* a);
int script_getgauge(Variable* a);
int script_getgaugerange(Variable* a);
int script_newfilectrl(Variable* a);
int script_setwildcard(Variable* a);
int script_setdirectory(Variable* a);
int script_setdirectorymodels(Variable* a);
int script_setdirectorytextures(Variable* a);
int script_setdirectoryzor(Variable* a);
int script_getdirectory(Variable* a);
int script_getfilename(Variable* a);
int script_getfilenumber(Variable* a);
int script_getfileitem(Variable* a);
int script_newlistbox(Variable* a);
int script_clearlist(Variable* a);
int script_setlistitem(Variable* a);
int script_getlistitemnb(Variable* a);
int script_getlistitem(Variable* a);
int script_getlistitemsel(Variable* a);
int script_setlistsel(Variable* a);
int script_getlistsel(Variable* a);
int script_setsel(Variable* a);
int script_getsel(Variable* a);
