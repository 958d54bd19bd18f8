/*
 * Lets scripts build and run menus, menu bars, dialogs, a toolbar and a message box on top of the
 * toolkit object GI. Scripts hold small slot numbers into fixed pointer tables, and an item is
 * named by its dialog's slot plus its position in the panel. A script first registers a function
 * for an owner and an id; PROCESS_WINDOWING then draws what the tables hold, reads the toolkit's
 * choice and runs the matching records. While SCENEMODULE is set, dialogs and context menus are
 * handed over to that module instead of being drawn here, and freeing a dialog is put off to the
 * next pass.
 */
#include "scriptlib/windowing.h"

#include "core/framestate.h"
#include "gui/filectrl.h"
#include "gui/fontfiles.h"
#include "gui/textctrl.h"
#include "gui/textpanel.h"
#include "gui/toolkit.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_text.h"
#include "scriptlib/script_vars.h"
#include "softrender/raytrace.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A slot's index is the handle a script keeps, and a null pointer marks a free slot. The tables
// own what they point to.
bwMenu* windowing_menus[WINDOWING_SLOTS] = {};
bwMenu* windowing_menubars[WINDOWING_SLOTS] = {};
bwDialog* windowing_dialogs[WINDOWING_SLOTS] = {};
// A dialog freed while a module plays, waiting for the next pass to delete it. It is a second
// pointer to an object its slot still owns, so deleteDialog clears it.
bwDialog* killDialogVar = nullptr;
// Records sit at 0 to count - 1 in the order they were added. Here the owner is a dialog slot and
// the id a control's id; the menu tables use menu bar or menu slots instead.
WindowingEvent events[WINDOWING_EVENTS];
int nevents = 0;
WindowingEvent eventsmenus[WINDOWING_EVENTS];
int neventsmenus = 0;
WindowingEvent eventsmenusctxt[WINDOWING_EVENTS];
int neventsmenusctxt = 0;
// These records carry no handler of their own: they list the tool ids that may call toolbarfn.
WindowingEvent eventstoolbar[WINDOWING_EVENTS];
int neventstoolbar = 0;
Fonction* toolbarfn = nullptr;
// Raised to 1 when drawing a dialog finds the toolkit dragging; the pass does not lower it again.
int ACTUALLYMOVINGDIALOG = 0;
int edition_bw = 0;
// Slot in windowing_menus of the context menu to show, or -1 for none.
int CONTEXTUAL = -1;
// Slot of the message box that is up, or -1. It serves both as the status flag and as the box to
// close.
int DLG_MESSAGEBOX = -1;
// Running number for context menu records that stand for no script id. Greyed entries and submenu
// records draw from the same counter.
int id_grayed = 0;
// Indexed by texture number: 0 is free, 1 is taken. The pool is the range from BITMAP_POOL_FIRST
// up to, but not including, BITMAP_POOL_END.
int BITMAP_VIEWER_TEXTURE_NT[2048];
int WINDOWING_MENUBAR_SHOWN = 0, WINDOWING_TOOLBAR_SHOWN = 0;
ScriptToolbar toolbar;
char dirfontfiles[1300] = "";
int nfontfiles = 0;

