// The scene parameter dialogs: the landscape's textures, the spray set-up, the metaballs made a
// mesh, the walk cycles, quick attribute lines, the scene's colours, the fur, the scene's
// displacement and the reversal of bone keys.
#include "platform/dialogs/dialogs.h"

#include "animation/bones/gaits.h"
#include "animation/poses.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/bones.h"
#include "editor/dialogbridges.h"
#include "editor/guitextures.h"
#include "editor/panels.h"
#include "editor/viewframe.h"
#include "gui/edit.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/bumprelief.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/spray.h"
#include "procedural/grass.h"
#include "procedural/metaballs.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Nine parameter dialogs, each a ParamDialog that lays out its fields, checks and buttons in its
// constructor and hands buttons() the work done on OK. Check boxes flip a global and show its new
// value in the same step. Number fields are read back when OK runs, and the results go to globals,
// to Scene or Render, or to the call that does the work. RegisterSceneDialogs builds one instance
// of each, so the choices kept in globals outlive a single use of a dialog. The colour and
// displacement dialogs also write their change out as a script line through ADDSCRIPT.
int GENTEX = 0;
// The two checks of the displacement dialog: nolightsd leaves the lights where they are,
// nolightsdaa moves nothing but the lights and wins when both are set.
int nolightsd = 0, nolightsdaa = 0;
// Which colour the colour dialog edits, 1 to 4; at 0, before setParam has accepted a number, its
// OK changes nothing.
int var_color = 0;

namespace {

// A field's integer into *global when it holds one, else nothing changes.
class AppLand : public ParamDialog {
public:
    // GENTEX decides on OK whether the three texture fields count at all. LandDialog drops to 0 on
    // both ways out, OK and Cancel.
    AppLand() : ParamDialog("land", "Landscape") {
        field("ground", "Ground texture", "0");
        field("grass", "Grass texture", "0");
        field("rocks", "Rocks texture", "0");
        check("tex", "Generate the textures", "checkTex", [this] { showCheck("tex", GENTEX = !GENTEX); });
        Button("Heights...", "doLoad", LoadRawAndWait, 8, y, 100, 24);
        y += 28;
        buttons(
            [this] {
                if (GENTEX) {
                    // With generation on, the typed numbers are ignored and all three globals
                    // become -1, the mark for no chosen texture.
                    NT_GROUND = NT_GRASS = NT_ROCKS = -1;
                } else {
                    NT_GROUND = getIntFromTextField(Edit("ground"));
                    NT_GRASS = getIntFromTextField(Edit("grass"));
                    NT_ROCKS = getIntFromTextField(Edit("rocks"));
                }
                LandDialog = 0;
            },
            [] {
                // Cancel drops the raw buffer; OK leaves it in place for later use. The pointer is
                // cleared so that a second Cancel frees null, which does nothing, instead of the
                // same block twice.
                std::free(InfosRaw_raw);
                InfosRaw_raw = nullptr;
                LandDialog = 0;
            });
    }
};


class AppSpray : public ParamDialog {
public:
    // The three checks are independent flags, and nothing happens until OK passes their current
    // values to SPRAY_INIT together.
    AppSpray() : ParamDialog("spray", "Spray") {
        check("calc", "Calculate", "doCalc", [this] { showCheck("calc", SPRAY_VALUE_calc = !SPRAY_VALUE_calc); });
        check("create", "Create", "doCreate", [this] { showCheck("create", SPRAY_VALUE_create = !SPRAY_VALUE_create); });
        check("adding", "Adding", "doAdding", [this] { showCheck("adding", SPRAY_VALUE_adding = !SPRAY_VALUE_adding); });
        buttons([] { SPRAY_INIT(SPRAY_VALUE_calc, SPRAY_VALUE_create, SPRAY_VALUE_adding); }, nullptr);
    }
};

class AppMeta : public ParamDialog {
public:
    AppMeta() : ParamDialog("meta", "Metaballs") {
        Label(nullptr, "The metaballs become a world object.", 8, y, dialog.w - 16, 20);
        y += 26;
        buttons([] { ok(); }, nullptr);
    }
    // Works on world objects, so it does nothing while the added objects are the kind in use. The
    // markers are deleted before the test for a full table, so the places they held can count as
    // room for the new mesh.
    static void ok() {
        if (TOGGLE_ADDED) return;
        ZOR& z = Scene;
        // The markers (kind 666 and above) go first; the same index is looked at again after one.
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS;) {
            CObject3D* o = z.WorldObjects[i];
            if (o && o->Status >= 666) {
                // DeleteWorld takes no argument: the object to delete is named through
                // CurrentWorldObject, and the multiple selection is switched off so that it is not
                // what gets deleted. With markers at 1 and 2, index 1 is deleted, the second
                // marker is then found at 1, and i moves on when an ordinary object stands there.
                z.CurrentWorldObject = i;
                TOGGLE_SELECTION = 0;
                DeleteWorld();
            } else {
                i++;
            }
        }
        // An empty metaball mesh or a full world table ends here, with the markers already gone.
        if (METABALLS.Object.nVertices < 1 || METABALLS.Object.nFaces < 1 || WorldObjectsFull()) return;
        // The world object is the one Regroupe2 returns, not METABALLS.Object itself. It is set at
        // the origin with Status 0, below the 666 that marks a marker, so a later run of this
        // dialog does not delete it.
        CObject3D* o = METABALLS.Object.Regroupe2();
        if (!o) return;
        o->CalculateNormals(-1);
        o->SetRefTexture();
        o->Coo.Init(0, 0, 0);
        o->Status = 0;
        o->Modified = 1;
        AppendWorldObject(o);
    }
};

