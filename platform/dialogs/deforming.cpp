// The deformation and shaping dialogs: random and wind poses, the warp and the copies along the
// shaping outline, the fractal tree of copies, a skeleton's factor and smoothing flag, the light
// fall-off, the round tessellation and the 3 x 3 cut.
#include "platform/dialogs/dialogs.h"

#include "animation/keyframes.h"
#include "animation/poses.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "modelling/genparams.h"
#include "modelling/cutgrid.h"
#include "modelling/placement.h"
#include "modelling/warp.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

// Builds one long-lived controller per dialog: its constructor lays out the rows and binds the
// actions, and its OK handler reads the controls and acts on the scene or on globals. Controllers
// outlast each showing, so the ones that mirror scene values also bind a "set" or "run" action
// that refills their controls. The warp, shaped copies and fractal handlers first add their
// command to the script, then execute it, so the recorded line and the call must carry the same
// settings. The fall-off and tessellation dialogs also clear a global flag on both OK and Cancel.
int orientationnementwarp = 1;
// Bounds measured by AppCut::set and used later by AppCut::ok, which reads only their y. They are
// declared extern in dialogs.h, so they must stay outside the unnamed namespace.
CVector mini_cut = {0, 0, 0}, maxi_cut = {0, 0, 0};

namespace {

// The matrices are drawn once per OK, so all the selected objects receive the same set of poses.
class AppGen : public ParamDialog {
public:
    AppGen() : ParamDialog("gen", "Poses") {
        field("count", "Poses", "2");
        field("alter", "Alteration", "20");
        buttons([this] { ok(); }, nullptr);
    }
    void ok() {
        // These defaults survive when a field's text does not begin with a number, since readInt
        // then leaves its target alone.
        int n = 2, a = 20;
        readInt("count", &n);
        readInt("alter", &a);
        if (n < 0) n = 0;
        // The pose generators make at most 1024 keys, the rest pose among them: a larger count
        // made nothing, after matrices for all of it (2147483647 of them ran out of memory).
        if (n > 1023) return POK_INFO("At most 1023 poses can be generated: nothing was generated.");
        // Entry 0 stays the identity as the rest pose and the loop fills 1 to n: asking for 2
        // poses passes 3 matrices. The limit of 1023 keeps n + 1 within the generators' 1024.
        std::vector<CMatrix> m((size_t)n + 1);
        for (CMatrix& k : m) k.Id();
        for (int k = 1; k <= n; k++) {
            if (REGARDSTOWINDMORPH == 0) {
                // The alteration is a percentage here: 20 gives s = 0.2, so x and z each stay
                // within 0.2 of the origin, and y is not moved.
                const float s = (float)a * 100.0f * 0.0001f;
                float angle[3];
                // 1000 steps over one turn, in radians: from 0 to about 6.277, just under 2 pi.
                for (float& t : angle) t = 2.0f * (float)(staticrandom() % 1000) * 0.00314159f;
                m[(size_t)k].Translation(std::sin(angle[0]) * s, 0, std::sin(angle[1]) * s * std::cos(angle[2]));
            } else {
                // The floor of 2 keeps some variation for small or negative alterations: w / 2 is
                // then 1, which gives angles from -1 to 1 degree.
                const int w = a > 1 ? a : 2;
                float angle[3];
                // Whole degrees centred on zero: an alteration of 20 gives -10 to 10. An odd one
                // leans upward by one, as 5 gives -2 to 3.
                for (float& t : angle) t = (float)(staticrandom() % (w + 1) - w / 2);
                m[(size_t)k].RotationDegre(angle[0], angle[1], angle[2]);
            }
        }
        auto pose = [&](CObject3D* o) {
            if (REGARDSTOWINDMORPH == 0)
                CalculatePosesHazard(o, m.data(), n + 1);
            else if (REGARDSTOWINDMORPH == 1)
                CalculatePosesWind(o, m.data(), n + 1);
            else
                CalculatePosesWind2(o, m.data(), n + 1);
        };
        // The random poses act on the mode's objects, the wind on the added objects.
        const bool added = REGARDSTOWINDMORPH != 0 || TOGGLE_ADDED;
        CObject3D** list = added ? Scene.AddedObjects : Scene.WorldObjects;
        const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        if (TOGGLE_SELECTION) {
            EachSelected(list, count < SCENE_OBJECTS ? count : SCENE_OBJECTS, [&](int, CObject3D* o) { pose(o); });
        } else {
            // The current index is applied to whichever list was chosen above, so it is checked
            // against that list's count, the array's size and an empty slot.
            const int i = Scene.CurrentWorldObject;
            if (i >= 0 && i < count && i < SCENE_OBJECTS && list[i]) pose(list[i]);
        }
    }
};

// The outline recorded around a shaping line, so that a replay rebuilds it.
void recordShape(const char* line) {
    // The backup must come before the reset, and the restore after the command, so that a replay
    // works on this outline and then gives back its own. The loop moves SHAPING's own cursor, so
    // nothing inside it may walk the outline.
    ADDSCRIPT("BACKUPSHAPE");
    ADDSCRIPT("RESETSHAPE");
    for (CVector* p = SHAPING.GetFirst(); p; p = SHAPING.GetNext()) ADDSCRIPT("SHAPE", *p);
    ADDSCRIPT(line);
    ADDSCRIPT("RESTORESHAPE");
}

// The three axis boxes of the warp and the shaped copies: one on at a time.
class AxisDialog : public ParamDialog {
public:
    // The global that holds the choice: 0 for X, 1 for Y, 2 for Z. It is written at the click, not
    // at OK, so Cancel does not bring the former axis back.
    int* axis;
    AxisDialog(const char* outlet, const char* title, int* global) : ParamDialog(outlet, title), axis(global) {}
    void axes() {
        check("chX", "X", "checkX", [this] { set(0); });
        check("chY", "Y", "checkY", [this] { set(1); });
        check("chZ", "Z", "checkZ", [this] { set(2); });
    }
    // Redraws all three boxes from the chosen axis, so clicking the box already on leaves it on.
    // The boxes must exist first, which is why the constructors call axes() before set().
    void set(int a) {
        *axis = a;
        showCheck("chX", a == 0);
        showCheck("chY", a == 1);
        showCheck("chZ", a == 2);
    }
};

class AppWarp : public AxisDialog {
public:
    AppWarp() : AxisDialog("warp", "Warp", &orientationnementwarp) {
        axes();
        set(1);
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void ok() {
        const char* lines[3] = {"WARP X", "WARP Y", "WARP Z"};
        // The global can be written from elsewhere and indexes a table of three lines, so a value
        // outside 0 to 2 falls back to Y.
        const int a = orientationnementwarp >= 0 && orientationnementwarp <= 2 ? orientationnementwarp : 1;
        recordShape(lines[a]);
        if (a == 0) TransformWarpObjectX(&Scene);
        if (a == 1) TransformWarpObjectY(&Scene);
        if (a == 2) TransformWarpObjectZ(&Scene);
    }
};

class AppShaped : public AxisDialog {
public:
    AppShaped() : AxisDialog("shaped", "Shaped Copies", &orientationnement) {
        field("percent", "Percent", "50");
        axes();
        set(0);
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void ok() {
        // Unlike readInt, this reads a field without a number as 0, not as the former percentage.
        const int p = getIntFromTextField(Edit("percent"));
        char line[96];
        // The script line also carries the bank object's number, which the call below does not
        // take as an argument. Object 3 at 50 percent along X is recorded as "SHAPED 3 50 0".
        std::snprintf(line, sizeof line, "SHAPED %d %d %d", BANK_OBJ_NUMBER, p, orientationnement);
        recordShape(line);
        SHAPED(orientationnement, p);
    }
};

class AppFractal : public ParamDialog {
public:
    AppFractal() : ParamDialog("fractal", "Fractal") {
        field("depth", "Depth", Format(FRACTAL_DEPTH).c_str());
        field("numbers", "Copies", Format(FRACTAL_NUMBERS).c_str());
        field("percent", "Percent", Format(FRACTAL_PERCENT).c_str());
        field("seed", "Seed", Format(FRACTAL_SEED).c_str());
        // The box flips the global at once and shows the result, so the OK handler has no box to
        // read.
        check("rayon", "Wide", "check", [this] { showCheck("rayon", orientationnementfractal = !orientationnementfractal); });
        orientationnementfractal = 0;
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void ok() {
        // Each setting keeps its former value when its field holds no number. The globals must be
        // updated before the line is recorded and FRACTALIZED runs, as that call receives only the
        // Wide flag.
        readInt("depth", &FRACTAL_DEPTH);
        readInt("numbers", &FRACTAL_NUMBERS);
        readInt("percent", &FRACTAL_PERCENT);
        readInt("seed", &FRACTAL_SEED);
        char t[128];
        std::snprintf(t, sizeof t, "%d %d %d %d %d %d", FRACTAL_DEPTH, FRACTAL_NUMBERS, FRACTAL_PERCENT, FRACTAL_SEED,
                      orientationnementfractal, BANK_OBJ_NUMBER);
        ADDSCRIPT("FRACTAL", t);
        FRACTALIZED(orientationnementfractal);
    }
};

class AppFallOff : public ParamDialog {
public:
    FloatSlider* value = nullptr;
    AppFallOff() : ParamDialog("falloff", "Light Fall-off") {
        // The slider holds 100 times VECTOR_MULTI.y and the label shows a tenth of y: y = 1.5 puts
        // the slider at 150 and the label at 0.150.
        value = slider("slider", "value", 0, 5000, true, VECTOR_MULTI.y * 100.0f, [this] { change(); });
        SetText("value", "Value: 0.000");
        bind("run", [this] {
            value->Set(VECTOR_MULTI.y * 100.0f);
            SetText("value", Format("Value: %4.3f", VECTOR_MULTI.y * 0.1f));
        });
        buttons(
            [this] {
                // Moving the slider changes only the label; the scene's value is written here,
                // before shaders_init runs. A value beyond the slider's range is not clipped if
                // the user never moved it.
                VECTOR_MULTI.y = value->Get() * 0.01f;
                Scene.shaders_init();
                ParamsValueDialog = 0;
            },
            [] { ParamsValueDialog = 0; });
    }
    void change() { SetText("value", Format("Value: %4.3f", value->Get() * 0.001f)); }
};

// The current world object's skeleton factor (0 to 255, its SceneValues[7], saved with its bone
// tree) and its smoothing flag (the scene's byte: drawn per pixel when set).
class AppFactor : public ParamDialog {
public:
    FloatSlider* value = nullptr;
    AppFactor() : ParamDialog("factor", "Skeleton Factor") {
        value = slider("slider", "value", 0, 255, true, 0, [this] { change(); });
        // The flag changes at the click, without waiting for OK, and Cancel does not undo it.
        // Without a current object the box simply shows off.
        check("smooth", "Smoothing", "doSmooth", [this] {
            unsigned char* f = smoothing();
            if (f) *f = *f ? 0 : 1;
            showCheck("smooth", f && *f);
        });
        bind("set", [this] { set(); });
        buttons([this] {
            if (CObject3D* o = current()) o->SceneValues[7] = (int)value->Get();
        }, nullptr);
        set();
    }
    // Looked up again at each use, because the current object can change or vanish while the
    // controller lives on. Null when the index is out of range or the slot is empty.
    static CObject3D* current() {
        const int n = Scene.CurrentWorldObject;
        return n >= 0 && n < Scene.NbWorldObjects && n < SCENE_OBJECTS ? Scene.WorldObjects[n] : nullptr;
    }
    // The flags are indexed like the world objects, so current() being non-null also proves the
    // index valid.
    static unsigned char* smoothing() {
        return current() && Scene.WorldSmoothing ? &Scene.WorldSmoothing[Scene.CurrentWorldObject] : nullptr;
    }
    // Must cope with an empty scene, since the constructor calls it at registration: the factor
    // then shows 0 and the box is off.
    void set() {
        const CObject3D* o = current();
        value->Set(o ? (float)o->SceneValues[7] : 0.0f);
        change();
        const unsigned char* f = smoothing();
        showCheck("smooth", f && *f != 0);
    }
    void change() { SetText("value", "Factor: " + Format((int)value->Get())); }
    // Values in the window's order, the slider then the box; then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return ParamDialog::Answer(a);
        DialogAnswer swapped = a;
        // A missing value becomes "-", which keeps its control, and extra ones are dropped.
        swapped.values.resize(2, "-");
        // ParamDialog fills check boxes before sliders, the reverse of this window. "128 on" is
        // passed on as "on", "128"; a lone "128" becomes "-", "128" and moves only the slider.
        std::swap(swapped.values[0], swapped.values[1]);
        ParamDialog::Answer(swapped);
    }
};

// The slider's value is the command's strength: it rounds the faces out by (1000 - value) x 0.0005
// of their edges' lengths, so that the whole range rounds (1000 a flat split, -1000 the most).
class AppTessRound : public ParamDialog {
public:
    FloatSlider* value = nullptr;
    AppTessRound() : ParamDialog("tessround", "Round Tessellation") {
        value = slider("slider", "value", -1000, 1000, true, 0, [this] { change(); });
        SetText("value", "Value: 0.000");
        // This button is placed by hand at the current row, so y must be advanced for the OK and
        // Cancel row to land below it.
        Button("Heights...", "doLoad", LoadRawAndWait, 8, y, 100, 24);
        y += 28;
        buttons(
            [this] {
                // pv_var tells OK (1) from Cancel (0), and Cancel leaves pv_var_scale as it was.
                // Both are set before the flag is cleared, so whoever sees the dialog closed finds
                // the result ready.
                pv_var = 1;
                pv_var_scale = (int)value->Get();
                TessRoundDialog = 0;
            },
            [] {
                pv_var = 0;
                TessRoundDialog = 0;
            });
    }
    // The label has a scale of its own, not the rounding factor: a slider at 200 reads 10.000,
    // while the factor is (1000 - 200) x 0.0005 = 0.4. The cast shows the whole number that OK
    // stores.
    void change() { SetText("value", Format("Value: %3.3f", (float)(int)value->Get() * 0.05f)); }
};

class AppCut : public ParamDialog {
public:
    AppCut() : ParamDialog("cut", "3 x 3 Cut") {
        field("bordx", "Border X", "0.0");
        field("bordz", "Border Z", "0.0");
        field("dimx", "Size X", "0.0");
        field("dimz", "Size Z", "0.0");
        bind("set", [this] { set(); });
        buttons([this] { ok(); }, nullptr);
    }
    static CObject3D* world() { return CurrentWorld(); }
    // Without a current object the fields and the bounds keep their former contents.
    void set() {
        CObject3D* o = world();
        if (!o) return;
        // The bounds start inverted so that the first vertex replaces them.
        mini_cut.Init(100000, 100000, 100000);
        maxi_cut.Init(-100000, -100000, -100000);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            // fmin and fmax ignore a NaN operand, so one bad coordinate does not spoil the bounds.
            mini_cut.Init(std::fmin(mini_cut.x, p.x), std::fmin(mini_cut.y, p.y), std::fmin(mini_cut.z, p.z));
            maxi_cut.Init(std::fmax(maxi_cut.x, p.x), std::fmax(maxi_cut.y, p.y), std::fmax(maxi_cut.z, p.z));
        }
        SetText("dimx", Format("%3.4f", maxi_cut.x - mini_cut.x));
        SetText("dimz", Format("%3.4f", maxi_cut.z - mini_cut.z));
        SetText("bordx", "0.0");
        SetText("bordz", "0.0");
    }
    void ok() {
        CObject3D* o = world();
        if (!o) return;
        float v[4] = {0, 0, 0, 0};
        const char* names[4] = {"bordx", "bordz", "dimx", "dimz"};
        for (int k = 0; k < 4; k++) v[k] = getFloatFromTextField(Edit(names[k]));
        // The hook may be unset. It has to run before the cut, while the mesh is still as it was.
        if (backup_undo) backup_undo(57150, 0);
        // The last argument is a height one full object height below the lowest vertex: y from 0
        // to 10 gives 2 x 0 - 10 = -10. The bounds are those of the last "set", so that action
        // must have run for this same object.
        Cutting3x3VerticalPlanes(o, v[0], v[1], v[2], v[3], 2 * mini_cut.y - maxi_cut.y);
        o->Modified = 1;
    }
};

}  // namespace

// The constructors run here and read the scene and the fractal and fall-off globals, so those must
// hold their starting values first. Calling it again replaces the controllers and puts the warp
// axis back to Y and the copies' axis to X.
void RegisterDeformingDialogs() {
    RegisterController(std::make_unique<AppGen>());
    RegisterController(std::make_unique<AppWarp>());
    RegisterController(std::make_unique<AppShaped>());
    RegisterController(std::make_unique<AppFractal>());
    RegisterController(std::make_unique<AppFactor>());
    RegisterController(std::make_unique<AppFallOff>());
    RegisterController(std::make_unique<AppTessRound>());
    RegisterController(std::make_unique<AppCut>());
}
