// The controllers, their registry and the open dialogs.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Owns the dialog controllers and routes clicks and scripted answers to their actions. The
// registry holds each controller by its outlet name, while openDialogs lists the shown ones by
// plain pointer, so a controller's destructor must take it off that list. The control makers give
// each action an id through bind; a click reaches Activated by id, a scripted answer reaches Act
// by name. Present shows a dialog and, when dialogs answer themselves, runs the next answer before
// it returns. Number reading, slider scaling and a table of plain dialog pointers complete it.
std::map<std::string, std::unique_ptr<DialogController>>& registry() {
    static std::map<std::string, std::unique_ptr<DialogController>> r;
    return r;
}
// The dialog presented last is at the back.
std::vector<DialogController*> openDialogs;
std::vector<std::string> frontAnswers;

// Queued front answers are used up first, in the order they were queued; TakeDialogAnswer is asked
// only when none is left. Text other than "ok" or "cancel" becomes a Values answer with just its
// text filled in.
DialogAnswer nextAnswer() {
    if (frontAnswers.empty()) return TakeDialogAnswer();
    DialogAnswer a;
    a.text = frontAnswers.front();
    frontAnswers.erase(frontAnswers.begin());
    a.kind = a.text == "ok" ? DialogAnswer::Ok : a.text == "cancel" ? DialogAnswer::Cancel : DialogAnswer::Values;
    return a;
}

}  // namespace

void QueueFrontAnswer(const std::string& answer) { frontAnswers.push_back(answer); }

// Without a font nothing can be measured, so the item keeps its width. At titleScale 1 a check
// caption 50.2 wide gives ceil(74.2) + 4 = 79; a button of that caption gives 51 + 16 = 67, or cw
// if that is larger.
int CaptionWidth(const DialogController* c, const DialogItem* item) {
    if (GI.font1.Empty()) return item->w;
    const float s = c->dialog.textScale * GI.dialogTextScale;
    if (item->kind == DIALOG_CHECK)
        return (int)std::ceil(24 * c->dialog.titleScale + GI.font1.LenStrings(item->text, 0.9f * s)) + 4;
    if (item->kind == DIALOG_BUTTON) return std::max((int)std::ceil(GI.font1.LenStrings(item->text, s)) + 16, item->cw);
    return item->w;
}

// Places items left to right, wrapping while rows remain, and returns the rows used, or -1 when an
// item ends past the limit it was tested against. Items are moved and resized even then. With x 0,
// both limits 100, gap 5 and three widths of 40, the third would end at 130: two rows put it at 0
// in the second and return 2, one row returns -1.
int FlowRow(const DialogController* c, const std::vector<DialogItem*>& items, int x, int y, int step, int right,
            int lastRight, int rows, int gap) {
    int row = 0, at = x;
    bool fits = true;
    for (DialogItem* item : items) {
        const int w = CaptionWidth(c, item);
        const int limit = row + 1 == rows ? lastRight : right;
        // The test at > x keeps an item wider than the whole row from leaving an empty row behind.
        if (at > x && at + w > limit && row + 1 < rows) {
            row++;
            at = x;
        }
        item->x = at;
        item->y = y + row * step;
        item->w = w;
        at += w + gap;
        if (at - gap > limit) fits = false;
    }
    return fits ? row + 1 : -1;
}

void ShowRows(bwListBox* list, const std::vector<std::string>& rows) {
    list->rowCount = 0;
    list->selected = -1;
    std::memset(list->selection, 0, sizeof list->selection);
    for (const std::string& r : rows)
        if (!list->AddRow(r.c_str())) break;
}

// Splits at the first "=", so a value may contain more of them: "a=b=c" gives "a" and "b=c".
// Entries without one are skipped.
void EachKeyValue(const DialogAnswer& answer,
                  const std::function<void(const std::string& key, const std::string& value)>& each) {
    for (const std::string& v : answer.values) {
        const size_t eq = v.find('=');
        if (eq != std::string::npos) each(v.substr(0, eq), v.substr(eq + 1));
    }
}

// The size includes the terminator, so size - 1 characters is the longest text that fits. A longer
// one leaves the buffer unchanged instead of storing a cut path.
bool CopyPath(char* buffer, size_t size, const std::string& text) {
    if (text.size() >= size) {
        char m[160];
        std::snprintf(m, sizeof m, "The path is too long (%zu characters; at most %zu).", text.size(), size - 1);
        POK_INFO(m);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

DialogController::DialogController(const char* name, const char* title, int width, int height)
    : outlet(name), dialog(title, 0, 0, width, height) {}

DialogController::~DialogController() {
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), this), openDialogs.end());
}

// Without an action name nothing is recorded: run is dropped and the control gets the id -1.
int DialogController::bind(const char* action, std::function<void()> run) {
    if (!action) return -1;
    const int id = nextId++;
    actions.push_back({id, action, std::move(run)});
    return id;
}