namespace {

using scripttext::Put;
using scripttext::Str;
using scripttext::Text;

// Names without their folder. A name's index here, added to FONT_MENU_FIRST_ID, is its menu id, so
// a new read of the folder can change what an id stands for.
std::vector<std::string> fontfiles;

// The built-in that closes the message box, bound by name like a script function.
int runMessageBoxHandler(Variable*) { return script_newmessagebox_handling(nullptr); }
// The object is static because the event table keeps a pointer to it long after the message box
// was created. A builtinKind of 1 makes runHandler call intEntry directly.
Fonction& messageBoxHandler() {
    static Fonction f;
    f.builtinKind = 1;
    f.intEntry = runMessageBoxHandler;
    return f;
}

// A handler: a script function, or a built-in bound by its name.
void runHandler(Fonction* f) {
    // The handler may leave another function recorded as running, and handlerNamed looks names up
    // in the program of the running function, so the caller's value is put back afterwards.
    Fonction* running = function_in_execution;
    if (f->builtinKind == 1 && f->intEntry) f->intEntry(f->params);
    else if (f->builtinKind == 0) f->intExecute(nullptr, nullptr);
    function_in_execution = running;
}

// Runs the records of a table that match, re-reading the count after each call.
void dispatch(const WindowingEvent* table, const int* count, bool byOwner, int owner, int id) {
    // Handlers may add, remove or reset records while this loop runs, hence the count behind a
    // pointer. The search does not stop at a match: two records with the same owner and id both
    // run, in the order they were added.
    for (int i = 0; i < *count && i < WINDOWING_EVENTS; i++) {
        if ((byOwner && table[i].owner != owner) || table[i].id != id || !table[i].handler) continue;
        // Set again before each call, since an earlier handler may have changed it; creating a
        // message box, for example, puts it at -1.
        EVENT_ID = id;
        runHandler(table[i].handler);
    }
}

// The program function (or built-in) of that name, found from the running function.
Fonction* handlerNamed(const char* name) {
    // With no function running there is no program to search, so the result is null and the
    // callers register nothing. When two functions share a name, the first in the list wins.
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    if (!p || !name || !*name) return nullptr;
    for (Fonction* g = p->functions; g; g = g->next)
        if (g->name && std::strcmp(g->name, name) == 0) return g;
    return nullptr;
}

bool slotOk(int s) { return s >= 0 && s < WINDOWING_SLOTS; }

bwMenu* menuAt(int s) { return slotOk(s) ? windowing_menus[s] : nullptr; }
bwMenu* barAt(int s) { return slotOk(s) ? windowing_menubars[s] : nullptr; }

// Low numbers are handed out again as soon as they are freed, so a script that keeps an old number
// may find a newer object behind it.
int lowestFree(void* const* table) {
    for (int i = 0; i < WINDOWING_SLOTS; i++)
        if (!table[i]) return i;
    return -1;
}

// Appends an entry with its own copy of the text; the submenu stays its slot's (entries of
// script menus never own their submenus). False when the menu is full.
bool addEntry(bwMenu* m, const char* text, int id, bwMenu* submenu = nullptr) {
    // The menu keeps the pointer it is given and freeMenu releases it with free, so texts must
    // come from strdup and not from a literal or a script's own buffer. A null text becomes an
    // empty entry.
    char* copy = strdup(text ? text : "");
    if (!copy || !m->Add(copy, id, submenu)) {
        std::free(copy);
        return false;
    }
    return true;
}

// Takes the table's pointer by reference so that the slot itself becomes null. Other menus are
// searched first, while the address can still be compared.
void freeMenu(bwMenu*& m) {
    if (!m) return;
    // A freed menu a bar or another menu still shows as submenu: the entry keeps no submenu.
    for (bwMenu** table : {windowing_menus, windowing_menubars})
        for (int s = 0; s < WINDOWING_SLOTS; s++)
            if (bwMenu* o = table[s])
                for (int i = 0; i < o->count; i++)
                    if (o->items[i].submenu == m) o->items[i].submenu = nullptr;
    // The toolkit holds the texts as const, but they are addEntry's copies. Each pointer is moved
    // to a literal before Clear so that the freed copy is no longer reachable.
    for (int i = 0; i < m->count; i++) {
        std::free(const_cast<char*>(m->items[i].text));
        m->items[i].text = "";
        m->items[i].Clear();
    }
    delete m;
    m = nullptr;
}

// Closes the gaps in place and keeps the order. With owners 2, 5, 2, 7 and dlg 2, the records of 5
// and 7 move to places 0 and 1 and the count becomes 2.
void removeEventsOf(int dlg) {
    int k = 0;
    for (int i = 0; i < nevents && i < WINDOWING_EVENTS; i++)
        if (events[i].owner != dlg) events[k++] = events[i];
    nevents = k;
}

// The hook and the texture clean-up read the dialog, so both come before the delete. Every other
// reference to it held here is then dropped, which leaves the slot free for reuse. Event records
// are not touched: a caller that wants them gone calls removeEventsOf.
void deleteDialog(int slot) {
    bwDialog*& d = windowing_dialogs[slot];
    if (!d) return;
    if (SCRIPT_DIALOG_DELETED) SCRIPT_DIALOG_DELETED(d);
    CLEANTEXTUREBITMAP(d);
    if (killDialogVar == d) killDialogVar = nullptr;
    delete d;
    d = nullptr;
    if (DLG_MESSAGEBOX == slot) DLG_MESSAGEBOX = -1;
}

// A script text, cut to the toolkit's 4,095 characters.
void putText(DialogItem* it, const char* s) { it->SetText(s); }

// Turns a freshly built item into the number a script gets, which is its place at the end of the
// panel. An item without a parent was not taken by the panel, so no one else would free it. The
// caller must have checked that dlg holds a dialog.
int controlAdded(int dlg, DialogItem* it) {
    if (!it->parent) {
        delete it;  // the dialog holds 128 items
        return -1;
    }
    (void)dlg;
    bwDialog* d = windowing_dialogs[dlg];
    return d->panel->count - 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dialogs owning their items.

ScriptDialog::ScriptDialog(const char* title, int px, int py, int pw, int ph) : bwDialog(title, px, py, pw, ph) {}

// The items were created with new by the script built-ins, and each kind may own more than itself,
// so each is deleted through its concrete class. The kind field decides the cast and must
// therefore match the class that was built.
ScriptDialog::~ScriptDialog() {
    for (int i = 0; i < panel->count; i++) {
        DialogItem* it = panel->children[i];
        // Taken out of the panel before the delete, so that the panel does not point to a dead
        // item meanwhile.
        panel->children[i] = nullptr;
        switch (it->kind) {
        case DIALOG_EDIT:
            delete static_cast<bwTextCtrl*>(it);
            break;
        case DIALOG_BITMAP: {
            // Mirrors script_newbitmap: the pixels come from calloc and go back with free, while
            // the image record comes from new and goes back with delete.
            auto* b = static_cast<bwBitmapButton*>(it);
            if (b->image) std::free(const_cast<unsigned char*>(b->image->pixels));
            delete b->image;
            delete b;
            break;
        }
        case DIALOG_SLIDER:
            delete static_cast<bwSlider*>(it);
            break;
        case DIALOG_FILES:
            delete static_cast<bwFileCtrl*>(it);
            break;
        case DIALOG_LIST: {
            // The rows are strdup copies made by script_setlistitem and belong to the list.
            auto* l = static_cast<bwListBox*>(it);
            for (int r = 0; r < l->rowCount; r++) std::free(const_cast<char*>(l->rows[r]));
            delete l;
            break;
        }
        case DIALOG_GAUGE:
            delete static_cast<bwGauge*>(it);
            break;
        case DIALOG_TEXT_KIND:
            delete static_cast<bwStaticText*>(it);
            break;
        default:
            // Boxes, buttons and check boxes are plain bwControl objects and need no more than
            // this.
            delete static_cast<bwControl*>(it);
            break;
        }
    }
    // With the count at 0, the base class that is destroyed next finds no children left.
    panel->count = 0;
}

// ---------------------------------------------------------------------------------------------
// Tables and life cycle.

bool AddWindowingEvent(WindowingEvent* table, int* count, int owner, int id, Fonction* handler) {
    if (*count < 0 || *count >= WINDOWING_EVENTS) return false;
    table[(*count)++] = {owner, id, handler};
    return true;
}

bool AddWindowingEvent(int owner, int id, Fonction* handler) { return AddWindowingEvent(events, &nevents, owner, id, handler); }

// Runs the handlers of one dialog's control and returns the number of records left in the table
// afterwards, not the number that ran.
int ProcessMessageFromDialog(int dlg, int id) {
    dispatch(events, &nevents, true, dlg, id);
    return nevents;
}

// These three look for a slot but do not reserve it. The caller has to fill the slot before asking
// again, or it gets the same number twice. They give -1 when the table is full.
int GET_NEWMENU() { return lowestFree((void* const*)windowing_menus); }
int GET_NEWMENUBAR() { return lowestFree((void* const*)windowing_menubars); }
int GET_NEWDIALOG() { return lowestFree((void* const*)windowing_dialogs); }

// Forgets the pointers without freeing anything, so it suits start-up; live menus and dialogs have
// to go through FREE_WINDOWING first.
void INIT_WINDOWING() {
    for (int i = 0; i < WINDOWING_SLOTS; i++) windowing_menus[i] = windowing_menubars[i] = nullptr, windowing_dialogs[i] = nullptr;
    nevents = neventsmenus = neventsmenusctxt = neventstoolbar = 0;
    toolbarfn = nullptr;
    for (int i = BITMAP_POOL_FIRST; i < BITMAP_POOL_END; i++) BITMAP_VIEWER_TEXTURE_NT[i] = 0;
    CONTEXTUAL = -1;
    DLG_MESSAGEBOX = -1;
    killDialogVar = nullptr;
}

// The bitmap pool needs no reset here, because deleteDialog gives back the numbers its bitmaps
// hold. Menus that show one another may go in any order, as freeMenu cuts the links to the one it
// deletes.
void FREE_WINDOWING() {
    for (int i = 0; i < WINDOWING_SLOTS; i++) {
        freeMenu(windowing_menubars[i]);
        freeMenu(windowing_menus[i]);
        deleteDialog(i);
    }
    nevents = neventsmenus = neventsmenusctxt = neventstoolbar = 0;
    toolbarfn = nullptr;
    CONTEXTUAL = -1;
    DLG_MESSAGEBOX = -1;
    killDialogVar = nullptr;
}

void RELOAD_WINDOWING() {
    if (GI.isUsed()) GI.Reload();
}

bool isThereDialog() {
    for (bwDialog* d : windowing_dialogs)
        if (d) return true;
    return false;
}

// Takes the lowest free number and marks it at once. When the pool is used up, further bitmaps all
// get the shared number, which is not marked.
int GETBITMAPTEXTURE() {
    for (int i = BITMAP_POOL_FIRST; i < BITMAP_POOL_END; i++)
        if (BITMAP_VIEWER_TEXTURE_NT[i] == 0) {
            BITMAP_VIEWER_TEXTURE_NT[i] = 1;
            return i;
        }
    return BITMAP_SHARED_TEXTURE;
}

// Must run while the dialog still has its items. A bitmap may hold a number from outside the pool,
// through script_setbitmapsecondary or the shared texture, and the range test keeps those from
// being written to the table.
void CLEANTEXTUREBITMAP(bwDialog* d) {
    if (!d) return;
    for (int i = 0; i < d->panel->count; i++) {
        const DialogItem* it = d->panel->children[i];
        if (!it || it->kind != DIALOG_BITMAP) continue;
        const int t = static_cast<const bwBitmapButton*>(it)->texture;
        if (t >= BITMAP_POOL_FIRST && t < BITMAP_POOL_END) BITMAP_VIEWER_TEXTURE_NT[t] = 0;
    }
}

void SetColorMenuPopup() {
    GI.submenuText.Init(1, 1, 1);
    // Colour parts run from 0 to 1, so byte values are divided by 255: 200 becomes about 0.78.
    GI.submenuTextDark.Init(100.0f / 255.0f, 200.0f / 255.0f, 20.0f / 255.0f);
}

bwDialog* WindowingDialog(int dlg) { return slotOk(dlg) ? windowing_dialogs[dlg] : nullptr; }

// Accepts whatever numbers a script passes and answers null when the dialog or the item does not
// exist. The item number is the value the creating built-in returned.
DialogItem* WindowingItem(int dlg, int item) {
    bwDialog* d = WindowingDialog(dlg);
    if (!d || item < 0 || item >= d->panel->count) return nullptr;
    return d->panel->children[item];
}

void DeleteWindowingDialog(int slot) {
    if (slotOk(slot)) deleteDialog(slot);
}

// The event records go at once in both cases, so a dialog on its way out calls no more handlers.
void FreeWindowingDialog(int dlg) {
    if (!slotOk(dlg)) return;
    removeEventsOf(dlg);
    bwDialog* d = windowing_dialogs[dlg];
    if (!d) return;
    // The module may still show the window, so the dialog is marked closed and left in its slot;
    // the start of the next PROCESS_WINDOWING deletes it.
    if (SCENEMODULE) {
        d->closed = true;
        killDialogVar = d;
        return;
    }
    deleteDialog(dlg);
}

// ---------------------------------------------------------------------------------------------
// Context menus as flat lists.

int addItemCMTI(int kind, int id, const char* text, int greyed, int submenu) {
    if (nContextMenuTmpItems < 0 || nContextMenuTmpItems >= CONTEXT_MENU_TMP_ITEMS) return -1;
    ContextMenuTmpItem& r = ContextMenuTmpItems[nContextMenuTmpItems];
    r.type = (uint8_t)kind;
    // Live entries are shifted by 20000 and the pass takes the same amount off again: id 7 travels
    // as 20007 and reaches the handlers as 7. A greyed entry gets a number from 15000 up, which
    // turns negative after that subtraction.
    r.id = greyed ? 15000 + id_grayed++ : 20000 + id;
    // A long text is cut to the record's field and still ends with a zero.
    std::snprintf(r.name, sizeof r.name, "%s", text ? text : "");
    r.grayed = greyed ? 1 : 0;
    r.submenu = submenu ? 1 : 0;
    return ++nContextMenuTmpItems;
}

namespace {

// Appends one record; false when the list is full.
bool record(int id, const char* text, int kind, int submenu, int greyed) {
    if (nContextMenuTmpItems < 0 || nContextMenuTmpItems >= CONTEXT_MENU_TMP_ITEMS) return false;
    ContextMenuTmpItem& r = ContextMenuTmpItems[nContextMenuTmpItems++];
    r.id = id;
    std::snprintf(r.name, sizeof r.name, "%s", text ? text : "");
    r.type = (uint8_t)kind;
    r.submenu = (uint8_t)submenu;
    r.grayed = (uint8_t)greyed;
    return true;
}

// Flattens a menu; false when the list ran out (the list is then emptied: a cut list would open
// submenus it never closes).
bool flatten(bwMenu* menu, int depth) {
    // Below the deepest level the contents are left out, but that counts as success: the caller
    // still writes the closing record, so openings and closings stay paired.
    if (!menu || depth >= CONTEXT_MENU_LEVELS - 1) return true;
    for (int i = 0; i < menu->count; i++) {
        const Item& it = menu->items[i];
        if (it.submenu) {
            if (!record(20000 + id_grayed++, it.text, 0, 1, 0)) return false;
            if (!flatten(it.submenu, depth + 1)) return false;
            if (!record(20000 + id_grayed++, "", 1, 1, 0)) return false;
        } else if (it.enabled) {
            if (!record(20000 + it.id, it.text, 0, 0, 0)) return false;
        } else if (!record(15000 + id_grayed++, it.text, 0, 0, 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Adds to whatever the list already holds and writes no end record. When space runs out the whole
// list is emptied, including what was there before.
void recProcessContextMenu(bwMenu* menu) {
    if (!flatten(menu, 0)) nContextMenuTmpItems = 0;
}

// Starts a new list and a new numbering, then returns the id of the end record, or -1 when the
// menu does not fit. A null menu gives a list with just the end record.
int DrawNewContextMenu(bwMenu* menu) {
    id_grayed = 0;
    nContextMenuTmpItems = 0;
    // The end record needs its place too.
    if (!flatten(menu, 0) || nContextMenuTmpItems >= CONTEXT_MENU_TMP_ITEMS) {
        nContextMenuTmpItems = 0;
        return -1;
    }
    const int id = 20000 + id_grayed++;
    record(id, "", 2, 0, 0);
    return id;
}

// ---------------------------------------------------------------------------------------------
// The frame's pass.

void PROCESS_WINDOWING() { PROCESS_WINDOWING(0); }

// A value above 0 draws everything but runs no handlers; 0 or less does both. Handlers run in the
// middle of the pass and may free menus or dialogs, so the loops read the tables afresh for each
// slot and do not use an object after its handlers have run.
void PROCESS_WINDOWING(int drawOnly) {
    const bool handlers = drawOnly <= 0;
    const bool module = SCENEMODULE != nullptr;
    C3DAPIBASE& R = Render;
    // 1. A dialog freed while a module plays, once its window has closed.
    if (module && killDialogVar) {
        bwDialog* k = killDialogVar;
        // The slot must still hold this very dialog, since the delete works by slot number. The
        // pointer is dropped afterwards whether or not the delete took place.
        if (slotOk(k->nativeSlot) && k->closed && windowing_dialogs[k->nativeSlot] == k) deleteDialog(k->nativeSlot);
        killDialogVar = nullptr;
    }
    // 2.
    SetColorMenuPopup();
    GI.screenWidth = RENDERX;
    GI.screenHeight = RENDERY;
    // 3. The on-screen keyboard under menus that are open, else over everything.
    bool barOpen = false;
    for (bwMenu* m : windowing_menubars)
        if (m && m->open) barOpen = true;
    // The keyboard is called with 1 exactly once per pass: here when a menu is open, so that the
    // menu covers it, or at the very end when none is.
    const bool keyboardLast = !barOpen && CONTEXTUAL < 0;
    GI.DrawKeyboard(keyboardLast ? 0 : 1);
    // 4. Toolbar.
    WINDOWING_TOOLBAR_SHOWN = 0;
    // A negative icon texture means there is no toolbar; script_freetoolbar sets it so.
    if (toolbar.bar.iconTexture >= 0) {
        WINDOWING_TOOLBAR_SHOWN = 1;
        const int tool = GI.DrawToolbar(&toolbar.bar, FONT_SCALING_TEMP);
        // The pressed tool calls toolbarfn once for each record with its id. The function is
        // tested again inside the loop because a handler may clear it.
        if (tool >= 0 && handlers && toolbarfn)
            for (int i = 0; i < neventstoolbar && i < WINDOWING_EVENTS; i++) {
                if (eventstoolbar[i].id != tool || !toolbarfn) continue;
                EVENT_ID = tool;
                runHandler(toolbarfn);
            }
    }
    // 5. Menu bars.
    WINDOWING_MENUBAR_SHOWN = 0;
    for (int s = 0; s < WINDOWING_SLOTS; s++) {
        bwMenu* m = windowing_menubars[s];
        if (!m) continue;
        WINDOWING_MENUBAR_SHOWN = 1;
        // Reset before each bar is drawn, so that a choice made in one bar is not taken for a
        // choice in the next.
        GI.menuChoice = -1;
        const int over = GI.DrawMenu(0, 0, m);
        // An action outside the bar folds its open menus.
        if (!over && GI.GetAction()) GI.HideMenu(m);
        // Copied before any handler runs, because handlers can reach the toolkit and change the
        // value.
        const int chosen = GI.menuChoice;
        if (chosen > 0 && handlers) dispatch(eventsmenus, &neventsmenus, true, s, chosen);
    }
    // 6. The top dialog.
    int top = 0;
    // The highest occupied slot is the top dialog. With slots 0, 2 and 5 in use, 5 is drawn last,
    // over the others, and is the one set active.
    for (int s = 0; s < WINDOWING_SLOTS; s++)
        if (windowing_dialogs[s]) top = s;
    // 7.
    R.SetParams(9, 20);
    // One line of menu height when there is a bar, otherwise 0. The shown flag is 0 or 1, so
    // several bars still lower the dialogs by one line.
    const int lowered = (int)((float)WINDOWING_MENUBAR_SHOWN * GI.lineHeight(GI.menuTextScale));
    R.SetViewport(0, lowered, R.GetWidth(), R.GetHeight());
    // 8.
    edition_bw = GI.focus != nullptr ? 1 : 0;
    // 9. Dialogs.
    if (module && SCRIPT_CREATE_DIALOG) {
        // A negative nativeSlot marks a dialog the module has not received yet. It is set before
        // the hook is called, so each dialog is handed over once, and the number later leads the
        // delayed delete back to the slot.
        for (int s = 0; s < WINDOWING_SLOTS; s++) {
            bwDialog* d = windowing_dialogs[s];
            if (!d || d->nativeSlot >= 0) continue;
            d->nativeSlot = s;
            killDialogVar = nullptr;
            SCRIPT_CREATE_DIALOG(d);
        }
    } else {
        // The top slot was worked out before this loop, so a dialog that a handler opens in a
        // higher slot during it is drawn idle until the next pass.
        for (int s = 0; s < WINDOWING_SLOTS; s++) {
            bwDialog* d = windowing_dialogs[s];
            if (!d) continue;
            if (s == top) GI.SetActive();
            else GI.SetIdle();
            GI.menuChoice = -1;
            const int r = GI.DrawDialog(d);
            // Carries the choice made inside the control, beside the control's id in EVENT_ID. It
            // is stored before the dispatch so that the handlers can read it.
            EVENT_SUB = GI.menuChoice;
            if (GI.dragging) ACTUALLYMOVINGDIALOG = 1;
            // Controls with an id of 0 or less do not fire here, which is why boxes are created
            // with -1.
            if (r > 0 && handlers) dispatch(events, &nevents, true, s, r);
        }
        // Menus drawn later in the pass need the active state back, as the last dialog may have
        // left it idle.
        GI.SetActive();
    }
    // 10.
    R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    // 11. A choice of a module's context menu.
    if (module && SCENEMODULEACT > 0) {
        // The list went to the module earlier and CONTEXTUAL was cleared then, so the menu's slot
        // is no longer known. Records are matched by id alone, whichever menu they were registered
        // for.
        if (handlers) dispatch(eventsmenusctxt, &neventsmenusctxt, false, 0, SCENEMODULEACT - 20000);
        // Marks the choice as used; a new list is not built until this is below 0.
        SCENEMODULEACT = -1;
    }
    // 12. The context menu.
    if (CONTEXTUAL >= 0) {
        if (module) {
            // Waits until the previous list is gone and its choice handled. Clearing CONTEXTUAL
            // right after keeps the same menu from being handed over again in the next pass.
            if (nContextMenuTmpItems == 0 && SCENEMODULEACT < 0) {
                DrawNewContextMenu(menuAt(CONTEXTUAL));
                CONTEXTUAL = -1;
            }
        } else if (bwMenu* m = menuAt(CONTEXTUAL)) {
            GI.menuChoice = -1;
            const int over = GI.DrawMenu(GI.contextX, GI.contextY, m);
            // An action outside the menu closes it and ends the contextual state.
            if (!over && GI.GetAction()) {
                GI.HideMenu(m);
                CONTEXTUAL = -1;
            }
            const int chosen = GI.menuChoice;
            if (chosen > 0 && handlers) dispatch(eventsmenusctxt, &neventsmenusctxt, true, CONTEXTUAL, chosen);
        } else {
            // The slot holds no menu, so the request is dropped instead of lingering until some
            // new menu takes the slot.
            CONTEXTUAL = -1;
        }
    }
    // 13.
    GI.Step(1.0f);
    // Drawn after everything else, so it covers dialogs and toolbar; skipped when step 3 already
    // drew it under an open menu.
    if (keyboardLast) GI.DrawKeyboard(1);
    R.Flush();
}

// ---------------------------------------------------------------------------------------------
// The windowing's built-ins.

int script_initwindowing(Variable* a) {
    // A negative number selects texture 998 for both skins, the same fallback as in the two
    // setters that follow.
    const int nt = a[0].intValue < 0 ? 998 : a[0].intValue;
    GI.dialogSkin = GI.buttonSkin = nt;
    GI.SetEnv(0);
    // Pixels per inch of screen height: 1080 pixels over 13.5 inches give 80. An unknown height
    // gives 0 and avoids the division.
    const float density = Inches_h > 0 ? (float)RENDERY / Inches_h : 0.0f;
    GI.Init(Text(a[2]), a[1].floatValue, density, DesktopScale);
    return 0;
}

int script_texwindowing(Variable* a) {
    GI.dialogSkin = a[0].intValue < 0 ? 998 : a[0].intValue;
    return 0;
}

int script_texwindowing2(Variable* a) {
    GI.buttonSkin = a[0].intValue < 0 ? 998 : a[0].intValue;
    return 0;
}

// Selector 0 is the menu, 1 the title, 2 the dialog and 3 the button; other values change nothing.
// The colour is always opaque.
int script_wincolor(Variable* a) {
    CRGBA c;
    c.Init(a[1].floatValue, a[2].floatValue, a[3].floatValue, 1.0f);
    switch (a[0].intValue) {
    case 0: GI.menuColour = c; break;
    case 1: GI.titleColour = c; break;
    case 2: GI.dialogColour = c; break;
    case 3: GI.buttonColour = c; break;
    default: break;
    }
    return 0;
}

int script_winquadline(Variable* a) {
    GI.frameLines = a[0].intValue != 0;
    return 0;
}

int script_winquadlineblack(Variable* a) {
    GI.blackLines = a[0].intValue != 0;
    return 0;
}

int script_winquadlinerelief(Variable* a) {
    GI.relief = a[0].intValue;
    return 0;
}

// Releases the toolkit's own resources; the menus and dialogs in the tables remain.
int script_killwindowing(Variable*) {
    GI.Free();
    return 0;
}

int script_refreshwindowing(Variable*) {
    for (bwMenu* m : windowing_menubars)
        if (m) GI.InitMenu(m);
    return 0;
}

// Handlers run inside this call, so a script's functions can be entered while the script is still
// waiting for it to return.
int script_managewindowing(Variable*) {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(4, 1);
    R.SetParams(4, 5);
    PROCESS_WINDOWING(0);
    R.Flush();
    R.SetParams(1, 1);
    return 0;
}

// The menu appears at the mouse position of this call and stays there, because the pass draws at
// the stored point. The slot is stored even when it is empty.
int script_refreshcontextual(Variable* a) {
    CONTEXTUAL = a[0].intValue;
    if (bwMenu* m = menuAt(CONTEXTUAL)) {
        GI.InitMenuContextual(m);
        GI.contextX = xMouse;
        GI.contextY = yMouse;
    }
    // Uses up the click that asked for the menu, so that script_contextmenu does not report it a
    // second time.
    Bouton[0] = Bouton[1] = 0;
    return 0;
}

// The function is looked up now and its pointer stored. An unknown name or a full table registers
// nothing, and the script still gets 0.
int script_setevent(Variable* a) {
    if (Fonction* f = handlerNamed(Text(a[2]))) AddWindowingEvent(events, &nevents, a[0].intValue, a[1].intValue, f);
    return 0;
}

int script_seteventmenu(Variable* a) {
    if (Fonction* f = handlerNamed(Text(a[2]))) AddWindowingEvent(eventsmenus, &neventsmenus, a[0].intValue, a[1].intValue, f);
    return 0;
}

int script_seteventmenuctxt(Variable* a) {
    if (Fonction* f = handlerNamed(Text(a[2])))
        AddWindowingEvent(eventsmenusctxt, &neventsmenusctxt, a[0].intValue, a[1].intValue, f);
    return 0;
}

// Works for all dialogs at once. As with the three resets below, just the count goes back to 0 and
// later records overwrite the old ones.
int script_resetevent(Variable*) {
    nevents = 0;
    return 0;
}
int script_reseteventmenu(Variable*) {
    neventsmenus = 0;
    return 0;
}
int script_reseteventmenuctxt(Variable*) {
    neventsmenusctxt = 0;
    return 0;
}
int script_reseteventtoolbar(Variable*) {
    neventstoolbar = 0;
    return 0;
}

// Draws one dialog outside the pass, in the same order as the pass does: clear the choice, draw,
// store EVENT_SUB, dispatch. The script decides here whether the dialog is active, and the toolkit
// is left active afterwards.
int script_drawsingledialog(Variable* a) {
    const int dlg = a[0].intValue;
    bwDialog* d = WindowingDialog(dlg);
    if (!d) return 0;
    if (a[1].intValue) GI.SetActive();
    else GI.SetIdle();
    GI.menuChoice = -1;
    const int r = GI.DrawDialog(d);
    EVENT_SUB = GI.menuChoice;
    if (GI.dragging) ACTUALLYMOVINGDIALOG = 1;
    GI.SetActive();
    dispatch(events, &nevents, true, dlg, r);
    return 0;
}

int script_contextmenu(Variable*) { return Bouton[1] == 1 ? 1 : 0; }
int script_contextmenu_drawn(Variable*) { return CONTEXTUAL >= 0 ? 1 : 0; }
int script_a_dialog_drawn(Variable*) { return isThereDialog() ? 1 : 0; }

int script_toggle_virtualkeyboard(Variable* a) {
    GI.keyboardEnabled = a[0].intValue == 1;
    return 0;
}

int script_virtualkeyboard(Variable* a) {
    // Requests are ignored until script_toggle_virtualkeyboard has enabled the keyboard.
    if (!GI.keyboardEnabled) return 0;
    if (a[0].intValue == 1) {
        GI.keyboardVisible = true;
        GI.keyboardSlide = 0.0f;
        GI.keyboardSlideSpeed = 0.05f;
        GI.keyboardRequested = true;
        GI.focusTaken = true;
    } else {
        GI.keyboardVisible = false;
        // Only the direction changes; keyboardSlide keeps its value, so the keyboard leaves from
        // wherever it has got to.
        GI.keyboardSlideSpeed = -0.05f;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Menus, menu bars, fonts menu, toolbar, message box.

int script_newmenu(Variable*) {
    const int s = GET_NEWMENU();
    if (s >= 0) windowing_menus[s] = new bwMenu();
    return s;
}

int script_newmenubar(Variable*) {
    const int s = GET_NEWMENUBAR();
    if (s >= 0) {
        windowing_menubars[s] = new bwMenu();
        windowing_menubars[s]->bar = true;
    }
    return s;
}

// If the freed menu was the context menu, the request goes with it; otherwise the next menu
// created in that slot would pop up by itself.
int script_freemenu(Variable* a) {
    if (slotOk(a[0].intValue)) freeMenu(windowing_menus[a[0].intValue]);
    if (CONTEXTUAL == a[0].intValue && !menuAt(CONTEXTUAL)) CONTEXTUAL = -1;
    return 0;
}

int script_freemenubar(Variable* a) {
    if (slotOk(a[0].intValue)) freeMenu(windowing_menubars[a[0].intValue]);
    return 0;
}

// Bars survive with their entries, but entries that opened one of these menus no longer have a
// submenu.
int script_freeallmenus(Variable*) {
    for (bwMenu*& m : windowing_menus) freeMenu(m);
    CONTEXTUAL = -1;
    return 0;
}

int script_freeallmenubars(Variable*) {
    for (bwMenu*& m : windowing_menubars) freeMenu(m);
    return 0;
}

int script_hidemenu(Variable* a) {
    if (bwMenu* m = menuAt(a[0].intValue)) GI.HideMenu(m);
    return a[0].intValue;
}

int script_hidemenubar(Variable* a) {
    if (bwMenu* m = barAt(a[0].intValue)) GI.HideMenu(m);
    return a[0].intValue;
}

int script_menu_append(Variable* a) {
    bwMenu* m = menuAt(a[0].intValue);
    if (!m) return -1;
    if (!addEntry(m, Text(a[2]), a[1].intValue)) return -1;
    // The state is set by id, so the entry has to exist first. Only the value 1 enables it.
    m->Enable(a[1].intValue, a[3].intValue == 1);
    return 0;
}

namespace {

// An entry opening the menu of slot sub (the submenu stays the slot's: not owned by the entry).
int appendSubmenu(bwMenu* m, int sub, const char* text) {
    // The entry's id of -1 keeps it out of the dispatch, which wants choices above 0. When sub
    // names no menu, the entry is still added, without a submenu. Submenus come from the menu
    // table even if m is a bar.
    if (!m) return -1;
    return addEntry(m, text, -1, menuAt(sub)) ? 0 : -1;
}

}  // namespace

int script_menu_appendsubmenu(Variable* a) { return appendSubmenu(menuAt(a[0].intValue), a[1].intValue, Text(a[2])); }

int script_menubar_append(Variable* a) {
    bwMenu* m = barAt(a[0].intValue);
    if (!m || !addEntry(m, Text(a[2]), a[1].intValue)) return -1;
    return 0;
}

int script_menubar_appendsubmenu(Variable* a) { return appendSubmenu(barAt(a[0].intValue), a[1].intValue, Text(a[2])); }

// The pointer stays valid until ReadFontsFiles next rebuilds the list. An index outside the list
// gives an empty text.
const char* FontFileName(int i) { return i >= 0 && i < (int)fontfiles.size() ? fontfiles[(size_t)i].c_str() : ""; }

// Rebuilds the list from the font folder, in the order the system returns the names. A folder that
// can't be opened leaves an empty list and a count of 0.
void ReadFontsFiles() {
    fontfiles.clear();
    nfontfiles = 0;
    GetDirectoryFonts(dirfontfiles);
    if (DIR* d = opendir(dirfontfiles)) {
        while (dirent* e = readdir(d)) {
            // Looks for lower-case .ttf anywhere in the name, so a file ending in .TTF is passed
            // over.
            if (!std::strstr(e->d_name, ".ttf")) continue;
            if ((int)fontfiles.size() >= SCRIPT_FONT_FILES) break;
            fontfiles.emplace_back(e->d_name);
        }
        closedir(d);
    }
    nfontfiles = (int)fontfiles.size();
}

// The limits a and b are capitals; adding 32 gives the small letters in ASCII. For D to G, a name
// starting with e (101) lies between 100 and 103 and matches. A name starting with a digit fits no
// group.
bool alphabet(const char* s, char a, char b) {
    if (!s || !*s) return false;
    const char c = s[0];
    return (c >= a && c <= b) || (c >= a + 32 && c <= b + 32);
}

// Builds the font menu, hangs it in the menu of slot a[0] and binds the function named in a[2] to
// each font, with a[1] as the owning context menu. The new menus take slots of their own, which
// the script is not told about. Returns the number of fonts, even when no slot was free.
int script_menu_appendfonts(Variable* a) {
    ReadFontsFiles();
    bwMenu* target = menuAt(a[0].intValue);
    const int fs = GET_NEWMENU();
    if (fs < 0) return nfontfiles;
    bwMenu* fonts = windowing_menus[fs] = new bwMenu();
    // Up to 16 fonts make one flat menu; from 17 on they are spread over six letter groups, each a
    // menu in its own slot.
    if (nfontfiles <= 16) {
        for (int i = 0; i < nfontfiles; i++) addEntry(fonts, FontFileName(i), FONT_MENU_FIRST_ID + i);
    } else {
        static const char groups[6][2] = {{'A', 'C'}, {'D', 'G'}, {'H', 'M'}, {'N', 'P'}, {'Q', 'T'}, {'U', 'Z'}};
        static const char* const titles[6] = {"A to C", "D to G", "H to M", "N to P", "Q to T", "U to Z"};
        for (int g = 0; g < 6; g++) {
            // The slot is filled straight away, because the next search would otherwise return it
            // again. Running out of slots ends the grouping early and keeps the groups made so
            // far.
            const int gs = GET_NEWMENU();
            if (gs < 0) break;
            bwMenu* group = windowing_menus[gs] = new bwMenu();
            // The id comes from the font's place in the whole list and not from its place in the
            // group, so the handlers below can turn it back into a file name.
            for (int i = 0; i < nfontfiles; i++)
                if (alphabet(FontFileName(i), groups[g][0], groups[g][1]))
                    addEntry(group, FontFileName(i), FONT_MENU_FIRST_ID + i);
            char title[32];
            // Pads the titles with spaces to 16 characters.
            std::snprintf(title, sizeof title, "%-16s", titles[g]);
            addEntry(fonts, title, -1, group);
        }
    }
    if (target) addEntry(target, "Fonts", -1, fonts);
    if (Fonction* f = handlerNamed(Text(a[2])))
        for (int i = 0; i < nfontfiles; i++) {
            if (target) target->Enable(FONT_MENU_FIRST_ID + i, true);
            AddWindowingEvent(eventsmenusctxt, &neventsmenusctxt, a[1].intValue, FONT_MENU_FIRST_ID + i, f);
        }
    return nfontfiles;
}

int script_fontmenus_handling(Variable* a) {
    // Undoes the numbering of the font menu: FONT_MENU_FIRST_ID + 2 is the third file. An id
    // outside the list leaves the script's variable as it was.
    const int i = a[0].intValue - FONT_MENU_FIRST_ID;
    if (i < 0 || i >= nfontfiles) return 0;
    const std::string path = std::string(dirfontfiles) + "/" + FontFileName(i);
    Put(a[1], path);
    return 0;
}

int script_fontmenus_handlingname(Variable* a) {
    const int i = a[0].intValue - FONT_MENU_FIRST_ID;
    if (i >= 0 && i < nfontfiles) Put(a[1], std::string(FontFileName(i)));
    return 0;
}

// Loads a picture with the tool icons side by side and turns the toolbar on. The script gets 0
// both on success and on failure; after a failure the earlier toolbar settings still hold.
int script_newtoolbar(Variable* a) {
    const std::string name = Str(a[0]);
    std::string bytes;
    if (!ScriptReadFile("newToolbar", name, &bytes)) return 0;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (!_READ_PNG_FROM_MEM(bytes.data(), (int)bytes.size(), &image, 0, 255) || !image.data) {
        std::free(image.data);
        return 0;
    }
    // A second picture made from the icons goes into the texture number after the main one. It may
    // be missing, in which case that texture is not created. Both pixel buffers belong to this
    // function and are freed after the textures are made.
    unsigned char* grey = GrayToAlpha(image.data, image.X, image.Y);
    C3DAPIBASE& R = Render;
    R.CreateTexture(TOOLBAR_TEXTURE, image.X, image.Y, image.data, image.X, image.Y, 0);
    if (grey) R.CreateTexture(TOOLBAR_TEXTURE + 1, image.X, image.Y, grey, image.X, image.Y, 0);
    std::free(image.data);
    std::free(grey);
    // From here on the pass draws the toolbar.
    toolbar.bar.iconTexture = TOOLBAR_TEXTURE;
    toolbar.cellW = a[1].intValue;
    toolbar.cellH = a[2].intValue;
    toolbar.imageW = image.X;
    toolbar.imageH = image.Y;
    toolbar.stepX = a[3].intValue;
    toolbar.stepY = a[4].intValue;
    return 0;
}

int script_freetoolbar(Variable*) {
    Render.FreeTexture(TOOLBAR_TEXTURE);
    Render.FreeTexture(TOOLBAR_TEXTURE + 1);
    toolbar.bar.iconTexture = -1;
    neventstoolbar = 0;
    return 0;
}

int script_settool(Variable* a) {
    // Read before Add, so it is the index the new tool will get; icon cells are used in the order
    // the tools are added.
    const int k = toolbar.bar.count;
    const float cw = (float)toolbar.cellW, W = toolbar.imageW > 0 ? (float)toolbar.imageW : 1.0f;
    const bool style = a[1].intValue != 0;
    // With 32-pixel cells in a 256-pixel picture, tool 2 spans 64/256 = 0.25 to 96/256 = 0.375.
    // With style set, 0.2 pixel is taken off each side, about 0.2508 to 0.3742, which keeps the
    // edges clear of the neighbouring icons.
    const float u0 = style ? ((float)k * cw + 0.2f) / W : (float)k * cw / W;
    const float u1 = style ? ((float)(k + 1) * cw - 0.2f) / W : (float)(k + 1) * cw / W;
    if (!toolbar.bar.Add(a[0].intValue, style, u0, style ? 0.02f : 0.0f, u1, style ? 0.98f : 1.0f)) return -1;
    bwTool& t = toolbar.bar.tools[k];
    // Tools are placed at multiples of the step: with stepX 40 the third one starts at x 80.
    t.x = k * toolbar.stepX;
    t.y = k * toolbar.stepY;
    t.w = toolbar.stepX;
    t.h = toolbar.stepY;
    // The record only makes the id known to the pass. Its handler is null because toolbarfn serves
    // all tools, and the owner is not looked at for toolbar records.
    AddWindowingEvent(eventstoolbar, &neventstoolbar, -666, a[0].intValue, nullptr);
    return 0;
}

namespace {

bwTool* toolWithId(int id) {
    for (int i = 0; i < toolbar.bar.count; i++)
        if (toolbar.bar.tools[i].id == id) return &toolbar.bar.tools[i];
    return nullptr;
}

}  // namespace

int script_enabletool(Variable* a) {
    if (bwTool* t = toolWithId(a[0].intValue)) t->enabled = a[1].intValue != 0;
    return 0;
}

int script_toggletool(Variable* a) {
    if (bwTool* t = toolWithId(a[0].intValue)) t->checked = a[1].intValue != 0;
    return 0;
}

// An id that no tool has reads as 0, the same as a disabled tool.
int script_enabledtool(Variable* a) {
    const bwTool* t = toolWithId(a[0].intValue);
    return t && t->enabled == 1 ? 1 : 0;
}

int script_checkedtool(Variable* a) {
    const bwTool* t = toolWithId(a[0].intValue);
    return t && t->checked == 1 ? 1 : 0;
}

int script_fntoolbar(Variable* a) {
    // An unknown name keeps the function that was set before.
    if (Fonction* f = handlerNamed(Text(a[0]))) toolbarfn = f;
    return 0;
}

namespace {

// Items at base x scale, the dialog at its base size x scale (truncated).
void applyScale(bwDialog* d, float scale) {
    for (int i = 0; i < d->panel->count; i++) {
        DialogItem* it = d->panel->children[i];
        it->x = (int)((float)it->cx * scale);
        it->y = (int)((float)it->cy * scale);
        it->w = (int)((float)it->cw * scale);
        it->h = (int)((float)it->ch * scale);
    }
    d->w = (int)((float)d->cw * scale);
    d->h = (int)((float)d->ch * scale);
    if (auto* s = dynamic_cast<ScriptDialog*>(d)) s->scaleX = scale;
}

}  // namespace

// A script function called MessageBoxHandlingEvents takes the place of the built-in handler, and
// then has the task of closing the box. Returns the dialog slot, or -1 when none is free.
int script_newmessagebox(Variable* a, Program* p) {
    Fonction* handler = nullptr;
    for (Fonction* g = p ? p->functions : nullptr; g && !handler; g = g->next)
        if (g->name && std::strcmp(g->name, "MessageBoxHandlingEvents") == 0) handler = g;
    // The program lists the built-ins it calls: without a call of its own the built-in is bound.
    if (!handler) handler = &messageBoxHandler();
    const int slot = GET_NEWDIALOG();
    if (slot < 0) return -1;
    const char* message = Text(a[1]);
    const float scale = GI.fontScale;
    // The box is as wide as the message. If that exceeds half the screen, the text area is made
    // twice as high: at 1280 pixels, a width of 700 turns a height of 20 into 40.
    const int w = (int)(GI.font1.LenString(message) * 0.9f * scale);
    int h = (int)((float)GI.font1.height * scale);
    if (w > RENDERX / 2) h *= 2;
    auto* d = new ScriptDialog(Text(a[0]), 0, 0, w, h + 80);
    windowing_dialogs[slot] = d;
    // The constructors put the items into the panel, and the dialog deletes them with itself, so
    // the pointers are not kept. With a text height of 20, the button spans 60 to 80 in a dialog
    // 100 high.
    new bwStaticText(d->panel, message, {20, 10}, {w - 40, h});
    new bwControl(DIALOG_BUTTON, d->panel, MESSAGE_BOX_BUTTON, "Ok", {25, h + 40}, {w - 50, 20});
    applyScale(d, std::max(DesktopScale * 1.2f, 0.1f));
    // Centred after the scaling, because the final size is known only now.
    d->x = d->cx = (RENDERX - d->w) / 2;
    d->y = d->cy = (RENDERY - d->h) / 2;
    AddWindowingEvent(events, &nevents, slot, MESSAGE_BOX_BUTTON, handler);
    DLG_MESSAGEBOX = slot;
    // Forgets any earlier event, so that calling the handler before a new click does not close the
    // box just opened.
    EVENT_ID = -1;
    return slot;
}

// Closes the box when the current event is its button and returns 1; otherwise it does nothing and
// returns 0, so a script may call it at any time. It deletes the dialog directly, even while a
// module plays.
int script_newmessagebox_handling(Variable*) {
    if (EVENT_ID != MESSAGE_BOX_BUTTON || DLG_MESSAGEBOX < 0) return 0;
    // Copied first, because deleteDialog resets DLG_MESSAGEBOX.
    const int slot = DLG_MESSAGEBOX;
    removeEventsOf(slot);
    deleteDialog(slot);
    DLG_MESSAGEBOX = -1;
    return 1;
}

int script_messagebox_status(Variable*) { return DLG_MESSAGEBOX >= 0 ? 1 : 0; }

// ---------------------------------------------------------------------------------------------
// Dialogs and their basic controls.

int script_newdialog(Variable* a) {
    const int slot = GET_NEWDIALOG();
    if (slot < 0) return -1;
    windowing_dialogs[slot] = new ScriptDialog(Text(a[0]), a[1].intValue, a[2].intValue, a[3].intValue, a[4].intValue);
    return slot;
}

int script_freedialog(Variable* a) {
    FreeWindowingDialog(a[0].intValue);
    return 0;
}

// Unlike script_freedialog, this deletes at once even while a module plays, and leaves the event
// records in place.
int script_freealldialog(Variable*) {
    for (int s = 0; s < WINDOWING_SLOTS; s++) deleteDialog(s);
    return 0;
}

// Uses the present size, so it belongs after any scaling: 400 wide on a 1280 screen gives x 440.
int script_dialogcenter(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    d->x = d->cx = (RENDERX - d->w) / 2;
    d->y = d->cy = (RENDERY - d->h) / 2;
    return 0;
}

int script_dialogscale(Variable* a) {
    if (SCENEMODULE) return 0;
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    // The lower limit of 0.1 keeps a zero or negative factor from collapsing or mirroring the
    // layout.
    applyScale(d, std::max(a[1].floatValue, 0.1f));
    return 0;
}

int script_setdlgxy(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    d->x = a[1].intValue;
    d->y = a[2].intValue;
    return 0;
}

// Changes the shown size but not the base size, so a later script_dialogscale replaces it.
int script_setdlgwh(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    d->w = a[1].intValue;
    d->h = a[2].intValue;
    return 0;
}

// The -1 for a missing dialog can't be told from a real coordinate of -1; the same holds for y.
int script_getdlgx(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    return d ? d->x : -1;
}
int script_getdlgy(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    return d ? d->y : -1;
}
int script_getdlgw(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    return d ? d->w : -1;
}
int script_getdlgh(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    return d ? d->h : -1;
}

// Only a missing dialog gives -1; a missing item is passed over and gives 0. As the base position
// is not changed, a later scaling puts the item back in its scaled place.
int script_setitemxy(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue)) {
        it->x = a[2].intValue;
        it->y = a[3].intValue;
    }
    return 0;
}

int script_setitemwh(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue)) {
        it->w = a[2].intValue;
        it->h = a[3].intValue;
    }
    return 0;
}

int script_getitemx(Variable* a) {
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return it ? it->x : -1;
}
int script_getitemy(Variable* a) {
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return it ? it->y : -1;
}
int script_getitemw(Variable* a) {
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return it ? it->w : -1;
}
int script_getitemh(Variable* a) {
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return it ? it->h : -1;
}

// Returns the item number to use with the other item built-ins, or -1 when the dialog does not
// exist or its panel is full.
int script_newstatictext(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    auto* t = new bwStaticText(d->panel, Text(a[1]), {a[2].intValue, a[3].intValue}, {a[4].intValue, a[5].intValue});
    t->dirty = true;
    return controlAdded(a[0].intValue, t);
}

int script_setlabel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue)) {
        putText(it, Text(a[2]));
        it->dirty = true;
    }
    return 0;
}

int script_newstaticbox(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    return controlAdded(a[0].intValue, new bwControl(DIALOG_BOX, d->panel, -1, Text(a[1]), {a[2].intValue, a[3].intValue},
                                                      {a[4].intValue, a[5].intValue}));
}

// a[1] is the id passed to the handlers; it has to be above 0 for the pass to report the button.
int script_newbutton(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    return controlAdded(a[0].intValue, new bwControl(DIALOG_BUTTON, d->panel, a[1].intValue, Text(a[2]),
                                                      {a[3].intValue, a[4].intValue}, {a[5].intValue, a[6].intValue}));
}

int script_newedit(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    const bwPoint at = {a[4].intValue, a[5].intValue};
    const bwSize size = {a[6].intValue, a[7].intValue};
    bwTextCtrl* t = a[3].intValue ? new bwTextCtrl(d->panel, a[1].intValue, Text(a[2]), at, size, 1)
                                  : new bwTextCtrl(d->panel, a[1].intValue, Text(a[2]), at, size);
    // A field the panel did not take is deleted here through its own class, before controlAdded
    // looks at it.
    if (!t->attached()) {
        delete t;
        return -1;
    }
    return controlAdded(a[0].intValue, t);
}

namespace {

// The kind is checked before the cast, so an item number of some other control gives null.
bwTextCtrl* textField(int dlg, int item) {
    DialogItem* it = WindowingItem(dlg, item);
    return it && it->kind == DIALOG_EDIT ? static_cast<bwTextCtrl*>(it) : nullptr;
}

// Call after any change to the edited text: it moves the cursor to the end, copies the text to the
// item's own text and asks for a redraw.
void fieldChanged(bwTextCtrl* t) {
    t->cursor = (int)std::strlen(t->edited);
    t->SetText(t->edited);
    t->dirty = true;
}

}  // namespace

int script_gettextctrl(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwTextCtrl* t = textField(a[0].intValue, a[1].intValue)) Put(a[2], std::string(t->edited));
    return 0;
}

int script_settextctrl(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwTextCtrl* t = textField(a[0].intValue, a[1].intValue)) {
        t->SetValue(Text(a[2]));
        fieldChanged(t);
    }
    return 0;
}

