// The generator dialogs: the clouds field and its object, the generation parameters of new
// primitives, formula surfaces and the end of the sculpt tool.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/messages.h"
#include "collision/bspvolumic.h"
#include "core/random.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/init.h"
#include "editor/tool_sculpt.h"
#include "mesh/object3d.h"
#include "modelling/clouds.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "platform/shell/events.h"
#include "procedural/surfaces.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Four dialog controllers are built and handed over once, in RegisterGeneratorDialogs; their
// button handlers then do the work. In the clouds dialog, field text goes into the GC_ globals,
// CloudsField turns those into raw values, display bands them into a picture, and OK builds
// obj_generated from the same raw values. The generation dialog edits PGEdit and copies it to
// PGActif on OK, while the sculpt dialog passes its choice to InitSculpt. The surface dialog
// computes a mesh through SURF and appends it to the world objects. The first three report their
// end through RETURNOFTHEREVENANT.
int GC_W = 64, GC_H = 64, GC_Min = 70, GC_Max = 130, GC_Seed = 666, GC_repeat = 0, GC_frame = 1;
unsigned char* GC_Raw = nullptr;
unsigned char* GC_Img = nullptr;
CSurfaces* SURF = nullptr;

namespace {

// The field's generation settings: its size and seed as generated (GC_W, GC_H), the band and
// flags as they stand.
CloudsSettings cloudsSettings() {
    CloudsSettings s;
    s.width = GC_W, s.height = GC_H, s.min = GC_Min, s.max = GC_Max;
    s.seed = GC_Seed, s.repeat = GC_repeat, s.frame = GC_frame;
    return s;
}

class AppClouds : public ParamDialog {
public:
    DialogPicture image;
    // These sides describe the buffers behind GC_Raw and GC_Img, so display and doOk take their
    // sizes from here.
    int genW = 0, genH = 0;  // the size the field was generated with
    static constexpr int PREVIEW = 160;

