// The dimension, placement and scaling dialogs: an object's X/Z size and its position and
// rotation, the whole scene's scaling and its mapping's, the grid of copies, the one length the
// length commands wait for and the highlight fins' width.
#include "platform/dialogs/dialogs.h"

#include "animation/objecttags.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/genparams.h"
#include "modelling/highlight.h"
#include "modelling/placement.h"
#include "scene/banks.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cstdio>

// Holds the parameter windows that resize, place, scale or copy objects. A window that shows an
// object's present values fills its fields when sent "run", and its OK action reads the fields and
// changes the object or scene directly. The length, value and highlight windows also report to a
// waiting caller through RETURNOFTHEREVENANT, 1 for OK and 2 for Cancel. The three switches here
// belong to the scene scaling window and live outside it, so they keep their state between
// openings.
int LINK_XYZ = 0, tag_preserveA = 0, tag_preserveB = 0;

namespace {

// The X and Z extents of the object's local positions, from 100000 and -100000.
void extentsXZ(const CObject3D* o, float* minX, float* maxX, float* minZ, float* maxZ) {
    *minX = *minZ = 100000.0f;
    *maxX = *maxZ = -100000.0f;
    // With no vertices the limits stay crossed and give an extent of -200000, which is why both
    // callers turn such an object away first.
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (p.x < *minX) *minX = p.x;
        if (p.x > *maxX) *maxX = p.x;
        if (p.z < *minZ) *minZ = p.z;
        if (p.z > *maxZ) *maxZ = p.z;
    }
}

// Resizes the vertices themselves in X and Z; heights are not touched.
class AppDim : public ParamDialog {
public:
    AppDim() : ParamDialog("dim", "Dimensions") {
        field("textX", "Size X", "0.0000");
        field("textZ", "Size Z", "0.0000");
        bind("run", [this] { run(); });
        buttons([this] { ok(); }, nullptr);
    }
    void run() {
        CObject3D* o = CurrentObject();
        if (!o || o->nVertices < 1) return;
        float a, b, c, d;
        extentsXZ(o, &a, &b, &c, &d);
        SetText("textX", Format("%3.4f", b - a));
        SetText("textZ", Format("%3.4f", d - c));
    }
    // Scales about the middle of the extents, then moves the result so that its middle is at 0.
    // With x from 2 to 6 and a typed size of 8, the middle is 4 and the ends become 0 and 8; the
    // second pass subtracts 4, leaving -4 to 4.
    void ok() {
        CObject3D* o = CurrentObject();
        if (!o || o->nVertices < 1) return;
        float minX, maxX, minZ, maxZ;
        extentsXZ(o, &minX, &maxX, &minZ, &maxZ);
        float X = maxX - minX, Z = maxZ - minZ;  // a field without a number keeps its extent
        readFloat("textX", &X);
        readFloat("textZ", &Z);
        const float cx = (minX + maxX) * 0.5f, cz = (minZ + maxZ) * 0.5f;
        for (int i = 0; i < o->nVertices; i++) {
            CVector& p = o->Vertices[i].Stok;
            // A flat axis has an extent of 0 and cannot be divided by, so its coordinates are left
            // for the centring pass, whatever size was typed.
            if (maxX - minX != 0) p.x = (p.x - cx) * X / (maxX - minX) + cx;
            if (maxZ - minZ != 0) p.z = (p.z - cz) * Z / (maxZ - minZ) + cz;
        }
        // Measured again because the scaling has moved the limits. The loop below needs these four
        // values unchanged while it runs, so they are taken once, before it.
        extentsXZ(o, &minX, &maxX, &minZ, &maxZ);
        for (int i = 0; i < o->nVertices; i++) {
            o->Vertices[i].Stok.x -= (minX + maxX) * 0.5f;
            o->Vertices[i].Stok.z -= (minZ + maxZ) * 0.5f;
        }
        o->Modified = 1;
    }
};