class AppWalk : public ParamDialog {
public:
    AppWalk() : ParamDialog("walk", "Walk") {
        field("sh_L", "Left elbow", "0");
        field("sh_R", "Right elbow", "0");
        field("hip_L", "Left knee", "0");
        field("hip_R", "Right knee", "0");
        field("NB", "Poses", "3");
        field("step", "Step", "1.0");
        field("angle", "Angle", "2.5");
        field("sexy", "Sway", "0.0");
        // Fills the four joint fields from the globals, so that joints chosen elsewhere need not
        // be typed; ok() reads them back from the fields.
        bind("set", [this] {
            SetText("sh_L", Format(Tree_elbow_L));
            SetText("sh_R", Format(Tree_elbow_R));
            SetText("hip_L", Format(Tree_knee_L));
            SetText("hip_R", Format(Tree_knee_R));
        });
        buttons([this] { ok(); }, nullptr);
    }
    // The joint numbers are stored first, so they are kept even when the current object has no
    // tree and no poses are made.
    void ok() {
        Tree_elbow_L = getIntFromTextField(Edit("sh_L"));
        Tree_elbow_R = getIntFromTextField(Edit("sh_R"));
        Tree_knee_L = getIntFromTextField(Edit("hip_L"));
        Tree_knee_R = getIntFromTextField(Edit("hip_R"));
        StoreTreeNamesAndNums();
        int count = getIntFromTextField(Edit("NB"));
        // Fewer than two poses make no cycle: 0, 1 or a negative number becomes 2.
        if (count < 2) count = 2;
        const float step = getFloatFromTextField(Edit("step")), angle = getFloatFromTextField(Edit("angle"));
        const float sexy = getFloatFromTextField(Edit("sexy"));
        const int n = Scene.CurrentWorldObject;
        // The index is held against both the object count and the table's size before WorldTrees
        // is read; any miss gives null and ends the method without a message.
        CTree* tree = n >= 0 && n < Scene.NbWorldObjects && n < SCENE_OBJECTS ? Scene.WorldTrees[n] : nullptr;
        if (!tree) return;
        if (DoFrameWalkRunJump(tree, quadriped, KEYFRAMER_KEYNUM, count, step, angle, sexy, Tree_elbow_L, Tree_elbow_R,
                               Tree_knee_L, Tree_knee_R) < 0)
            POK_INFO("Knees and elbows must be defined correctly.");
    }
};