    AppClouds() : ParamDialog("clouds", "Clouds", 340) {
        field("vW", "Width", "64");
        field("vH", "Height", "64");
        field("vMin", "Band from", "70");
        field("vMax", "Band to", "130");
        field("seed", "Seed", "666");
        // The assignment inside the call flips the global first, so the box shows the new value.
        // Nothing is redrawn here: the flag takes effect the next time cloudsSettings is read.
        check("repeat", "Repeat (tiles)", "check1", [this] { showCheck("repeat", GC_repeat = !GC_repeat); });
        check("frame", "Frame (band)", "check2", [this] { showCheck("frame", GC_frame = !GC_frame); });
        showCheck("frame", 1);
        // Remembers where the preview starts, before its height is reserved; DrawOver adds this
        // offset to the dialog's top.
        top = y;
        y += PREVIEW + 8;
        Button("Generate", "doGen", [this] { doGen(); }, 8, y, 90, 24);
        Button("Apply", "doApply", [this] { doApply(); }, 104, y, 70, 24);
        // The text has to be set along with the global, because doGen reads the seed back from the
        // field and would otherwise restore the old one.
        Button("Random seed", "seedy", [this] {
            GC_Seed = staticrandom();
            SetText("seed", Format(GC_Seed));
        }, 180, y, 110, 24);
        y += 28;
        buttons([this] { doOk(); }, [] { release(); RETURNOFTHEREVENANT = 2; });
        image.Fill(16, 16, 128);
    }
    int top = 0;
    // Nulling both pointers matters as much as freeing: doApply, display and doOk take a null
    // pointer to mean that there is no field. Repeated calls are harmless, since free accepts
    // null. GC_Raw is freed here too, so CloudsField must return malloc memory.
    static void release() {
        std::free(GC_Raw);
        std::free(GC_Img);
        GC_Raw = GC_Img = nullptr;
    }
    void readFields() {
        // The two arrays run in parallel: entry k of names fills entry k of globals, so they must
        // be reordered together.
        const char* names[5] = {"vW", "vH", "vMin", "vMax", "seed"};
        int* globals[5] = {&GC_W, &GC_H, &GC_Min, &GC_Max, &GC_Seed};
        for (int k = 0; k < 5; k++) *globals[k] = getIntFromTextField(Edit(names[k]));
    }
    void doGen() {
        // The old field goes first, so a refused generation leaves GC_Raw null and a following OK
        // makes no object. In the test below, CloudsField is called last, after the sides and the
        // seed have passed.
        release();
        readFields();
        // Sides below 2 make no cell and a negative seed skips no value: refused, as a field
        // larger than the generator takes.
        if (GC_W < 2 || GC_H < 2 || GC_Seed < 0 || !(GC_Raw = CloudsField(cloudsSettings()))) {
            POK_INFO("You cannot apply those parameters.");
            return;
        }
        genW = GC_W, genH = GC_H;
        GC_Img = (unsigned char*)std::malloc((size_t)genW * (size_t)genH);
        display();
    }
    // The band bounds read again; the field keeps its size.
    void doApply() {
        if (!GC_Raw) return;
        // Only the band is read again; an edited width, height or seed waits for Generate.
        GC_Min = getIntFromTextField(Edit("vMin"));
        GC_Max = getIntFromTextField(Edit("vMax"));
        display();
    }
    void display() {
        // Also covers a failed allocation of GC_Img: there is then no picture, but GC_Raw remains
        // and OK can still build the object.
        if (!GC_Img) return;
        const CloudsSettings s = cloudsSettings();
        const size_t n = (size_t)genW * (size_t)genH;
        std::vector<unsigned char> rgba(n * 4);
        for (size_t i = 0; i < n; i++) {
            // Banding starts from GC_Raw each time and writes elsewhere, so the band can be
            // changed repeatedly without wearing down the values.
            GC_Img[i] = (unsigned char)CloudsBand(s, GC_Raw[i]);
            // Value i becomes four bytes from i * 4: value 5 fills bytes 20 to 22 with the same
            // grey and byte 23 with full opacity.
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = GC_Img[i];
            rgba[i * 4 + 3] = 255;
        }
        image.Set(std::move(rgba), genW, genH);
    }
    void doOk() {
        // The object of an earlier OK is released even when there is no field now, so
        // obj_generated never keeps a stale result.
        if (obj_generated) ReleaseObject(obj_generated);
        obj_generated = nullptr;
        if (GC_Raw) {
            CloudsSettings s = cloudsSettings();
            s.width = genW, s.height = genH;
            obj_generated = CloudsMesh(s, GC_Raw);
            // A band no value of the field reaches makes no object: said, so that OK is not
            // taken for a success.
            if (!obj_generated) POK_INFO("No value of the field falls in the band: no object is made.");
            char line[160];
            // Seven 32-bit numbers of at most 11 characters and 24 characters of fixed text make
            // 101, which fits the buffer.
            std::snprintf(line, sizeof line, "CLOUDS DIM %d %d %d %d PARAMS %d %d %d", GC_W, GC_H, GC_Min, GC_Max,
                          GC_Seed, GC_repeat, GC_frame);
            ADDSCRIPT(line);
        }
        release();
        RETURNOFTHEREVENANT = 1;
    }
    // Values fill the fields and boxes, then Generate and OK ("ok" alone: OK without a field).
    void Answer(const DialogAnswer& a) override {
        if (a.kind == DialogAnswer::Values) {
            DialogAnswer fill = a;
            // Five fields and two boxes make seven entries: an answer with three values gets four
            // "-" entries, and a longer one is cut.
            fill.values.resize(fields.size() + checks.size(), "-");
            // The base class ends by running okAction, so it is pointed at Generate for that call
            // and then put back; the Act below runs OK on the new field.
            okAction = "doGen";
            ParamDialog::Answer(fill);
            okAction = "doOk";
        }
        Act(a.kind == DialogAnswer::Cancel ? cancelAction : okAction);
    }
    void DrawOver(int x, int yTop) override { image.Draw(x + 8, yTop + top, dialog.w - 16, PREVIEW); }
    const DialogPicture* Picture() const override { return &image; }
};

// PGEdit is the working copy. Boxes change it at once, typed numbers reach it on OK, and only OK
// copies it to PGActif.
class AppGenerated : public ParamDialog {
public:
    // The order is shared by the labels, the pointers read on OK and the values in show; all four
    // lists must change together.
    static constexpr const char* NUMBERS[6] = {"num", "dx", "dy", "dz", "p", "dq"};
    AppGenerated() : ParamDialog("generated", "Generation Parameters") {
        const char* labels[6] = {"Count", "Size X", "Size Y", "Size Z", "Fourth size", "Turn (45 degrees)"};
        for (int k = 0; k < 6; k++) field(NUMBERS[k], labels[k], "");
        check("st1", "Plain", "style1", [this] { style(0); });
        check("st2", "Bevelled", "style2", [this] { style(1); });
        check("ap1", "At the current object", "application1", [this] { application(0); });
        check("ap2", "On its top", "application2", [this] { application(1); });
        check("ap3", "Under it", "application3", [this] { application(2); });
        check("ask", "Ask before each", "asking", [this] { showCheck("ask", PGEdit.ask = !PGEdit.ask); });
        Button("Default", "doDefault", [this] {
            InitPG(&PGEdit);
            show();
        }, 8, y, 90, 24);
        y += 28;
        bind("set", [this] { show(); });
        buttons(
            [this] {
                int* numbers[6] = {&PGEdit.num, &PGEdit.dx, &PGEdit.dy, &PGEdit.dz, &PGEdit.p, &PGEdit.dq};
                for (int k = 0; k < 6; k++) *numbers[k] = getIntFromTextField(Edit(NUMBERS[k]));
                PGActif = PGEdit;
                RETURNOFTHEREVENANT = 1;
            },
            [] { RETURNOFTHEREVENANT = 1; });
        // Defaults are shown from a local copy, so constructing the dialog leaves PGEdit
        // untouched.
        ParamGen d;
        InitPG(&d);
        show(d);
    }
    // Makes two independent boxes act as one choice: style(1) clears "st1" and sets "st2".
    void style(int s) {
        PGEdit.style = s;
        showCheck("st1", s == 0);
        showCheck("st2", s == 1);
    }
    void application(int a) {
        PGEdit.application = a;
        showCheck("ap1", a == 0);
        showCheck("ap2", a == 1);
        showCheck("ap3", a == 2);
    }
    // The parameters being edited, shown.
    void show(const ParamGen& g) {
        const int v[6] = {g.num, g.dx, g.dy, g.dz, g.p, g.dq};
        for (int k = 0; k < 6; k++) SetText(NUMBERS[k], Format(v[k]));
        showCheck("st1", g.style == 0);
        showCheck("st2", g.style == 1);
        for (int k = 0; k < 3; k++) showCheck(k == 0 ? "ap1" : k == 1 ? "ap2" : "ap3", g.application == k);
        showCheck("ask", g.ask);
    }
    void show() { show(PGEdit); }
};

// Both buttons call InitSculpt and return 1, so Cancel is a second choice here, not a way out.
class AppSculpt : public ParamDialog {
public:
    AppSculpt() : ParamDialog("sculpt", "Sculpt") {
        Label(nullptr, "OK: a new object. Cancel: the current object.", 8, y, dialog.w - 16, 20);
        y += 26;
        buttons(
            [] {
                InitSculpt(-1);
                RETURNOFTHEREVENANT = 1;
            },
            [] {
                InitSculpt(Scene.CurrentWorldObject);
                RETURNOFTHEREVENANT = 1;
            });
    }
};

const char* const EQUATION_FUNCTION = "float func(float x,float y,float z)\n{\n\treturn 1.0;\n}\n";

class AppEquation : public ParamDialog {
public:
    FloatSlider *step = nullptr, *level = nullptr;
    AppEquation() : ParamDialog("equation", "Surfaces", 420) {
        field("eq", "f(x,y,z) = 0", "x*x + y*y + z*z");
        Label(nullptr, "Functions", 8, y, dialog.w - 16, 20);
        y += 22;
        bwTextCtrl* f = Field("func", EQUATION_FUNCTION, 8, y, dialog.w - 16, 110);
        f->multiLine = 1;
        // Field is called directly for its own size, so the control is added to the list by hand,
        // after "eq".
        fields.push_back("func");
        y += 118;
        step = slider("slider1", "val1", 0.5f, 7.5f, false, 1.0f, [this] { change(); });
        SetText("val1", "0.250");
        level = slider("slider2", "val2", 0, 1, false, 0.5f, [this] { change(); });
        SetText("val2", "0.500");
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void change() {
        SetText("val1", Format("%3.3f", step->Get()));
        SetText("val2", Format("%3.3f", level->Get()));
    }
    void ok() {
        SURF = new CSurfaces;
        SURF->cell = step->Get();
        SURF->SetEquipotentielle(level->Get(), 0.0001f);
        // A formula longer than its buffer is refused, never cut into another one.
        const std::string eq = Text("eq");
        // Strictly less leaves room for the terminating zero. When the text does not fit, the test
        // below stops before Init, which would otherwise get the buffer's previous contents.
        const bool fits = eq.size() < sizeof string_function;
        if (fits) std::memcpy(string_function, eq.c_str(), eq.size() + 1);
        if (!fits || !SURF->Init(string_function, Text("func").c_str())) {
            POK_INFO("Surfaces equation must be on the form f(x,y,z) where f(x,y,z)=0.");
        } else if (!WorldObjectsFull()) {
            InitProgressBar("Processing...");
            SetValueProgressBar(0);
            // Called during Calculate to move the bar and let events be read. It is cleared before
            // the bar closes, so later calculations do not drive it.
            surface_fonction_progress_calculate = [](float v) {
                SetValueProgressBar(v);
                ReadEvents(1);
            };
            SURF->VertexBuffer = 0;
            SURF->Calculate();
            surface_fonction_progress_calculate = nullptr;
            EndProgressBar();
            // An empty surface gives null and appends nothing. The regrouped object must not
            // depend on SURF, which is destroyed below while the world keeps the object.
            CObject3D* o = SURF->Object.nVertices > 0 && SURF->Object.nFaces > 0 ? SURF->Object.Regroupe2() : nullptr;
            if (o) {
                o->InverseOrientation();
                o->SetRefTexture();
                o->Coo.Init(0, 0, 0);
                o->Status = 0;
                o->Modified = 1;
                AppendWorldObject(o);
            }
        }
        // Reached on every path, including a refused formula and a full world.
        SURF->Free();
        delete SURF;
        SURF = nullptr;
    }
};

}  // namespace

// The constructors run here, once per dialog, and ownership passes to the registry.
void RegisterGeneratorDialogs() {
    RegisterController(std::make_unique<AppClouds>());
    RegisterController(std::make_unique<AppGenerated>());
    RegisterController(std::make_unique<AppSculpt>());
    RegisterController(std::make_unique<AppEquation>());
}