int script_addtextctrl(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwTextCtrl* t = textField(a[0].intValue, a[1].intValue)) {
        size_t n = std::strlen(t->edited);
        // Appends until the field holds TEXTCTRL_MAX characters and drops the rest: with room for
        // two, abc adds ab. The closing zero may land at index TEXTCTRL_MAX, so the buffer has to
        // be one longer than that.
        for (const char* p = Text(a[2]); *p && n < TEXTCTRL_MAX; p++) t->edited[n++] = *p;
        t->edited[n] = 0;
        fieldChanged(t);
    }
    return 0;
}

int script_resettextctrl(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwTextCtrl* t = textField(a[0].intValue, a[1].intValue)) {
        t->edited[0] = 0;
        // The cursor follows the empty text (a cursor past the text would edit outside it).
        fieldChanged(t);
    }
    return 0;
}

int script_newcheck(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    auto* c = new bwControl(DIALOG_CHECK, d->panel, a[1].intValue, Text(a[2]), {a[3].intValue, a[4].intValue},
                            {a[5].intValue, a[6].intValue});
    c->value = 0;
    return controlAdded(a[0].intValue, c);
}

namespace {

// Treats an item of another kind as missing. The typed lookups below rely on this check for their
// casts.
DialogItem* itemOfKind(int dlg, int item, int kind) {
    DialogItem* it = WindowingItem(dlg, item);
    return it && it->kind == kind ? it : nullptr;
}

}  // namespace

