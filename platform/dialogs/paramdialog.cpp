// The rows of the parameter dialogs: fields, boxes and sliders laid out one under the other, and
// the macro's values that fill them.
#include "platform/dialogs/dialogs.h"

#include "editor/dialogbridges.h"
#include "modelling/genparams.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Vertical step in pixels from one row to the next.
constexpr int ROW = 28;

// A macro's word as a number: false for "-" or a word that is not wholly one.
bool numberWord(const std::string& word, float* v) {
    // The whole word must be a finite number: "2.5" passes, while "2.5x", "inf" and an empty word
    // leave *v untouched.
    if (word.empty() || word == "-") return false;
    char* end = nullptr;
    const float f = std::strtof(word.c_str(), &end);
    if (end == word.c_str() || *end != 0 || !std::isfinite(f)) return false;
    *v = f;
    return true;
}

}  // namespace

// The format must consume exactly one double, such as "%3.3f"; text beyond 63 characters is cut.
std::string Format(const char* format, double value) {
    char t[64];
    std::snprintf(t, sizeof t, format, value);
    return t;
}
std::string Format(int value) { return std::to_string(value); }

// The height of 80 is provisional. Each row helper places its controls at y and moves y down, then
// buttons() sets the real height, so it must be called after the last row.
ParamDialog::ParamDialog(const char* name, const char* title, int width) : DialogController(name, title, width, 80) {}

bwTextCtrl* ParamDialog::field(const char* name, const char* label, const char* text) {
    Label(nullptr, label, 8, y + 2, dialog.w / 2 - 12, 20);
    bwTextCtrl* f = Field(name, text, dialog.w / 2, y, dialog.w / 2 - 16, 22);
    // The order of these calls is the order in which Answer() hands out a macro's values.
    fields.push_back(name);
    y += ROW;
    return f;
}

bwControl* ParamDialog::check(const char* name, const char* caption, const char* action,
                              std::function<void()> flip) {
    bwControl* c = Check(name, caption, action, std::move(flip), 8, y, dialog.w - 16, 20);
    checks.push_back(name);
    checkActions.push_back(action);
    y += ROW;
    return c;
}

// With a label, an empty text line is placed above the slider under that name, for the change
// callback to fill; a null label saves its 22 pixels.
FloatSlider* ParamDialog::slider(const char* name, const char* label, float lo, float hi, bool whole, float start,
                                 std::function<void()> change) {
    if (label) {
        Label(label, "", 8, y, dialog.w - 16, 20);
        y += 22;
    }
    auto row = std::make_unique<SliderRow>();
    row->name = name;
    // Copied before the move below empties change: the control needs the callback for the user,
    // and the row needs it for Answer().
    row->change = change;
    row->slider.control = Slider(name, "change", std::move(change), 8, y, dialog.w - 16, 20);
    row->slider.Range(lo, hi, whole);
    row->slider.Set(start);
    sliders.push_back(std::move(row));
    y += ROW;
    // Rows are held by unique_ptr, so this address stays valid when later sliders make the vector
    // grow.
    return &sliders.back()->slider;
}

FloatSlider* ParamDialog::SliderOf(const std::string& name) {
    for (auto& r : sliders)
        if (r->name == name) return &r->slider;
    return nullptr;
}

void ParamDialog::buttons(std::function<void()> ok, std::function<void()> forget, const char* okCaption) {
    y += 6;
    Button(okCaption, okAction.c_str(), [this, ok] {
        // End() follows whatever ok did, so an early return inside the callback cannot keep the
        // dialog open.
        if (ok) ok();
        End();
    }, dialog.w - 176, y, 80, 24);
    Button("Cancel", cancelAction.c_str(), [this, forget] {
        if (forget) forget();
        End();
    }, dialog.w - 88, y, 80, 24);
    y += 24;
    dialog.h = y + 40;  // the title bar and a margin
}

void ParamDialog::showCheck(const char* name, int on) {
    if (DialogItem* c = Outlet(name)) c->value = on ? 1 : 0;
}

bool ParamDialog::readInt(const char* name, int* global) const {
    const bwTextCtrl* f = Edit(name);
    // False when the field does not exist or ReadIntText refuses its text.
    return f && ReadIntText(f->edited, global);
}

bool ParamDialog::readFloat(const char* name, float* global) const {
    float v = 0;
    const bwTextCtrl* f = Edit(name);
    // "nan" and "inf" read as numbers, and made every position they reached NaN.
    if (!f || std::sscanf(f->edited, "%f", &v) != 1 || !std::isfinite(v)) return false;
    *global = v;
    return true;
}

// Values are matched by position: all fields, then all boxes, then all sliders, whatever their
// order on screen. "-" or a missing value keeps the control but still uses up its place. For the
// procedural mesh, "on 600 - 0" ticks the box, moves the first slider to 600, skips the second and
// sets the third to 0.
void ParamDialog::Answer(const DialogAnswer& a) {
    if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
    size_t k = 0;
    for (const std::string& f : fields) {
        if (k < a.values.size() && a.values[k] != "-") SetText(f, a.values[k]);
        k++;
    }
    for (size_t c = 0; c < checks.size(); c++, k++) {
        if (k >= a.values.size()) continue;
        const std::string& w = a.values[k];
        const int on = w == "on" || w == "1" ? 1 : w == "off" || w == "0" ? 0 : -1;
        const DialogItem* box = Outlet(checks[c]);
        // The action flips the box, so it runs only when the wanted state differs; otherwise "on"
        // would clear a box already ticked.
        if (on >= 0 && box && box->value != on) Act(checkActions[c]);
    }
    for (auto& s : sliders) {
        float v = 0;
        if (k < a.values.size() && numberWord(a.values[k], &v)) {
            s->slider.Move(v);
            if (s->change) s->change();
        }
        k++;
    }
    Act(okAction);
}

void LoadRawAndWait() {
    // Raised before the load starts: set afterwards, it could overwrite a zero stored during the
    // call and keep the loop waiting.
    RAW_LOAD = 1;
    LoadRAWC();
    // Events are pumped until RAW_LOAD returns to zero. A null bridge or one returning false also
    // ends the wait, so RAW_LOAD may still be set on return.
    while (RAW_LOAD != 0 && ReadEventsBridge && ReadEventsBridge())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
