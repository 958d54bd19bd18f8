// Script dialogs in windows of their own while an editor module plays, and their modal loop.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "scriptlib/windowing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

// Shows a script's bwDialog by building a second set of controls, the mirrors, one per item and
// found by the same index. Input travels from a mirror to its item in messaging() and poll(), and
// ProcessMessageFromDialog then tells the script; changes made by the script travel back in
// update(), guided by the items' dirty flags. CreateDialogC runs the modal loop and calls itself
// for dialogs opened meanwhile, so offsetid is the current depth. A script can delete its dialog
// inside any message, so ScriptDialogDeleted clears the controller's pointers and the code tests
// them again after each message.
int offsetid = 0;

namespace {

// The script's item i (null past the panel's count).
DialogItem* itemOf(bwDialog* d, int i) {
    // The index is held against the fixed size of children as well as the count, and a null dialog
    // gives null, so a late click on a deleted dialog finds nothing.
    if (!d || !d->panel || i < 0 || i >= d->panel->count || i >= DIALOG_MAX_CHILDREN) return nullptr;
    return d->panel->children[i];
}

// Cuts at the last slash of either kind: "maps/old\\a.zor" gives "a.zor". A path that ends in a
// slash gives an empty name.
std::string lastName(const std::string& path) {
    const size_t k = path.find_last_of("/\\");
    return k == std::string::npos ? path : path.substr(k + 1);
}

// Cuts text that is too long and still ends it with a zero; null is copied as an empty string.
void copyText(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from ? from : ""); }

}  // namespace

// -1 marks an item that has no number among the controls of its kind.
AppDialogs::AppDialogs() : DialogController("scriptdialog", "", 320, 200) { std::fill(num, num + 1024, -1); }

// Expects a controller not used before, since mirror and num are not reset here. While loaded is
// false, messaging() ignores whatever the controls report during the build.
void AppDialogs::run(bwDialog* d) {
    loaded = false;
    dlg = d;
    ntexts = nbutns = nsliders = nboxes = ntables = 0;
    dialog.w = std::max(d->w, 1);
    dialog.h = std::max(d->h, 1);
    dialog.SetText(d->text);
    bool refused = false;
    // One more control of a kind, or none past its 64 (said once below).
    auto take = [&](int& count) {
        if (count >= APPDIALOGS_CONTROLS) {
            refused = true;
            return -1;
        }
        return count++;
    };
    for (int i = 0; i < d->panel->count && i < DIALOG_MAX_CHILDREN; i++) {
        DialogItem* c = d->panel->children[i];
        const int x = c->x, y = c->y, w = c->w, h = c->h;
        // The lambda keeps the item's index, not its address, so the item is looked up afresh when
        // the control fires.
        auto act = [this, i] { messaging(i); };
        int k = -1;
        switch (c->kind) {
        case DIALOG_TEXT_KIND:
            if ((k = take(ntexts)) >= 0) mirror[i] = Label(nullptr, c->text, x, y, w, h);
            break;
        case DIALOG_EDIT: {
            if ((k = take(ntexts)) < 0) break;
            const bwTextCtrl* src = static_cast<const bwTextCtrl*>(c);
            // A single-line field is 24 high whatever height the script gave; a multi-line one
            // takes the item's height.
            auto* t = Own(new bwTextCtrl(dialog.panel, bind("messaging", act), c->text, {x, y},
                                         {w, src->multiLine ? h : 24}));
            t->multiLine = src->multiLine;
            mirror[i] = t;
            break;
        }
        case DIALOG_CHECK:
            if ((k = take(nbutns)) >= 0) mirror[i] = Check(nullptr, c->text, "messaging", act, x, y, w, h);
            break;
        case DIALOG_BUTTON:
            if ((k = take(nbutns)) >= 0) mirror[i] = Button(c->text, "messaging", act, x, y, w, h);
            break;
        case DIALOG_BOX:
            if ((k = take(nboxes)) >= 0) mirror[i] = Own(new bwControl(DIALOG_BOX, dialog.panel, -1, c->text, {x, y}, {w, h}));
            break;
        case DIALOG_SLIDER:
            if ((k = take(nsliders)) >= 0)
                mirror[i] = Own(new bwSlider(dialog.panel, bind("messaging", act), c->minimum, c->maximum, c->value,
                                             {x, y}, {w, h}));
            break;
        case DIALOG_LIST: {
            if ((k = take(ntables)) < 0) break;
            const bwListBox* src = static_cast<const bwListBox*>(c);
            mirror[i] = List(nullptr, "messaging", act, x, y, w, h, src->multiple);
            static_cast<bwListBox*>(mirror[i])->dirty = true;  // its rows come with the first update
            // Marking the script's own list dirty makes the update() at the end of run() copy its
            // rows and selection over.
            c->dirty = true;
            break;
        }
        case DIALOG_BITMAP:
            // One picture per dialog: the last bitmap's place.
            image = c;
            picture.Fill(16, 16, 255);
            break;
        case DIALOG_FILES: {
            // One file control per dialog: a second one takes the links of the first.
            files = static_cast<bwFileCtrl*>(c);
            idfiles = c->id;
            FilePath = Label(nullptr, "", x, y, w, 20);
            infos = Label(nullptr, c->text, x, y + 20, w, 16);
            browser = List(nullptr, "browse", [this] {
                if (browser && browser->selected >= 0) browserRow(browser->selected);
            }, x, y + 40, w, std::max(h - 64, 16), files->multiple);
            FileName = Own(new bwTextCtrl(dialog.panel, bind("messaging", act), "", {x, y + h - 24}, {w, 24}));
            extensions.clear();
            for (int p = 0; p < files->wildcardCount && p < FILECTRL_MAX_PATTERNS; p++) {
                if ((int)extensions.size() >= APPDIALOGS_EXTENSIONS) {
                    refused = true;
                    break;
                }
                // The extension is what follows the first dot: "*.jpg" gives "JPG" and "*.tar.gz"
                // gives "TAR.GZ". A pattern with no dot gives an empty one.
                const char* dot = std::strchr(files->wildcards[p], '.');
                std::string e = dot ? dot + 1 : "";
                for (char& ch : e) ch = (char)std::toupper((unsigned char)ch);
                extensions.push_back(e);
            }
            // Must come after the extensions are gathered and the list is made, as openFolder()
            // filters by the one and fills the other.
            openFolder(files->folder[0] ? files->folder : urlstart);
            break;
        }
        default:
            break;  // kind 4, the gauge and later kinds: a gap
        }
        if (k >= 0) num[i] = k;
    }
    if (refused) {
        char m[200];
        std::snprintf(m, sizeof m,
                      "The dialog \"%.60s\" has more controls of a kind than %d (or more than %d file extensions); "
                      "the rest are not shown.",
                      d->text, APPDIALOGS_CONTROLS, APPDIALOGS_EXTENSIONS);
        POK_INFO(m);
    }
    loaded = true;
    // The controls take the script's values before the window is first presented.
    update();
    Present();
}