class AppQuickSet : public ParamDialog {
public:
    AppQuickSet() : ParamDialog("quickset", "Quick Attribute") {
        field("nfo", "Line", "");
        buttons([this] { ok(); }, nullptr);
    }
    // Values: the whole answer is the line.
    void Answer(const DialogAnswer& a) override {
        // The raw text goes into the field unsplit, so a line with separators in it stays whole.
        // Cancel fires the cancel action, and any other kind of answer acts as OK.
        if (a.kind == DialogAnswer::Values) SetText("nfo", a.text);
        Act(a.kind == DialogAnswer::Cancel ? cancelAction : okAction);
    }
    // The line added once to an object's attribute text.
    static void add(CObject3D* o, const std::string& line) {
        // An object with no text yet gets the line and a line end. With "DOOR" present, adding
        // "OPEN" gives "DOOR\r\nOPEN\r\n"; adding it again changes nothing, because strstr finds
        // it. The match is made anywhere in the text, not on whole lines.
        if (!o) return;
        if (!o->KeyNames)
            SetAttributeText(o, line + "\r\n");
        else if (!std::strstr(o->KeyNames, line.c_str()))
            SetAttributeText(o, std::string(o->KeyNames) + "\r\n" + line + "\r\n");
    }
    // The line goes to added objects, never to world objects: to all the marked ones under a
    // multiple selection, else to the one that CurrentWorldObject indexes in the added table.
    void ok() {
        ZOR& z = Scene;
        const std::string line = Text("nfo");
        const int count = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
        if (TOGGLE_SELECTION) {
            for (int i = 0; i < count; i++)
                if (WorldObjectSelected[i]) add(z.AddedObjects[i], line);
        } else if (z.CurrentWorldObject >= 0 && z.CurrentWorldObject < count) {
            add(z.AddedObjects[z.CurrentWorldObject], line);
        }
        for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    }
};

class AppColor : public ParamDialog {
public:
    FloatSlider* s[3] = {};
    AppColor() : ParamDialog("color", "Color") {
        const char* names[3] = {"slider1", "slider2", "slider3"};
        const char* labels[3] = {"red", "green", "blue"};
        // The sliders run from 0 to 1. All three must exist before show() runs, since it reads
        // every one of them whichever moved.
        for (int k = 0; k < 3; k++) s[k] = slider(names[k], labels[k], 0, 1, false, 0, [this] { show(); });
        const char* captions[4] = {"x2", "x3", "/2", "/3"};
        const char* actions[4] = {"mul2", "mul3", "div2", "div3"};
        const float factors[4] = {2, 3, 0.5f, 0.33333334f};
        for (int k = 0; k < 4; k++) {
            // The factor is copied into the lambda; the factors array is local to the constructor
            // and gone by the time a button is pressed.
            const float f = factors[k];
            Button(captions[k], actions[k], [this, f] { multiply(f); }, 8 + 60 * k, y, 54, 24);
        }
        y += 28;
        // The caller picks the colour by number through this action, with the number carried in
        // argument.
        bind("setParam:", [this] { setParam(argument); });
        buttons([this] { ok(); }, nullptr);
        show();
    }
    // The edited colour's three channels; null for another parameter.
    static float* colour(int which, float* rgb) {
        ZOR& z = Scene;
        switch (which) {
        case 1: rgb[0] = z.Ambient.r, rgb[1] = z.Ambient.g, rgb[2] = z.Ambient.b; return rgb;
        case 2: rgb[0] = z.AmbientSecond.r, rgb[1] = z.AmbientSecond.g, rgb[2] = z.AmbientSecond.b; return rgb;
        case 3: rgb[0] = LIGHTCOLOR.r, rgb[1] = LIGHTCOLOR.g, rgb[2] = LIGHTCOLOR.b; return rgb;
        case 4: for (int k = 0; k < 3; k++) rgb[k] = z.DaylightColor[k]; return rgb;
        default: return nullptr;
        }
    }
    // An unknown number leaves the sliders, the title and var_color as they were. Since colour()
    // accepts 1 to 4 and nothing else, which - 1 stays inside titles here, and var_color - 1
    // inside keywords in ok().
    void setParam(int which) {
        float rgb[3];
        if (!colour(which, rgb)) return;
        var_color = which;
        for (int k = 0; k < 3; k++) s[k]->Set(rgb[k]);
        const char* titles[4] = {"Ambient Color", "Interior Ambient Color", "Light Color", "Day Light Color"};
        dialog.SetText(titles[which - 1]);
        show();
    }
    void multiply(float f) {
        // Each channel is capped at 1 by itself, so a bright colour can change hue and the step
        // may not undo: 0.4 times 3 is held at 1.0, and a third of that is 0.333.
        for (FloatSlider* c : s) c->Set(std::fmin(c->Get() * f, 1.0f));
        show();
    }
    void show() {
        const char* labels[3] = {"red", "green", "blue"};
        for (int k = 0; k < 3; k++) SetText(labels[k], Format("%3.3f", s[k]->Get()));
    }
    // Writes the sliders into the colour that setParam chose, then records the same three values
    // under that colour's keyword. The order of keywords must match the case numbers.
    void ok() {
        const float r = s[0]->Get(), g = s[1]->Get(), b = s[2]->Get();
        ZOR& z = Scene;
        const char* keywords[4] = {"AMBIENT", "AMBIENTINTERIOR", "LIGHTCOLOR", "DAYLIGHT"};
        switch (var_color) {
        case 1: z.Ambient.r = r, z.Ambient.g = g, z.Ambient.b = b; break;
        case 2: z.AmbientSecond.r = r, z.AmbientSecond.g = g, z.AmbientSecond.b = b; break;
        case 3: LIGHTCOLOR.r = r, LIGHTCOLOR.g = g, LIGHTCOLOR.b = b; break;
        case 4: z.DaylightColor[0] = r, z.DaylightColor[1] = g, z.DaylightColor[2] = b; break;
        default: return;
        }
        ADDSCRIPT(keywords[var_color - 1], r, g, b);
    }
};

