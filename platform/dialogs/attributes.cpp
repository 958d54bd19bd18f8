// The object attribute dialogs: an added object's name, attribute text, kind, switches, property
// and its two dynamic lights (edited through the dynamic light dialog), and a world object's
// name, kind and smoothing. Changes of kind and switches are recorded as macro lines.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "platform/shell/events.h"
#include "scene/attributetext.h"
#include "scene/objectinfo.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The added objects' switch bits of their kind word Status2: no shadow volume (8, the stencil
// pass's flag), faces of one texture smoothed together (16).
constexpr int FLAG_NO_SHADOW_VOLUME = 8, SMOOTH_BY_TEXTURE = 16;

// The text is owned by the object as a malloc block, so the old one is freed first and any pointer
// kept from KeyNames is dead after this call. An empty text, or a failed allocation, leaves
// KeyNames null, which is why readers test it before use.
void setText(CObject3D* o, const std::string& text) {
    std::free(o->KeyNames);
    o->KeyNames = nullptr;
    if (text.empty()) return;
    o->KeyNames = static_cast<char*>(std::malloc(text.size() + 1));
    if (o->KeyNames) std::memcpy(o->KeyNames, text.c_str(), text.size() + 1);
}

// The local buffer is only what the call asks for and is dropped; the text shown comes from the
// global AttrString, which therefore has to be read after the call.
std::string infosOf() {
    char name[1024] = "";
    GetAttributesInfos(name);
    return AttrString;
}

// Buttons of one group drawn as check boxes: each its own on, the others of `group` off.
// A macro's value word read whole as a number of 0 to 99; -1 for any other text, which changes
// nothing (atoi made a word status 0, and 2147483647 + 1 overflowed).
int smallNumber(const std::string& word) {
    // The end pointer must reach the terminator, so "12" gives 12 while "4x" gives -1. The empty
    // word needs its own test because strtol reports it as 0, and a number too long for a long is
    // held at the type's limit and so fails the range.
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && !*end && v >= 0 && v <= 99 ? (int)v : -1;
}

// A name in `on` that is not in the group turns the whole group off: "prop9" clears the seven
// property boxes, and doOk then leaves the stored shape as it was.
void only(DialogController* c, const std::vector<std::string>& group, const std::string& on) {
    for (const std::string& g : group) c->Outlet(g)->value = g == on;
}