int script_setcheck(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (DialogItem* it = itemOfKind(a[0].intValue, a[1].intValue, DIALOG_CHECK)) {
        // Only the value 1 ticks the box; 2, for instance, clears it.
        it->value = a[2].intValue == 1 ? 1 : 0;
        it->dirty = true;
    }
    return 0;
}

int script_getcheck(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const DialogItem* it = itemOfKind(a[0].intValue, a[1].intValue, DIALOG_CHECK);
    return it ? (it->value == 1 ? 1 : 0) : -1;
}

namespace {

// 16,777,216 pixels, or 67,108,864 bytes at four bytes each, which still fits an int.
constexpr int64_t BITMAP_MAX_PIXELS = 4096 * 4096;

bwBitmapButton* bitmapOf(int dlg, int item) {
    return static_cast<bwBitmapButton*>(itemOfKind(dlg, item, DIALOG_BITMAP));
}

// Nearest-sample resampling of srcW x srcH RGBA pixels (rows top first) into the bitmap.
void UpdateBitmap(bwBitmapButton* b, const unsigned char* rgba, int srcW, int srcH) {
    if (!b || !b->image || !b->image->pixels || !rgba || srcW <= 0 || srcH <= 0) return;
    const int dw = b->image->w, dh = b->image->h;
    if (dw <= 0 || dh <= 0) return;
    auto* out = const_cast<unsigned char*>(b->image->pixels);
    for (int i = 0; i < dh; i++) {
        // The products are 64-bit so that large sizes do not overflow. Dividing last keeps the
        // index inside the source: going from 4 to 8 columns, column 5 reads 5 * 4 / 8 = 2 and the
        // last one, 7, reads 3.
        const int64_t si = (int64_t)srcH * i / dh;
        for (int j = 0; j < dw; j++) {
            const int64_t sj = (int64_t)j * srcW / dw;
            std::memcpy(out + ((int64_t)i * dw + j) * 4, rgba + (si * srcW + sj) * 4, 4);
        }
    }
    b->dirty = true;
}

}  // namespace