// Called on each turn of the modal loop, because marking rows sends nothing; a script that reads
// its lists in a later message finds the current marks.
void AppDialogs::poll() {
    // A multi-selection list's clicks only mark rows: the script's flags follow, without a message.
    for (int i = 0; dlg && i < dlg->panel->count && i < DIALOG_MAX_CHILDREN; i++) {
        DialogItem* c = dlg->panel->children[i];
        if (c->kind != DIALOG_LIST || !mirror[i]) continue;
        bwListBox* src = static_cast<bwListBox*>(c);
        const bwListBox* m = static_cast<const bwListBox*>(mirror[i]);
        if (src->multiple)
            for (int r = 0; r < src->rowCount && r < m->rowCount; r++) src->selection[r] = m->selection[r] ? 1 : 0;
    }
    if (files && files->multiple && browser) {
        // All flags are cleared before the marked rows are set again, so a row unmarked since the
        // last call loses its flag. Rows hold full paths and the control holds names, so they are
        // matched by the last part of the path.
        for (int f = 0; f < files->files.count && f < FILECTRL_MAX_NAMES; f++) files->selected[f] = 0;
        for (int r = 0; r < browser->rowCount && r < (int)browserRows.size(); r++) {
            if (!browser->selection[r]) continue;
            const std::string name = lastName(browserRows[r]);
            for (int f = 0; f < files->files.count && f < FILECTRL_MAX_NAMES; f++)
                if (files->files.strings[f] && name == files->files.strings[f]) files->selected[f] = 1;
        }
    }
}

// The dialog leaves the screen, and with loaded false any later report from a control ends at the
// top of messaging().
void AppDialogs::stop() {
    Close();
    loaded = false;
}