// NAMES gives both the outlets and their order, which value() relies on: the first three are the
// position, the last three the rotation.
class AppCooRot : public ParamDialog {
public:
    static constexpr const char* NAMES[6] = {"textX", "textY", "textZ", "textRX", "textRY", "textRZ"};
    AppCooRot() : ParamDialog("coorot", "Position and Rotation") {
        const char* labels[6] = {"X", "Y", "Z", "Rotation X", "Rotation Y", "Rotation Z"};
        for (int k = 0; k < 6; k++) field(NAMES[k], labels[k], "0.0000");
        bind("run", [this] { run(); });
        buttons([this] { ok(); }, nullptr);
    }
    // Maps a field number to the object's own float, so that run() and ok() cannot disagree about
    // which is which. Field 4 is past the position, and 4 % 3 = 1 picks y, giving Rot.y.
    static float* value(CObject3D* o, int k) {
        CVector& v = k < 3 ? o->Coo : o->Rot;
        return k % 3 == 0 ? &v.x : k % 3 == 1 ? &v.y : &v.z;
    }
    void run() {
        if (CObject3D* o = CurrentObject())
            for (int k = 0; k < 6; k++) SetText(NAMES[k], Format("%3.4f", *value(o, k)));
    }
    void ok() {
        CObject3D* o = CurrentObject();
        if (!o) return;
        // Reads straight into the object through value(), so the object must have been tested for
        // null before this loop.
        for (int k = 0; k < 6; k++) readFloat(NAMES[k], value(o, k));
        o->Modified = 1;
    }
};

class AppScalingXYZ : public ParamDialog {
public:
    FloatSlider* axes[3] = {};
    AppScalingXYZ() : ParamDialog("scalingxyz", "Full Scene Scaling") {
        // The three boxes flip globals and show the new state at once; OK passes the two options
        // on, while the link acts earlier, in change().
        check("xyz", "Link X, Y and Z", "checkXYZ", [this] { showCheck("xyz", LINK_XYZ = !LINK_XYZ); });
        check("option1", "Added objects keep their shapes", "checkOption1",
              [this] { showCheck("option1", tag_preserveA = !tag_preserveA); });
        check("option2", "Plants keep their size", "checkOption2",
              [this] { showCheck("option2", tag_preserveB = !tag_preserveB); });
        const char* sliderNames[3] = {"sliderX", "sliderY", "sliderZ"};
        const char* labels[3] = {"valueX", "valueY", "valueZ"};
        for (int k = 0; k < 3; k++) axes[k] = slider(sliderNames[k], labels[k], 0, 4, false, 1.0f, [this] { change(); });
        // change() reads all three sliders through axes, so this first call has to come after the
        // loop that fills the array.
        change();
        buttons([this] { ok(); }, nullptr);
    }
    // The box starts off each time the window wakes; the options keep their values.
    void change() {
        // When linked, the three sliders take their mean: with 1, 1 and 4 all of them go to 2, so
        // a dragged slider is pulled back towards the others. The labels are written from v, which
        // holds the values after linking.
        float v[3] = {axes[0]->Get(), axes[1]->Get(), axes[2]->Get()};
        if (LINK_XYZ) {
            const float m = (v[0] + v[1] + v[2]) * 0.33333334f;
            for (int k = 0; k < 3; k++) axes[k]->Set(v[k] = m);
        }
        const char* labels[3] = {"valueX", "valueY", "valueZ"};
        for (int k = 0; k < 3; k++) SetText(labels[k], Format("%3.3f", v[k]));
    }
    void ok() {
        const float x = axes[0]->Get(), y = axes[1]->Get(), z = axes[2]->Get();
        // The first argument is the mean of the three factors, the rest the factors themselves: 1,
        // 2 and 3 are passed as 2, 1, 2, 3.
        FullSceneScaling((y + x + z) * 0.33333334f, x, y, z, tag_preserveA, tag_preserveB);
    }
};

class AppScalingMapping : public ParamDialog {
public:
    FloatSlider* factor = nullptr;
    bool negative = false;  // a macro's negative factor, which the slider cannot show
    AppScalingMapping() : ParamDialog("scalingmapping", "Mapping Scaling") {
        factor = slider("slider", "value", 0, 4, false, 1.0f, [this] { show(); });
        show();
        buttons([this] { ok(); }, nullptr);
    }
    void show() { SetText("value", Format("%3.3f", factor->Get())); }
    void Answer(const DialogAnswer& a) override {
        // The flag has to be set before the base class handles the answer and is cleared straight
        // after, so a later press of OK by hand is not refused because of an earlier macro. "-2"
        // sets it; a word that is no number reads as 0 and does not.
        negative = a.kind == DialogAnswer::Values && !a.values.empty() && std::strtof(a.values[0].c_str(), nullptr) < 0;
        ParamDialog::Answer(a);
        negative = false;
    }
    void ok() {
        const float f = factor->Get();
        // Comes before ADDSCRIPT, so a refused factor leaves no line in the script and no object
        // changed.
        if (negative || f < 0) return;
        ADDSCRIPT("MAPPERFULLSCENESCALING", Format("%.3f", f).c_str());
        int count = 0;
        CObject3D** list = ModeObjects(count);
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++) {
            CObject3D* o = list[i];
            // With TOGGLE_SELECTION on, entries whose selection flag is 0 are passed over; with it
            // off, the whole list is scaled.
            if (!o || (TOGGLE_SELECTION && !WorldObjectSelected[i])) continue;
            o->Modified = 1;
            for (int v = 0; v < o->nVertices; v++) {
                // Scales about the origin of the mapping, not its middle: (0.5, 0.25) with a
                // factor of 2 becomes (1, 0.5).
                o->Vertices[v].Map.x *= f;
                o->Vertices[v].Map.y *= f;
            }
        }
    }
};