int script_newbitmap(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    const int w = a[3].intValue, h = a[4].intValue;
    // All checks come before anything is allocated, so a refused bitmap takes no texture number
    // from the pool. The product is formed in 64 bits, since two large ints could overflow.
    if (w < 0 || h < 0 || (int64_t)w * h > BITMAP_MAX_PIXELS || d->panel->count >= DIALOG_MAX_CHILDREN) return -1;
    auto* image = new bwImage();
    image->w = w;
    image->h = h;
    // Four extra bytes keep the request above zero for an empty bitmap. The pixels start as
    // transparent black.
    image->pixels = (const unsigned char*)std::calloc((size_t)w * h * 4 + 4, 1);
    auto* b = new bwBitmapButton(d->panel, image, GETBITMAPTEXTURE(), {a[1].intValue, a[2].intValue}, {w, h});
    b->dirty = false;
    return controlAdded(a[0].intValue, b);
}

// a[2] names a string variable that holds raw RGBA bytes. These may include zeros, so the storage
// size counts here and not the text length: 64 x 64 needs 16,384 bytes.
int script_setbitmap(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwBitmapButton* b = bitmapOf(a[0].intValue, a[1].intValue);
    Variable* v = scripttext::Named(a[2]);
    const int w = a[3].intValue, h = a[4].intValue;
    if (!b || !scripttext::IsString(v) || w <= 0 || h <= 0) return 0;
    // The raw pixels must lie within the string's storage.
    if ((int64_t)w * h * 4 > scripttext::Capacity(*v)) return 0;
    UpdateBitmap(b, (const unsigned char*)v->text, w, h);
    return 0;
}