// Items that are not dirty are left alone, so text the user is typing in one is not overwritten
// because another item changed.
void AppDialogs::update() {
    for (int i = 0; dlg && i < dlg->panel->count && i < DIALOG_MAX_CHILDREN; i++) {
        DialogItem* c = dlg->panel->children[i];
        DialogItem* m = mirror[i];
        if (c->dirty && m) {
            switch (c->kind) {
            case DIALOG_TEXT_KIND:
                m->SetText(c->text);
                break;
            case DIALOG_EDIT:
                static_cast<bwTextCtrl*>(m)->SetValue(static_cast<const bwTextCtrl*>(c)->edited);
                break;
            case DIALOG_CHECK:
                m->value = c->value != 0;
                break;
            case DIALOG_SLIDER:
                m->value = c->value;
                break;
            case DIALOG_LIST: {
                const bwListBox* src = static_cast<const bwListBox*>(c);
                bwListBox* l = static_cast<bwListBox*>(m);
                // The count is brought within the table before the copies, which rely on it for
                // their length.
                l->rowCount = std::min(std::max(src->rowCount, 0), LISTBOX_MAX_ROWS);
                std::copy(src->rows, src->rows + l->rowCount, l->rows);
                std::copy(src->selection, src->selection + l->rowCount, l->selection);
                l->selected = src->selected;
                break;
            }
            default:
                break;
            }
        }
        if (c->dirty && c == image && c->kind == DIALOG_BITMAP) {
            // The source's own size: a picture smaller than its item is never read past its end.
            const bwImage* im = static_cast<const bwBitmapButton*>(c)->image;
            if (im && im->pixels && im->w > 0 && im->h > 0 && im->w <= 8192 && im->h <= 8192) {
                // Works on a copy, four bytes a pixel, and makes it opaque: in a 2 by 2 picture
                // bytes 3, 7, 11 and 15 become 255. The script's own pixels are not touched.
                std::vector<unsigned char> rgba(im->pixels, im->pixels + (size_t)im->w * im->h * 4);
                for (size_t p = 3; p < rgba.size(); p += 4) rgba[p] = 255;
                picture.Set(std::move(rgba), im->w, im->h);
            }
        }
        // Cleared last, since both the mirror and the bitmap part above test it.
        c->dirty = false;
    }
    // The name field follows the chosen path at each update, with no dirty flag involved.
    if (files && FileName) FileName->SetValue(files->path);
}

// Brings the item up to date from its mirror first, then sends the script its id, so that the
// handler reads the new value.
void AppDialogs::messaging(int i) {
    if (!loaded) return;
    DialogItem* c = itemOf(dlg, i);
    if (!c) return;
    DialogItem* m = mirror[i];
    switch (c->kind) {
    case DIALOG_SLIDER:
        // The toolkit reports a slider under the mouse: only a moved one speaks.
        if (!m || m->value == c->value) return;
        c->value = m->value;
        break;
    case DIALOG_CHECK:
        // The item flips its own value instead of copying the mirror's, so each report must stand
        // for exactly one click.
        c->value = c->value ? 0 : 1;
        break;
    case DIALOG_EDIT:
        // Reported while it is edited: the message when the editing ends.
        if (!m || GI.focus == m) return;
        copyText(static_cast<bwTextCtrl*>(c)->edited, sizeof static_cast<bwTextCtrl*>(c)->edited,
                 static_cast<const bwTextCtrl*>(m)->edited);
        break;
    case DIALOG_LIST:
        if (m) {
            const bwListBox* l = static_cast<const bwListBox*>(m);
            if (l->multiple) return;  // rows marked, no message (poll)
            listRow(i, l->selected);
        }
        return;
    case DIALOG_FILES:
        // The name field: the typed path is the chosen file.
        if (!FileName || GI.focus == FileName) return;
        fileChosen(FileName->edited);
        return;
    default:
        break;
    }
    // The handler may delete the dialog, so c is not used after this call; update() copes because
    // it tests dlg and files.
    ProcessMessageFromDialog(dlg->nativeSlot, c->id);
    update();
}

// Used by clicks and by given answers alike. A row outside the script's list is dropped without a
// message.
void AppDialogs::listRow(int i, int row) {
    DialogItem* c = itemOf(dlg, i);
    if (!c || c->kind != DIALOG_LIST || row < 0) return;
    bwListBox* src = static_cast<bwListBox*>(c);
    if (row >= src->rowCount) return;
    src->selected = row;
    ProcessMessageFromDialog(dlg->nativeSlot, c->id);
    if (!dlg) return;  // a handler deleted the dialog (and the list with it)
    src->dirty = true;  // the table reloads
    update();
}