class AppGrid : public ParamDialog {
public:
    AppGrid() : ParamDialog("grid", "Grid") {
        field("value_x", "Count X", "4");
        field("value_y", "Count Y", "4");
        field("value_z", "Count Z", "4");
        field("percent", "Percent", "50");
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    // The script line is written before the copies are made and carries BANK_OBJ_NUMBER as well,
    // which GRID() is not passed. The defaults give "XYZ 4 4 4 PC 50" followed by that number.
    void ok() {
        const int x = getIntFromTextField(Edit("value_x")), y = getIntFromTextField(Edit("value_y"));
        const int z = getIntFromTextField(Edit("value_z")), pc = getIntFromTextField(Edit("percent"));
        char t[96];
        std::snprintf(t, sizeof t, "XYZ %d %d %d PC %d %d", x, y, z, pc, BANK_OBJ_NUMBER);
        ADDSCRIPT("GRID", t);
        GRID(x, y, z, pc);
    }
};

// One number for a waiting caller (the length commands' LenghtC, the scaling commands' ScaleC):
// its prompt choicevalue_str above the field.
class AppValue : public ParamDialog {
public:
    AppValue(const char* outlet, const char* title) : ParamDialog(outlet, title) {
        Label("prompt", "", 8, y, dialog.w - 16, 20);
        y += 26;
        field("nfo", "Value", "1.000");
        // The prompt is read when "set" arrives, not when the window is built, so one controller
        // can serve callers with different questions.
        bind("set", [this] { SetText("prompt", choicevalue_str); });
        buttons(
            [this] {
                // The number is stored before the flag that tells the caller an answer is there.
                // Cancel stores -1 and signals 2, so callers can tell it from a typed value by the
                // flag.
                choice_value = getFloatFromTextField(Edit("nfo"));
                RETURNOFTHEREVENANT = 1;
            },
            [] {
                choice_value = -1.0f;
                RETURNOFTHEREVENANT = 2;
            });
    }
};

class AppHigh : public ParamDialog {
public:
    AppHigh() : ParamDialog("high", "Highlight") {
        field("nfo", "Width", "2.000");
        buttons([this] { ok(); }, [] { RETURNOFTHEREVENANT = 2; });
    }
    void ok() {
        // The index is tested against both the object count and the array's size before it is
        // used. A highlight is added only while the array has a free place and GenHighlightObj()
        // returns an object.
        const int i = Scene.CurrentWorldObject;
        CObject3D* o = i >= 0 && i < Scene.NbAddedObjects && i < SCENE_OBJECTS ? Scene.AddedObjects[i] : nullptr;
        if (o && Scene.NbAddedObjects < SCENE_OBJECTS)
            if (CObject3D* h = GenHighlightObj(o, CHOOSE_LIGHT_FOR_HIGHLIGHT, getFloatFromTextField(Edit("nfo"))))
                Scene.AddedObjects[Scene.NbAddedObjects++] = resetobjecttags(h);
        // Set even when no highlight was made, so that the caller is not left waiting.
        RETURNOFTHEREVENANT = 1;
    }
};

}  // namespace

// AppValue is registered twice under different outlets, "len" and "scale", giving two independent
// windows from one class.
void RegisterSizingDialogs() {
    RegisterController(std::make_unique<AppDim>());
    RegisterController(std::make_unique<AppCooRot>());
    RegisterController(std::make_unique<AppScalingXYZ>());
    RegisterController(std::make_unique<AppScalingMapping>());
    RegisterController(std::make_unique<AppGrid>());
    RegisterController(std::make_unique<AppValue>("len", "Length"));
    RegisterController(std::make_unique<AppValue>("scale", "Value"));
    RegisterController(std::make_unique<AppHigh>());
}