// The four-axes check of the fur dialog, handed to FurDialogOk as its last argument.
int axes4 = 0;

class AppFur : public ParamDialog {
public:
    AppFur() : ParamDialog("fur", "Fur") {
        field("pc", "First setting", "100");
        field("pc2", "Second setting", "100");
        field("dens", "Density", "100");
        field("texture", "Texture", "0");
        field("sizex", "Width factor", "100");
        field("sizey", "Length factor", "100");
        field("dirx", "Direction X", "0.0");
        field("diry", "Direction Y", "1.0");
        field("dirz", "Direction Z", "0.0");
        check("fouraxes", "Four axes", "checkAxes", [this] { showCheck("fouraxes", axes4 = !axes4); });
        bind("set", [this] { set(); });
        buttons([this] { ok(); }, nullptr);
    }
    // Takes the direction of view, from the camera to its target, as the direction of growth, and
    // the current texture number. The fields hold four decimals, and ok() reads the direction back
    // from them.
    void set() {
        furdir = vsub(Target, Camera);
        furdir.Normalise();
        SetText("dirx", Format("%1.4f", furdir.x));
        SetText("diry", Format("%1.4f", furdir.y));
        SetText("dirz", Format("%1.4f", furdir.z));
        SetText("texture", Format(TEXTURE_NT));
    }
    // The settings are stored in their globals before the direction is tested, so a refused
    // direction still leaves them updated.
    void ok() {
        readInt("pc", &furdens);
        readInt("pc2", &furdens2);
        readInt("dens", &furdensity);
        readInt("sizex", &furhazard);
        readInt("sizey", &furseed);
        const int texture = getIntFromTextField(Edit("texture"));
        readFloat("dirx", &furdir.x);
        readFloat("diry", &furdir.y);
        readFloat("dirz", &furdir.z);
        // A direction of length 0 grows nothing anywhere: refused.
        if (furdir.x == 0 && furdir.y == 0 && furdir.z == 0) return POK_INFO("You cannot apply those parameters.");
        FurDialogOk(furdir, texture, furdens, furdens2, furdensity, furhazard, furseed, axes4);
    }
};