// Row r of the list, browserRows[r] and browserTitles[r] must describe the same entry, so all
// three are emptied and filled together. Extensions are turned to lower case for the search, and
// folders show a trailing slash.
void AppDialogs::openFolder(const std::string& folder) {
    rootNode = NodeOnPath(folder);
    browserRows.clear();
    browserTitles.clear();
    std::vector<std::string> lower;
    for (std::string e : extensions) {
        for (char& ch : e) ch = (char)std::tolower((unsigned char)ch);
        lower.push_back(e);
    }
    for (const FileSystemNode& n : NodeChildren(rootNode, lower)) {
        browserRows.push_back(n.path);
        browserTitles.push_back(NodeTitle(n) + (n.folder ? "/" : ""));
    }
    if (browser) {
        browser->rowCount = 0;
        // The old choice and marks belonged to the previous folder's rows and would otherwise fall
        // on unrelated files.
        browser->selected = -1;
        std::fill(browser->selection, browser->selection + LISTBOX_MAX_ROWS, 0);
        for (const std::string& t : browserTitles) browser->AddRow(t.c_str());
    }
    if (FilePath) FilePath->SetText(folder.c_str());
}

void AppDialogs::browserRow(int row) {
    if (row < 0 || row >= (int)browserRows.size() || !files) return;
    // A copy, not a reference: openFolder() clears browserRows while it still needs the path.
    const std::string path = browserRows[row];
    FileDoubleClicked = path;
    const FileSystemNode n = NodeOnPath(path);
    if (n.folder) {
        // A folder is entered without telling the script, which hears of files alone.
        files->SetDirectory(path.c_str());
        openFolder(path);
        return;
    }
    if (files->multiple) return;  // rows marked (poll), no message
    fileChosen(path);
}

void AppDialogs::fileChosen(const std::string& path) {
    if (!files) return;
    // A path as long as the array is already too long, as one byte is needed for the closing zero.
    if (path.size() >= sizeof files->path) {
        CopyPath(files->path, sizeof files->path, path);  // refused, with its message
        return;
    }
    copyText(files->path, sizeof files->path, path.c_str());
    // Sent under the id kept by run(). The handler may clear dlg and files, which update() allows
    // for.
    ProcessMessageFromDialog(dlg->nativeSlot, idfiles);
    update();
}

// Plays one given answer as if a user had acted. "#12" names an item by id and "#12=abc" gives it
// a value too; any other text is compared, ignoring case, with the labels of buttons and checks,
// and a plain OK looks for the label "OK".
void AppDialogs::Answer(const DialogAnswer& answer) {
    if (!dlg) return;
    if (answer.kind == DialogAnswer::Cancel) {
        dlg->closed = true;  // as its window closing: the script hears nothing
        return;
    }
    std::string word = answer.text, value;
    bool valued = false;
    int index = -1;
    auto labelled = [&](const char* label) {
        for (int i = 0; i < dlg->panel->count && i < DIALOG_MAX_CHILDREN; i++) {
            const DialogItem* c = dlg->panel->children[i];
            if ((c->kind == DIALOG_BUTTON || c->kind == DIALOG_CHECK) && strcasecmp(c->text, label) == 0) return i;
        }
        return -1;
    };
    if (!word.empty() && word[0] == '#') {
        const size_t eq = word.find('=');
        // The first equals sign splits, so "#12=a=b" gives the value "a=b". In "#12=abc" the sign
        // is at 3, and the two characters from position 1 are the id.
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
            valued = true;
        }
        const int id = std::atoi(word.substr(1, eq == std::string::npos ? std::string::npos : eq - 1).c_str());
        for (int i = 0; i < dlg->panel->count && i < DIALOG_MAX_CHILDREN && index < 0; i++)
            if (dlg->panel->children[i]->id == id) index = i;
    } else {
        index = labelled(answer.kind == DialogAnswer::Ok ? "OK" : word.c_str());
    }
    DialogItem* c = itemOf(dlg, index);
    // Closing ends the modal loop, which would otherwise go on with a dialog that the answer
    // cannot reach.
    if (!c) {
        std::fprintf(stderr, "kestomar: the dialog \"%s\" has no item for the answer \"%s\"; it closes\n", dlg->text,
                     answer.text.c_str());
        dlg->closed = true;
        return;
    }
    DialogItem* m = mirror[index];
    switch (c->kind) {
    case DIALOG_EDIT:
        if (m && valued) static_cast<bwTextCtrl*>(m)->SetValue(value.c_str());
        // messaging() ignores a field that still has the focus, so the focus is dropped first to
        // make the edit count as finished.
        if (GI.focus == m) GI.focus = nullptr;
        messaging(index);
        break;
    case DIALOG_SLIDER:
        // The value is held within the slider's range: 25 on a slider from 0 to 10 gives 10. If
        // that is where it already stands, messaging() sends nothing.
        if (m && valued) m->value = std::max(c->minimum, std::min(c->maximum, std::atoi(value.c_str())));
        messaging(index);
        break;
    case DIALOG_CHECK:
        // Flips the mirror as a click would; messaging() then flips the item, and the two stay
        // alike.
        if (m) m->value = !m->value;
        messaging(index);
        break;
    case DIALOG_LIST: {
        // With no value given, row 0 is meant.
        const int row = valued ? std::atoi(value.c_str()) : 0;
        auto* l = static_cast<bwListBox*>(m);
        if (l && l->multiple) {
            if (row >= 0 && row < l->rowCount) l->selection[row] = !l->selection[row];  // marked: no message
            poll();
        } else {
            listRow(index, row);
        }
        break;
    }
    case DIALOG_FILES:
        // With no value given, the path already in the control is confirmed and sent again.
        fileChosen(valued ? value : std::string(files ? files->path : ""));
        break;
    default:
        messaging(index);
        break;
    }
}