// The control is owned by controls; outlets only maps its name to the plain pointer. A control
// made without a name cannot be reached through Outlet, Text or SetText.
bwStaticText* DialogController::Label(const char* name, const char* text, int x, int y, int w, int h) {
    auto* c = new bwStaticText(dialog.panel, text, {x, y}, {w, h});
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

bwTextCtrl* DialogController::Field(const char* name, const char* text, int x, int y, int w, int h) {
    auto* c = new bwTextCtrl(dialog.panel, -1, "", {x, y}, {w, h});
    c->SetValue(text);
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

bwControl* DialogController::Check(const char* name, const char* caption, const char* action,
                                   std::function<void()> run, int x, int y, int w, int h) {
    auto* c = new bwControl(DIALOG_CHECK, dialog.panel, bind(action, std::move(run)), caption, {x, y}, {w, h});
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

bwControl* DialogController::Button(const char* caption, const char* action, std::function<void()> run, int x,
                                    int y, int w, int h) {
    auto* c = new bwControl(DIALOG_BUTTON, dialog.panel, bind(action, std::move(run)), caption, {x, y}, {w, h});
    controls.push_back(std::shared_ptr<DialogItem>(c));
    return c;
}

bwListBox* DialogController::List(const char* name, const char* action, std::function<void()> run, int x, int y,
                                  int w, int h, bool multiple) {
    auto* c = new bwListBox(dialog.panel, bind(action, std::move(run)), {x, y}, {w, h}, multiple);
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

bwPathControl* DialogController::PathLine(const char* name, const char* action, std::function<void()> run, int x,
                                          int y, int w, int h) {
    auto* c = new bwPathControl(dialog.panel, bind(action, std::move(run)), {x, y}, {w, h});
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

DialogItem* DialogController::Outlet(const std::string& name) const {
    for (const auto& o : outlets)
        if (o.first == name) return o.second;
    return nullptr;
}

// An edit field keeps its content in edited, apart from text. An unknown name reads as an empty
// string.
std::string DialogController::Text(const std::string& name) const {
    const DialogItem* c = Outlet(name);
    if (!c) return "";
    if (c->kind == DIALOG_EDIT) return static_cast<const bwTextCtrl*>(c)->edited;
    return c->text;
}

void DialogController::SetText(const std::string& name, const std::string& text) {
    DialogItem* c = Outlet(name);
    if (!c) return;
    if (c->kind == DIALOG_EDIT)
        static_cast<bwTextCtrl*>(c)->SetValue(text.c_str());
    else
        c->SetText(text.c_str());
}

// Runs the first action of that name and returns false if there is none.
bool DialogController::Act(const std::string& action) {
    for (const Action& a : actions)
        if (a.name == action) {
            // The control's own state first, as a click leaves it (a check box toggles itself).
            for (int i = 0; i < dialog.panel->count; i++) {
                DialogItem* c = dialog.panel->children[i];
                if (c->id == a.id && c->kind == DIALOG_CHECK) c->value = !c->value;
            }
            if (a.run) a.run();
            return true;
        }
    return false;
}

// A click has already changed the control's value, so nothing is toggled here, unlike in Act.
void DialogController::Activated(int id) {
    for (const Action& a : actions)
        if (a.id == id) {
            if (a.run) a.run();
            return;
        }
}

// A Values answer counts as acceptance here; a dialog that wants the values must read them before
// okAction runs, as BrowserController does.
void DialogController::Answer(const DialogAnswer& answer) {
    if (answer.kind == DialogAnswer::Cancel)
        Act(cancelAction);
    else
        Act(okAction);
}

bool DialogsKeepOpen = false;

// DialogsKeepOpen matters only when there is no window; a running macro or a headless shell makes
// dialogs answer themselves regardless.
bool DialogsAnswerThemselves() { return MacroRunning || ShellHeadless != 0 || (!AppWnd && !DialogsKeepOpen); }

void DialogController::Present() {
    // Removing it first moves a dialog that is already open to the back instead of listing it
    // twice.
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), this), openDialogs.end());
    openDialogs.push_back(this);
    shown = true;
    const int sw = WX > 0 ? WX : 1280, sh = WY > 0 ? WY : 800;
    // Centred, but never at a negative position: in a width of 1280 a dialog 460 wide starts at
    // 410, and one wider than the window at 0.
    dialog.x = dialog.savedX = std::max((sw - dialog.w) / 2, 0);
    dialog.y = dialog.savedY = std::max((sh - dialog.h) / 2, 0);
    placedWidth = sw;
    placedHeight = sh;
    // This comes last because the answer may run an action that closes the dialog, so a caller
    // cannot assume it is still open when Present returns.
    if (DialogsAnswerThemselves()) Answer(nextAnswer());
}

void DialogController::Close() {
    shown = false;
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), this), openDialogs.end());
}

void DialogController::End() {
    Close();
    ViewFocusC();
}