int script_setbitmaptex(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwBitmapButton* b = bitmapOf(a[0].intValue, a[1].intValue);
    // The scene being textured comes first, with the main scene as the fallback.
    ZOR* z = ActualTextureScene ? ActualTextureScene : &Scene;
    const int nt = a[2].intValue;
    if (!b || nt < 0 || nt >= SCENE_TEXTURES) return 0;
    const InfoTexture& t = z->Textures[nt];
    if (t.pixels) UpdateBitmap(b, t.pixels, t.width, t.height);
    return 0;
}

int script_setbitmapfile(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwBitmapButton* b = bitmapOf(a[0].intValue, a[1].intValue);
    if (!b) return 0;
    const std::string name = Str(a[2]);
    std::string folder, last;
    // The reader tries the name's other extensions in the same folder: the folder is checked.
    if (ScriptPathCheck(name, &folder, &last) != SCRIPT_PATH_GRANTED) {
        ScriptRuntimeError("setBitmapFile", ScriptAccessDenied(name).c_str());
        return 0;
    }
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    // Opens the folder and name that the check returned, not the text from the script. Grey images
    // are left out, because UpdateBitmap reads four bytes for each pixel.
    if (READ_IMAGE((folder + "/" + last).c_str(), &image, 0) && image.data && !image.Grey) UpdateBitmap(b, image.data, image.X, image.Y);
    std::free(image.data);
    return 0;
}