// The item's place is relative to the dialog, so the origin passed in is added to it.
void AppDialogs::DrawOver(int x, int y) {
    if (image) picture.Draw(x + image->x, y + image->y, image->w, image->h);
}

namespace {

// The levels of CreateDialogC, outermost first: a dialog deleted by any level ends the level
// that shows it (an inner level may free an outer level's dialog).
struct DialogLevel {
    bwDialog* dialog;
    AppDialogs* controller;
    bool deleted;
};
// Points at variables on the stack of the running CreateDialogC calls, so each call must remove
// its own entry before it returns.
std::vector<DialogLevel*> levels;

}  // namespace

void ScriptDialogDeleted(bwDialog* d) {
    for (DialogLevel* l : levels)
        if (l->dialog == d && !l->deleted) {
            l->deleted = true;
            AppDialogs* c = l->controller;
            c->stop();  // its controls read the dialog's items: no longer drawn, nor read
            // The controller itself lives on, owned by its CreateDialogC call; it loses its
            // pointers so that nothing reads the freed items.
            c->dlg = nullptr;
            c->files = nullptr;
            c->image = nullptr;
        }
}

// Returns when the dialog is closed or deleted, so the caller waits while the loop keeps the
// window alive. After any step that may run script code, level.deleted is tested before d is read
// again, as d may be freed by then.
void CreateDialogC(bwDialog* d) {
    copyText(urlstart, sizeof urlstart, current_path);  // a file control opens at the scene folder
    offsetid++;
    dialogframe = 1;
    auto controller = std::make_unique<AppDialogs>();
    controller->set(offsetid);
    DialogLevel level{d, controller.get(), false};
    levels.push_back(&level);
    // Kept per level: an inner dialog saves the 0 set by the outer one and puts it back, and the
    // outermost call restores the editor's own value.
    const uint8_t frameBefore = MainFrame;
    MainFrame = 0;  // the dialog has the window's input until it closes
    controller->run(d);
    dialogframe = 0;
    while (!level.deleted && !d->closed) {
        // The window's events and its frame (the dialog over the kept frame).
        Poll();
        controller->poll();
        usleep(1000);
        for (int slot = 0; slot < WINDOWING_SLOTS && !level.deleted; slot++) {
            bwDialog* inner = windowing_dialogs[slot];
            // A slot number below 0 marks a dialog not yet shown. It is given its slot before the
            // nested call, so the inner loop does not take it for a new one and open it again.
            if (!inner || inner->nativeSlot >= 0) continue;
            killDialogVar = nullptr;
            inner->nativeSlot = slot;
            CreateDialogC(inner);
        }
        if (level.deleted) break;
        bwDialog* kill = killDialogVar;
        if (kill && kill->nativeSlot >= 0 && kill->nativeSlot < WINDOWING_SLOTS && kill->closed) {
            // Only the marked dialog itself: a slot taken again since holds another, live one.
            if (windowing_dialogs[kill->nativeSlot] == kill) DeleteWindowingDialog(kill->nativeSlot);
            killDialogVar = nullptr;
        }
        if (level.deleted) break;
        if (DialogsAnswerThemselves() && !d->closed) controller->Answer(TakeDialogAnswer());
    }
    // Nested calls have removed their entries by now, so the last one is this level's.
    levels.pop_back();
    controller->stop();
    offsetid--;
    MainFrame = frameBefore;
}