// set() copies an object into the boxes and fields, and doOk() writes them back, so most edits
// live in the window until OK. The light buttons differ: lights() stores the text in the object
// and runs it at once.
class AppAttrADD : public DialogController {
public:
    // An index is kept and not a pointer; object() looks it up again on each use, and -1 gives
    // null there.
    int nobj = -1;
    AppAttrADD() : DialogController("attradd", "Added object", 470, 470) {
        Label(nullptr, "Name", 8, 8, 60, 22);
        Field("name", "", 70, 6, 390, 22);
        Label("infos", "", 8, 34, 454, 60);
        Field("script", "", 8, 98, 454, 140);
        static const char* const swb[7] = {"Empty", "Plain", "Exterior", "Status 4", "Environment map", "No shadows",
                                           "Smooth by texture"};
        for (int i = 0; i < 7; i++) {
            const std::string n = "swb" + std::to_string(i + 1), a = "swbfn" + std::to_string(i + 1);
            // The loop counter is captured by value since the action runs long after the loop.
            // Boxes are numbered from 1, and i = 4 ("swb5") lands in the second column of the
            // second row, at 158, 270.
            Check(n.c_str(), swb[i], a.c_str(), [this, i] { swbfn(i + 1); }, 8 + 150 * (i % 3), 246 + 24 * (i / 3), 146,
                  20);
        }
        static const char* const props[7] = {"Box", "Prop 1", "Prop 2", "Prop 3", "Sphere", "Mesh", "Full mesh"};
        for (int i = 0; i < 7; i++) {
            const std::string n = "prop" + std::to_string(i + 1), a = "propfn" + std::to_string(i + 1);
            Check(n.c_str(), props[i], a.c_str(), [this, n] { only(this, propNames(), n); }, 8 + 112 * (i % 4),
                  324 + 24 * (i / 4), 108, 20);
        }
        Button("Light 1", "bone", [this] { lights(1); }, 8, 384, 100, 24);
        Button("Light 2", "btwo", [this] { lights(2); }, 116, 384, 100, 24);
        Button("New light", "bnouv", [this] { lights(0); }, 224, 384, 100, 24);
        Button("OK", "doOk", [this] { doOk(); }, 290, 424, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 380, 424, 80, 24);
        for (const std::string& n : allButtons()) Outlet(n)->value = 0;
    }
    static std::vector<std::string> propNames() {
        return {"prop1", "prop2", "prop3", "prop4", "prop5", "prop6", "prop7"};
    }
    static std::vector<std::string> allButtons() {
        std::vector<std::string> v = propNames();
        for (int i = 1; i <= 7; i++) v.push_back("swb" + std::to_string(i));
        return v;
    }
    // The index is checked against both the scene's count and the array's size. A slot inside
    // those bounds can still be null, so callers test the result.
    CObject3D* object() const {
        return nobj >= 0 && nobj < Scene.NbAddedObjects && nobj < SCENE_OBJECTS ? Scene.AddedObjects[nobj] : nullptr;
    }
    // Boxes 1 to 3 exclude each other. Box 4 forces itself on and clears the kinds, the
    // environment map and the no shadows box, but leaves box 7 alone. Boxes 5 to 7 have no effect
    // on others.
    void swbfn(int i) {
        const std::vector<std::string> kinds = {"swb1", "swb2", "swb3"};
        if (i <= 3) only(this, kinds, "swb" + std::to_string(i));
        if (i == 4) {
            Outlet("swb4")->value = 1;
            for (const char* n : {"swb1", "swb2", "swb3", "swb5", "swb6"}) Outlet(n)->value = 0;
        }
    }
    void set(int n) {
        nobj = n;
        CObject3D* o = object();
        if (!o) return;
        SetText("infos", infosOf());
        SetText("script", o->KeyNames ? o->KeyNames : "");
        SetText("name", o->Name);
        // Everything is cleared first because the lines for kind and property below only turn
        // boxes on; without it the marks of the object shown before would remain.
        for (const std::string& b : allButtons()) Outlet(b)->value = 0;
        // Bit 4 is tested before the plain values, so it wins whatever the lower bits are.
        // Otherwise Status 1 lights "swb2". A Status that fits neither case lights no kind box,
        // and doOk then keeps it.
        if (o->Status & 4)
            Outlet("swb4")->value = 1;
        else if (o->Status >= 0 && o->Status <= 2)
            Outlet("swb" + std::to_string(o->Status + 1))->value = 1;
        Outlet("swb5")->value = o->Env != 0;
        Outlet("swb6")->value = (o->Status2 & FLAG_NO_SHADOW_VOLUME) != 0;
        Outlet("swb7")->value = (o->Status2 & SMOOTH_BY_TEXTURE) != 0;
        // Without a shape array the object counts as shape 0 and Box is lit. Shape 4 lights
        // "prop5", Sphere; a value above 6 lights nothing and so survives an OK.
        const int prop = Scene.AddedCollisionShape ? Scene.AddedCollisionShape[n] : 0;
        if (prop >= 0 && prop <= 6) Outlet("prop" + std::to_string(prop + 1))->value = 1;
    }
    void doOk() {
        CObject3D* o = object();
        if (!o) return End();
        // The name is cut to what the object's array can hold before the comparison, so the test
        // below compares exactly what would be stored.
        const std::string name = Text("name").substr(0, sizeof o->Name - 1);
        if (name != o->Name) {
            const std::string old = o->Name;
            // Objects whose ImpostorIndex is this one refer to it by name, so a rename has to
            // reach them. Renaming "Tree" to "Oak" sets their text to IMPOSTORNAME "Oak" and turns
            // the name "TreeIMP" into "OakIMP"; an impostor whose name does not contain "Tree"
            // keeps it.
            for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++) {
                CObject3D* imp = Scene.AddedObjects[i];
                if (!imp || imp->ImpostorIndex != nobj || !imp->KeyNames) continue;
                setText(imp, "IMPOSTORNAME \"" + name + "\"");
                // The old name must not be empty here: strstr finds an empty string in every name,
                // and all the impostors would be renamed.
                if (!old.empty() && std::strstr(imp->Name, old.c_str()))
                    std::snprintf(imp->Name, sizeof imp->Name, "%sIMP", name.c_str());
            }
            std::snprintf(o->Name, sizeof o->Name, "%s", name.c_str());
        }
        setText(o, Text("script"));
        // Position i stands for box i + 1, so the fourth box stores 4 and not 3. With none of the
        // four on, Status is left unchanged.
        static const int kinds[4] = {0, 1, 2, 4};
        for (int i = 0; i < 4; i++)
            if (Outlet("swb" + std::to_string(i + 1))->value) o->Status = kinds[i];
        o->Env = Outlet("swb5")->value ? 1 : 0;
        for (int i = 0; i < 7; i++)
            if (Outlet("prop" + std::to_string(i + 1))->value && Scene.AddedCollisionShape)
                Scene.AddedCollisionShape[nobj] = (unsigned char)i;
        if (Outlet("swb6")->value)
            o->Status2 |= FLAG_NO_SHADOW_VOLUME;
        else
            o->Status2 &= ~FLAG_NO_SHADOW_VOLUME;
        // The bit is kept before it is rewritten so that Modified is raised only on a real change
        // of smoothing, from 16 to 0 or back; pressing OK without touching the box does not raise
        // it.
        const int before = o->Status2 & SMOOTH_BY_TEXTURE;
        if (Outlet("swb7")->value)
            o->Status2 |= SMOOTH_BY_TEXTURE;
        else
            o->Status2 &= ~SMOOTH_BY_TEXTURE;
        if ((o->Status2 & SMOOTH_BY_TEXTURE) != before) o->Modified = 1;
        // The current object's property and environment switch, as the macro language replays them.
        const int current = Scene.CurrentWorldObject;
        if (current >= 0 && current < Scene.NbAddedObjects && Scene.AddedObjects[current]) {
            const int prop = Scene.AddedCollisionShape ? Scene.AddedCollisionShape[current] : 0;
            // Shapes 1 to 3 have no macro word, so for them the line is null and only ENVMAPPING
            // is recorded.
            const char* line = prop == 0 ? "SETBOX" : prop == 4 ? "SETSPHERE" : prop == 5 ? "SETMESH" : prop == 6 ? "SETFULLMESH" : nullptr;
            if (line) ADDSCRIPT(line);
            ADDSCRIPT("ENVMAPPING", Scene.AddedObjects[current]->Env ? 1 : 0);
        }
        End();
    }
    // The light buttons: the text interpreted first; the dynamic light dialog waited for; its
    // line put into the text (light 1 its first line, light 2 the second).
    void lights(int which) {
        CObject3D* o = object();
        if (!o) return;
        const std::string script = Text("script");
        if (!script.empty()) {
            // The field's text goes into the object and is run before the lights are read, so the
            // choices below follow what is typed now and not what the last OK stored.
            setText(o, script);
            FSM_Execute(&Scene, nobj, 0);
        }
        // These are copies taken after the run. They go on describing the lights as they were
        // before the dialog, which the text assembly further down relies on.
        const CObjectLight l1 = o->ObjectLights[0], l2 = o->ObjectLights[1];
        if (which != 0 && !o->KeyNames) {
            SetText("script", "");
            return;
        }
        if (which == 1 && l1.Attenuation <= 0) return POK_INFO("No dynamic light defined.");
        if (which == 2 && l2.Attenuation <= 0) return POK_INFO("No second dynamic light defined.");
        int light = which;
        if (which == 0) {
            // An Attenuation of 0 or less marks a free slot. With the first light at 0.5 and the
            // second at 0, the new one takes slot 2; with both above 0 the result is 0 and the
            // request is refused.
            light = l1.Attenuation <= 0 ? 1 : l2.Attenuation <= 0 ? 2 : 0;
            if (!light) return POK_INFO("Two dynamic lights are already defined.");
            CObjectLight d;
            d.Position.Init(0, 0, 0);
            d.Color.Init(1, 0.85f, 0.3f);
            d.Attenuation = 0.5f, d.Range = 16, d.Kind = 0, d.Penumbra = 0.042f, d.Scale = 1;
            d.Anchor = 2, d.PenumbraIndex = 0, d.Quality = 1, d.Self = 1;
            o->ObjectLights[light - 1] = d;
        }
        (light == 1 ? DynLightParam1C : DynLightParam2C)(nobj);
        // The button's action is still running here, so the loop has to read the events itself or
        // the light dialog could never be answered. ShellQuit ends the wait when the program
        // closes.
        while (!ending_from_light_parameter && !ShellQuit.load()) {
            usleep(1000);
            ReadEvents();
        }
        MainFrame = 0;  // this dialog keeps the focus
        const std::string got = str_return_from_light_parameter;
        if (!got.empty()) {
            // The text is split at its first line end: "A\r\nB" gives first "A" and rest "B". The
            // line ends in front of the rest are stripped, all of it when nothing else is there,
            // because a fresh one is put between the parts below.
            const std::string text = o->KeyNames ? o->KeyNames : "";
            const size_t end = text.find_first_of("\r\n");
            const std::string first = text.substr(0, end);
            std::string rest = end == std::string::npos ? "" : text.substr(end);
            rest.erase(0, rest.find_first_not_of("\r\n") == std::string::npos ? rest.size() : rest.find_first_not_of("\r\n"));
            // With "A\r\nB" and a returned line "C", editing light 1 gives "C\r\nB" and editing
            // light 2 gives "A\r\nC". The rest is kept for light 1 only when the second light was
            // in use before the dialog.
            if (light == 1 && which != 0)
                setText(o, l2.Attenuation <= 0 ? got : got + "\r\n" + rest);
            else if (light == 1)
                setText(o, got);
            else
                setText(o, first + "\r\n" + got);
            if (light == 2 && which == 2) FSM_Execute(&Scene, nobj, 0);
        }
        SetText("script", o->KeyNames ? o->KeyNames : "");
        // Light 1 and new lights are run here even if the dialog returned nothing; an edit of
        // light 2 was already run above, and only when it brought a line.
        if (which != 2) FSM_Execute(&Scene, nobj, 0);
    }
    // Values, each "KEY=VALUE" (name, script with "|" for line ends, status 0 1 2 4, env, noshadow,
    // smooth on or off, prop 0 to 6), then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        EachKeyValue(a, [&](const std::string& key, const std::string& value) {
            if (key == "name") SetText("name", value);
            if (key == "script") {
                std::string t = value;
                // The search restarts from the beginning each time and still ends, as the
                // replacement holds no "|": "a|b" becomes "a\r\nb".
                for (size_t p; (p = t.find('|')) != std::string::npos;) t.replace(p, 1, "\r\n");
                SetText("script", t);
            }
            const int n = smallNumber(value);
            // Status 2 presses box 3 and 4 presses box 4; 5 and above change nothing. Since
            // swbfn(4) clears the environment and no shadows boxes, an env or noshadow handled
            // before status=4 is undone by it.
            if (key == "status" && n >= 0) swbfn(n == 4 ? 4 : n + 1);
            if (key == "env") Outlet("swb5")->value = value == "on";
            if (key == "noshadow") Outlet("swb6")->value = value == "on";
            if (key == "smooth") Outlet("swb7")->value = value == "on";
            if (key == "prop" && n >= 0) only(this, propNames(), "prop" + std::to_string(n + 1));
        });
        Act("doOk");
    }
};