int script_setbitmapbump(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwBitmapButton* b = bitmapOf(a[0].intValue, a[1].intValue);
    ZOR* z = ActualTextureScene ? ActualTextureScene : &Scene;
    const int nt = a[2].intValue;
    if (!b || nt < 0 || nt >= SCENE_TEXTURES) return 0;
    const InfoTexture& t = z->Bumps[nt];
    if (!t.pixels || t.width <= 0 || t.height <= 0) return 0;
    std::vector<unsigned char> rgba((size_t)t.width * t.height * 4);
    for (int64_t i = 0; i < (int64_t)t.width * t.height; i++) {
        // A bump map has one byte per pixel, so it is widened to opaque grey first: 128 becomes
        // 128, 128, 128, 255.
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = t.pixels[i];
        rgba[i * 4 + 3] = 255;
    }
    UpdateBitmap(b, rgba.data(), t.width, t.height);
    return 0;
}

int script_setbitmapsecondary(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwBitmapButton* b = bitmapOf(a[0].intValue, a[1].intValue)) {
        const int nt = a[2].intValue;
        const int old = b->texture;
        // The numbers 50038 to 50058 are turned into -1 to -21; others are used as given.
        b->texture = nt >= 50038 && nt <= 50058 ? 50037 - nt : nt;
        // The pool number the bitmap no longer shows goes back at once: the dialog's end would
        // not find it any more.
        if (old != b->texture && old >= BITMAP_POOL_FIRST && old < BITMAP_POOL_END) BITMAP_VIEWER_TEXTURE_NT[old] = 0;
    }
    return 0;
}

// Mouse position inside the item: mouse 500, dialog at 300 and item at 40 give 160. The result is
// not limited to the item, so it can be negative or exceed the width.
int script_getbitmapx(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return d && it ? xMouse - it->x - d->x : -1;
}