class AppDisplace : public ParamDialog {
public:
    AppDisplace() : ParamDialog("displace", "Scene Displacement") {
        field("sx", "X", "0.0");
        field("sy", "Y", "0.0");
        field("sz", "Z", "0.0");
        check("except", "Except the lights", "chExcept", [this] { showCheck("except", nolightsd = !nolightsd); });
        check("only", "Only the lights", "chOnly", [this] { showCheck("only", nolightsdaa = !nolightsdaa); });
        // The flags are globals, so the boxes are set from them here instead of being taken as
        // empty.
        showCheck("except", nolightsd);
        showCheck("only", nolightsdaa);
        buttons([this] { ok(); }, nullptr);
    }
    // The offset d is added to every position moved; it is relative, so applying the dialog twice
    // moves the scene twice.
    void ok() {
        CVector d = vmake(0, 0, 0);
        readFloat("sx", &d.x);
        readFloat("sy", &d.y);
        readFloat("sz", &d.z);
        char t[128];
        // The script line holds the offset and both flags, lights-only first. Moving by 1, 0, -2.5
        // with the lights left alone writes "1.000 0.000 -2.500 TAG 0 1".
        std::snprintf(t, sizeof t, "%.3f %.3f %.3f TAG %d %d", d.x, d.y, d.z, nolightsdaa, nolightsd);
        ADDSCRIPT("SCENEDISPLACE", t);
        ZOR& z = Scene;
        // No check moves objects and lights, "except" moves objects alone, "only" moves lights
        // alone, and both together act as "only".
        if (nolightsdaa != 1) {
            for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
                if (CObject3D* o = z.WorldObjects[i]) o->Coo = vadd(o->Coo, d);
            for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
                if (CObject3D* o = z.AddedObjects[i]) o->Coo = vadd(o->Coo, d);
                // An added object can have up to four further transforms with positions of their
                // own, which must move with it. They are looked at even when the object's own slot
                // is null.
                for (int k = 0; z.AddedTransforms && k < 4; k++)
                    if (AddedTransform* r = z.AddedTransforms[i][k]) r->Position = vadd(r->Position, d);
            }
        }
        if (nolightsdaa == 1 || nolightsd == 0)
            for (int i = 0; i < Render.NumberOfLights && i < NUMBER_OF_LIGHTS; i++) {
                const CLightAPI& l = Render.Lights[i];
                // A light is moved by setting it again at its new place with its own colour,
                // attenuation and range.
                Render.SetLightPoint(i, vadd(l.Position, d), l.Color[0], l.Color[1], l.Color[2], l.Attenuation, l.Range);
            }
    }
};

class AppAnim : public ParamDialog {
public:
    AppAnim() : ParamDialog("anim", "Invert Keys") {
        field("start", "From key", "0");
        field("end", "To key", "255");
        // Names the OK action for this dialog; it is set before buttons() is called, which builds
        // the OK button.
        okAction = "doInvert";
        buttons([this] {
            // The two key numbers go on as typed, with no check here of their range or order.
            InvertAnimBones(Scene.CurrentWorldObject, getIntFromTextField(Edit("start")), getIntFromTextField(Edit("end")));
        }, nullptr, "Invert");
    }
};

}  // namespace

// Each constructor runs here, so any global it shows is read at registration. The unique_ptr
// passes ownership of the dialog to the register.
void RegisterSceneDialogs() {
    RegisterController(std::make_unique<AppLand>());
    RegisterController(std::make_unique<AppSpray>());
    RegisterController(std::make_unique<AppMeta>());
    RegisterController(std::make_unique<AppWalk>());
    RegisterController(std::make_unique<AppQuickSet>());
    RegisterController(std::make_unique<AppColor>());
    RegisterController(std::make_unique<AppFur>());
    RegisterController(std::make_unique<AppDisplace>());
    RegisterController(std::make_unique<AppAnim>());
}