// Works as the added object's dialog does, set() in and doOk() out, but smoothing is kept in the
// scene's WorldSmoothing array at the object's index and not in the object's own switch bits.
class AppAttrWO : public DialogController {
public:
    int nobj = -1;
    AppAttrWO() : DialogController("attrwo", "World object", 400, 200) {
        Label(nullptr, "Name", 8, 8, 60, 22);
        Field("name", "", 70, 6, 320, 22);
        Label("infos", "", 8, 34, 384, 60);
        static const char* const swb[5] = {"Empty", "Plain", "Exterior", "Status 55", "Smoothing"};
        for (int i = 0; i < 5; i++) {
            const std::string n = "swb" + std::to_string(i + 1), a = "swbfn" + std::to_string(i + 1);
            // Only the first four boxes form a group. The fifth, smoothing, is independent, so its
            // action does nothing to the others.
            Check(n.c_str(), swb[i], a.c_str(), [this, n, i] {
                if (i < 4) only(this, {"swb1", "swb2", "swb3", "swb4"}, n);
            }, 8 + 96 * (i % 4), 100 + 24 * (i / 4), 92, 20);
        }
        Button("OK", "doOk", [this] { doOk(); }, 220, 160, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 310, 160, 80, 24);
        for (int i = 1; i <= 5; i++) Outlet("swb" + std::to_string(i))->value = 0;
    }
    CObject3D* object() const {
        return nobj >= 0 && nobj < Scene.NbWorldObjects && nobj < SCENE_OBJECTS ? Scene.WorldObjects[nobj] : nullptr;
    }
    void set(int n) {
        nobj = n;
        CObject3D* o = object();
        if (!o) return;
        SetText("infos", infosOf());
        SetText("name", o->Name);
        for (int i = 1; i <= 5; i++) Outlet("swb" + std::to_string(i))->value = 0;
        // The whole Status is compared here, not a bit of it. One outside 0, 1, 2 and 55 lights no
        // box, and OK then leaves it as it is.
        const int kinds[4] = {0, 1, 2, 55};
        for (int i = 0; i < 4; i++)
            if (o->Status == kinds[i]) Outlet("swb" + std::to_string(i + 1))->value = 1;
        Outlet("swb5")->value = Scene.WorldSmoothing && Scene.WorldSmoothing[n] == 1;
    }
    void doOk() {
        CObject3D* o = object();
        if (!o) return End();
        std::snprintf(o->Name, sizeof o->Name, "%s", Text("name").c_str());
        const int kinds[4] = {0, 1, 2, 55};
        for (int i = 0; i < 4; i++)
            if (Outlet("swb" + std::to_string(i + 1))->value) o->Status = kinds[i];
        if (Scene.WorldSmoothing) Scene.WorldSmoothing[nobj] = Outlet("swb5")->value ? 1 : 0;
        const int current = Scene.CurrentWorldObject;
        if (current >= 0 && current < Scene.NbWorldObjects && Scene.WorldObjects[current]) {
            const int k = Scene.WorldObjects[current]->Status;
            // Status 55 has no macro word, so such an object records its SMOOTHING line alone.
            if (k >= 0 && k <= 2) ADDSCRIPT(k == 0 ? "SETEMPTY" : k == 1 ? "SETPLAIN" : "SETEXTERIOR");
            ADDSCRIPT("SMOOTHING", Scene.WorldSmoothing && Scene.WorldSmoothing[current] == 1 ? 1 : 0);
        }
        End();
    }
    // Values, each "KEY=VALUE" (name, status 0 1 2 55, smooth on or off), then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        EachKeyValue(a, [&](const std::string& key, const std::string& value) {
            if (key == "name") SetText("name", value);
            const int s = smallNumber(value);
            // 55 selects "swb4" and 2 selects "swb3". A number with no box in the group, such as
            // 7, turns all four off, and doOk then keeps the Status.
            if (key == "status" && s >= 0)
                only(this, {"swb1", "swb2", "swb3", "swb4"}, "swb" + std::to_string(s == 55 ? 4 : s + 1));
            if (key == "smooth") Outlet("swb5")->value = value == "on";
        });
        Act("doOk");
    }
};

// A nonzero `added` picks the added objects' dialog. The index and the slot are checked before
// anything changes, and set() comes before Present() so that the window opens already filled.
void attributes(int added, int n) {
    if (added) {
        auto* c = dynamic_cast<AppAttrADD*>(FindController("attradd"));
        if (!c || n < 0 || n >= Scene.NbAddedObjects || !Scene.AddedObjects[n]) return;
        MainFrame = 0;
        c->set(n);
        UpdateStuffs.store(1);
        c->Present();
        return;
    }
    auto* c = dynamic_cast<AppAttrWO*>(FindController("attrwo"));
    if (!c || n < 0 || n >= Scene.NbWorldObjects || !Scene.WorldObjects[n]) return;
    MainFrame = 0;
    c->set(n);
    c->Present();
}

}  // namespace

// The registry takes ownership. attributes() finds the two by the outlet names given in their
// constructors, and does nothing while they are not registered.
void RegisterAttributeDialogs() {
    RegisterController(std::make_unique<AppAttrADD>());
    RegisterController(std::make_unique<AppAttrWO>());
}

void SetAttributeDialogPointer() { AttributesC = attributes; }