int script_getbitmapy(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    return d && it ? yMouse - it->y - d->y : -1;
}

// The same offset as a fraction of the width: 160 in an item 320 wide gives 0.5. A width of 0
// gives -1 instead of a division by zero.
float script_getbitmapfx(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    if (!d || !it || it->w == 0) return -1.0f;
    return (float)(xMouse - it->x - d->x) / (float)it->w;
}

float script_getbitmapfy(Variable* a) {
    const bwDialog* d = WindowingDialog(a[0].intValue);
    const DialogItem* it = WindowingItem(a[0].intValue, a[1].intValue);
    if (!d || !it || it->h == 0) return -1.0f;
    return (float)(yMouse - it->y - d->y) / (float)it->h;
}

// ---------------------------------------------------------------------------------------------
// Sliders, gauges, file controls, list boxes.

int script_newslider(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    // The constructor takes these values in another order than the script gives them: a[3], a[4]
    // and then a[2].
    return controlAdded(a[0].intValue, new bwSlider(d->panel, a[1].intValue, a[3].intValue, a[4].intValue, a[2].intValue,
                                                     {a[5].intValue, a[6].intValue}, {a[7].intValue, a[8].intValue}));
}

int script_setslider(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (DialogItem* it = itemOfKind(a[0].intValue, a[1].intValue, DIALOG_SLIDER)) {
        // Stored as given, without a range check here.
        it->value = a[2].intValue;
        it->dirty = true;
    }
    return 0;
}

int script_getslider(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const DialogItem* it = itemOfKind(a[0].intValue, a[1].intValue, DIALOG_SLIDER);
    return it ? it->value : -1;
}

int script_newgauge(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    auto* g = new bwGauge(d->panel, a[2].intValue, {a[3].intValue, a[4].intValue}, {a[5].intValue, a[6].intValue});
    // The gauge's constructor takes no id, so it is set afterwards.
    g->id = a[1].intValue;
    g->position = 0;
    return controlAdded(a[0].intValue, g);
}

namespace {

bwGauge* gaugeOf(int dlg, int item) { return static_cast<bwGauge*>(itemOfKind(dlg, item, DIALOG_GAUGE)); }

}  // namespace

int script_setgauge(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwGauge* g = gaugeOf(a[0].intValue, a[1].intValue)) g->position = a[2].intValue;
    return 0;
}

int script_getgauge(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwGauge* g = gaugeOf(a[0].intValue, a[1].intValue);
    return g ? g->position : -1;
}

int script_getgaugerange(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwGauge* g = gaugeOf(a[0].intValue, a[1].intValue);
    return g ? g->range : -1;
}

int script_newfilectrl(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    if (d->panel->count >= DIALOG_MAX_CHILDREN) return -1;
    // Only the low byte of a[2] decides the flag, so 256 counts as 0.
    return controlAdded(a[0].intValue, new bwFileCtrl(d->panel, a[1].intValue, {a[3].intValue, a[4].intValue},
                                                       {a[5].intValue, a[6].intValue}, (a[2].intValue & 255) != 0));
}

namespace {

bwFileCtrl* fileCtrlOf(int dlg, int item) { return static_cast<bwFileCtrl*>(itemOfKind(dlg, item, DIALOG_FILES)); }

// Lists a folder a script names: only a granted folder (its real path) is listed; a refused
// one raises "Access denied" for fn.
void listFolder(bwFileCtrl* f, const char* fn, const std::string& path) {
    std::string clean = path;
    // Backslashes become slashes, so that folders written in the Windows way work too.
    for (char& c : clean)
        if (c == '\\') c = '/';
    std::string folder, last;
    // The check splits a path into folder and last name. Adding a made-up file name makes the
    // wanted folder the folder part, which is what gets checked and returned.
    const ScriptPathVerdict v = ScriptPathCheck(clean + "/.probe", &folder, &last);
    if (v == SCRIPT_PATH_DENIED) {
        ScriptRuntimeError(fn, ScriptAccessDenied(clean).c_str());
        return;
    }
    f->SetDirectory(v == SCRIPT_PATH_GRANTED ? folder.c_str() : clean.c_str());
}

}  // namespace

int script_setwildcard(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) f->SetWildcard(Text(a[2]));
    return 0;
}

int script_setdirectory(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) listFolder(f, "setDirectory", Str(a[2]));
    return 0;
}

// This one and the next two take their folder from the program's own settings, but it passes the
// same check as a folder named by a script. The name passed along appears in the error.
int script_setdirectorymodels(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) listFolder(f, "setDirectoryModels", current_path);
    return 0;
}

int script_setdirectorytextures(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) listFolder(f, "setDirectoryTextures", current_path_textures);
    return 0;
}

int script_setdirectoryzor(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) listFolder(f, "setDirectoryZOR", str_directory_zor);
    return 0;
}

int script_getdirectory(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) Put(a[2], std::string(f->folder));
    return 0;
}

int script_getfilename(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue)) Put(a[2], std::string(f->edit));
    return 0;
}

int script_getfilenumber(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue);
    if (!f) return -1;
    // The names are gathered afresh on each call, here and in script_getfileitem, so a count
    // matches later item calls only while the selection stays the same.
    auto names = std::make_unique<bwArrayString>();
    f->GetFilenames(*names);
    return names->count;
}

int script_getfileitem(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwFileCtrl* f = fileCtrlOf(a[0].intValue, a[1].intValue);
    if (!f) return 0;
    auto names = std::make_unique<bwArrayString>();
    f->GetFilenames(*names);
    const int n = a[2].intValue;
    // Past the selected names the text is left as it was.
    if (n >= 0 && n < names->count) Put(a[3], std::string(f->folder) + "/" + names->strings[n]);
    return 0;
}

int script_newlistbox(Variable* a) {
    bwDialog* d = WindowingDialog(a[0].intValue);
    if (!d) return -1;
    if (d->panel->count >= DIALOG_MAX_CHILDREN) return -1;
    return controlAdded(a[0].intValue, new bwListBox(d->panel, a[1].intValue, {a[3].intValue, a[4].intValue},
                                                      {a[5].intValue, a[6].intValue}, a[2].intValue != 0));
}

namespace {

bwListBox* listOf(int dlg, int item) { return static_cast<bwListBox*>(itemOfKind(dlg, item, DIALOG_LIST)); }

}  // namespace

// Frees the row texts, which the list owns, and clears the marks of all possible rows, not just
// those in use.
int script_clearlist(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwListBox* l = listOf(a[0].intValue, a[1].intValue)) {
        for (int r = 0; r < l->rowCount; r++) {
            std::free(const_cast<char*>(l->rows[r]));
            l->rows[r] = nullptr;
        }
        std::memset(l->selection, 0, sizeof l->selection);
        l->rowCount = 0;
        l->firstShown = 0;
        l->dirty = true;
    }
    return 0;
}

int script_setlistitem(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    if (!l) return 0;
    if (l->rowCount >= LISTBOX_MAX_ROWS) return -1;
    char* copy = strdup(Text(a[2]));
    // Once AddRow succeeds the list owns the copy; if it fails the copy is still ours to free.
    if (!copy || !l->AddRow(copy)) {
        std::free(copy);
        return -1;
    }
    // Marks can be set for rows that do not exist yet, so the new row's mark is cleared.
    l->selection[l->rowCount - 1] = 0;
    l->dirty = true;
    return 0;
}

int script_getlistitemnb(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    return l ? l->rowCount : -1;
}

int script_getlistitem(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    const int n = a[2].intValue;
    // An entry outside the list leaves the text as it was.
    if (l && n >= 0 && n < l->rowCount && l->rows[n]) Put(a[3], std::string(l->rows[n]));
    return 0;
}

int script_getlistitemsel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    // The selected number may point outside the rows, as script_setsel stores any value. In that
    // case the script's variable keeps its text.
    if (l && l->selected >= 0 && l->selected < l->rowCount && l->rows[l->selected]) Put(a[2], std::string(l->rows[l->selected]));
    return 0;
}

int script_setlistsel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    const int n = a[2].intValue;
    // The limit is the size of the mark table, not the number of rows. Only the low byte is kept,
    // so 256 stores 0.
    if (l && n >= 0 && n < LISTBOX_MAX_ROWS) l->selection[n] = (unsigned char)(a[3].intValue & 255);
    return 0;
}

int script_getlistsel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    const int n = a[2].intValue;
    return l && n >= 0 && n < LISTBOX_MAX_ROWS ? l->selection[n] : -1;
}

// Stores the number unchecked; a value such as -1 selects no row, and readers have to test the
// range.
int script_setsel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    if (bwListBox* l = listOf(a[0].intValue, a[1].intValue)) l->selected = a[2].intValue;
    return 0;
}

int script_getsel(Variable* a) {
    if (!WindowingDialog(a[0].intValue)) return -1;
    const bwListBox* l = listOf(a[0].intValue, a[1].intValue);
    return l ? l->selected : -1;
}