DialogController* FindController(const std::string& outlet) {
    auto it = registry().find(outlet);
    return it == registry().end() ? nullptr : it->second.get();
}

// Registering a name again destroys the earlier controller, so pointers to it from FindController
// die with it.
void RegisterController(std::unique_ptr<DialogController> controller) {
    const std::string name = controller->outlet;
    registry()[name] = std::move(controller);
}

void UnregisterController(const std::string& outlet) {
    auto it = registry().find(outlet);
    if (it == registry().end()) return;
    it->second->Close();
    registry().erase(it);
}

const std::vector<DialogController*>& OpenDialogs() { return openDialogs; }

// The target is written only on success, so the caller's default survives a failure. Text after
// the digits is accepted: "12x" gives 12.
bool ReadIntText(const char* text, int* v) {
    if (!text) return false;
    // strtol takes the blanks, the sign and the digits "%d" takes; "+", "-" and "" read nothing.
    char* end = nullptr;
    // strtol never resets errno, so an ERANGE left by an earlier call would make a good number
    // fail.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    // long can be wider than int, hence the separate bounds: 3000000000 may pass strtol but does
    // not fit an int.
    if (end == text || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
    *v = (int)n;
    return true;
}

// A 0 can be a typed zero or unreadable text; a caller that must tell them apart needs
// ReadIntText.
int getIntFromTextField(const bwTextCtrl* field) {
    int v = 0;
    if (!field || !ReadIntText(field->edited, &v)) return 0;
    return v;
}

float getFloatFromTextField(const bwTextCtrl* field) {
    float v = 0;
    // "%f" also reads "inf" and "nan", which the last test turns into 0.
    if (!field || std::sscanf(field->edited, "%f", &v) != 1 || !std::isfinite(v)) return 0;
    return v;
}

// The first nDIALOGS slots are in use, in order of registration, and the rest are null. The table
// does not own the dialogs.
bwDialog* DIALOGS[DIALOGS_MAX] = {};
int nDIALOGS = 0;

bool DIALOG_Register(bwDialog* dialog) {
    if (nDIALOGS >= DIALOGS_MAX) return false;
    DIALOGS[nDIALOGS++] = dialog;
    return true;
}

// Searches from the end, so a dialog registered twice loses its latest entry first. Closing the
// gap keeps the order of the others.
void DIALOG_Unregister(bwDialog* dialog) {
    for (int i = nDIALOGS - 1; i >= 0; i--)
        if (DIALOGS[i] == dialog) {
            for (int k = i; k + 1 < nDIALOGS; k++) DIALOGS[k] = DIALOGS[k + 1];
            DIALOGS[--nDIALOGS] = nullptr;
            return;
        }
}

bool DIALOG_Is(bwDialog* dialog) {
    for (int i = 0; i < nDIALOGS; i++)
        if (DIALOGS[i] == dialog) return true;
    return false;
}

bwSlider* DialogController::Slider(const char* name, const char* action, std::function<void()> run, int x, int y,
                                   int w, int h) {
    auto* c = new bwSlider(dialog.panel, bind(action, std::move(run)), 0, SLIDER_STEPS, 0, {x, y}, {w, h});
    controls.push_back(std::shared_ptr<DialogItem>(c));
    if (name) outlets.emplace_back(name, c);
    return c;
}

// With whole steps the control gets one step per unit, so 0 to 255 gives a maximum of 255. Set
// runs again because the same value falls on another step in the new range.
void FloatSlider::Range(float low, float high, bool wholeSteps) {
    lo = low, hi = high, whole = wholeSteps;
    if (control) control->maximum = whole ? (int)std::lround(hi - lo) : SLIDER_STEPS;
    Set(value);
}

// Only the step is clamped and rounded; value keeps what was given. In a range of 0 to 2 with 200
// steps, 0.503 shows step 50. An empty range shows step 0 and avoids the division.
void FloatSlider::Set(float v) {
    value = v;
    if (!control) return;
    const float span = hi - lo;
    const int steps = control->maximum;
    shown = span > 0 ? (int)std::lround((std::min(std::max(value, lo), hi) - lo) / span * (float)steps) : 0;
    control->value = shown;
}

// A control value other than shown means the slider was moved since Set, and only then is value
// recomputed. In that same example an untouched slider still returns 0.503, while moving it to
// step 60 gives 0.6.
float FloatSlider::Get() {
    if (control && control->value != shown) {
        const int steps = control->maximum > 0 ? control->maximum : 1;
        value = lo + (hi - lo) * (float)std::min(std::max(control->value, 0), steps) / (float)steps;
        shown = control->value;
    }
    return value;
}

// A NaN (a macro's answer "nan") passes both bounds: it leaves the slider where it is.
void FloatSlider::Move(float v) {
    if (std::isnan(v)) return;
    // Unlike a direct Set, this clamps the value itself, so Get does not return a number outside
    // the range.
    Set(std::min(std::max(v, lo), hi));
}
