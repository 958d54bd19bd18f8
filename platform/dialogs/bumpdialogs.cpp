// The texture and bump dialogs: the relief tessellation's settings, the height-field object of
// the current texture's bump map and the procedural texture baked onto the current object.
#include "platform/dialogs/dialogs.h"

#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "modelling/bumprelief.h"
#include "modelling/current.h"
#include "textures/bake.h"

#include <cstdio>
#include <cstring>

// Builds three parameter dialogs whose controls write into globals, and starts the work when a
// dialog is accepted. The tessellation dialog only records its settings and clears TessBumpDialog,
// while the other two call DumpBump3D or ProcessTextureProcedural directly from their accept
// callback. Both of those pick a size through SizeChoice, which keeps its row of buttons and one
// global in step.
char string_procedural[PROCEDURAL_SCRIPT_BYTES] = "";

// This is only the field's starting text; the dialog fills string_procedural when ok copies the
// field into it.
const char* const PROCEDURAL_DEFAULT =
    "\n#######################################\n# floats coord(x,y,z) mapping:(u,v)\n\n"
    "#######################################\nint Color()\t\t# RGB [0..255,0..255,0..255] color\n{\n\tint a;\n"
    "\tfloat tx,ty,tz;\n\ttx=square(0.5*x);\n\tty=square(0.5*y);\n\ttz=square(0.5*z);\n"
    "\ta=128+127*mod(tx+ty+tz,2);\n\n\treturn rgb(a,a,a);\t\t# r*65536+g*256+b\n}\n\n"
    "#######################################\nint Bump()\t\t\t\t# 0..255 height map\n{\n\treturn 255;\n}\n\n"
    "#######################################\n\n";

namespace {

// Levels and depth reach their globals only on acceptance, while the border check changes
// BumpBorders at once.
class AppTessBump : public ParamDialog {
public:
    AppTessBump() : ParamDialog("tessbump", "Tessellate Bump") {
        field("iter", "Levels", Format(BumpIter).c_str());
        field("scale", "Depth", Format(BumpScale).c_str());
        check("borders", "Keep the borders", "checkBorders", [this] {
            // Only the lowest bit counts, so the result is 0 or 1 whatever was stored: 0 and 2
            // give 1, 1 and 3 give 0. The box is then set from the global.
            BumpBorders = 1 - (BumpBorders & 1);
            showCheck("borders", BumpBorders);
        });
        showCheck("borders", BumpBorders != 0);
        buttons(
            [this] {
                // Text that does not begin with a number is stored as 0, and "12x" as 12.
                BumpIter = getIntFromTextField(Edit("iter"));
                BumpScale = getIntFromTextField(Edit("scale"));
                TessBumpDialog = 0;
            },
            [this] {
                // The typed values are dropped: the fields show the last accepted ones again.
                SetText("iter", Format(BumpIter));
                SetText("scale", Format(BumpScale));
                TessBumpDialog = 0;
                // This has to come after the fields are refilled, or the levels field would show
                // -1.
                BumpIter = -1;
            });
    }
};

// Buttons of one choice among several sizes: the chosen one on, the others off.
struct SizeChoice {
    ParamDialog* dialog;
    std::vector<std::pair<std::string, int>> sizes;  // outlet, size
    int* global;
    // Sets the state of every button, not just the clicked one, so pressing the chosen size again
    // leaves it on.
    void choose(int size) {
        *global = size;
        for (const auto& s : sizes) dialog->showCheck(s.first.c_str(), s.second == size);
    }
    void add(const char* outlet, const char* caption, const char* action, int size) {
        sizes.emplace_back(outlet, size);
        // The callback holds the address of this SizeChoice, so it must not be copied or moved
        // after add. Here it is a member of the dialog that owns the buttons and lives as long as
        // they do.
        dialog->check(outlet, caption, action, [this, size] { choose(size); });
    }
};

class AppDumpBump3D : public ParamDialog {
public:
    FloatSlider* cut = nullptr;
    SizeChoice choice{this, {}, &size_rendering_object};
    AppDumpBump3D() : ParamDialog("dumpbump", "Bump to Object") {
        const int sizes[5] = {8, 16, 32, 64, 128};
        const char* names[5] = {"sz8", "sz16", "sz32", "sz64", "sz128"};
        const char* actions[5] = {"but8", "but16", "but32", "but64", "but128"};
        for (int k = 0; k < 5; k++) choice.add(names[k], Format(sizes[k]).c_str(), actions[k], sizes[k]);
        cut = slider("slider", "cut", 0, 255, true, 0, [this] { change(); });
        // Writes the caption before the slider is first moved. It reads cut, so it must follow the
        // slider's creation.
        change();
        // Going through choose also writes size_rendering_object, so the global and the buttons
        // agree from the start.
        choice.choose(32);
        buttons([this] { DumpBump3D(level()); }, nullptr);
    }
    int level() { return (int)cut->Get(); }
    void change() { SetText("cut", "Cut: " + Format(level())); }
};

class AppProcedural : public ParamDialog {
public:
    SizeChoice choice{this, {}, &gen3dsize};
    AppProcedural() : ParamDialog("procs", "Procedural Texture", 460) {
        bwTextCtrl* f = Field("eq", PROCEDURAL_DEFAULT, 8, y, dialog.w - 16, 300);
        f->multiLine = 1;
        fields.push_back("eq");
        // The field was placed by hand, so y must be moved past its 300 units of height, with 8 to
        // spare, before more controls are placed.
        y += 308;
        const int sizes[4] = {512, 1024, 2048, 4096};
        const char* names[4] = {"size512", "size1024", "size2048", "size4096"};
        const char* actions[4] = {"do512", "do1024", "do2048", "do4096"};
        for (int k = 0; k < 4; k++) choice.add(names[k], Format(sizes[k]).c_str(), actions[k], sizes[k]);
        for (int k = 0; k < 4; k++) showCheck(names[k], sizes[k] == 2048);
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void ok() {
        // The field holds at most TEXTCTRL_MAX characters: the copy always fits.
        std::snprintf(string_procedural, sizeof string_procedural, "%s", Text("eq").c_str());
        // Without a current object the script is still kept in string_procedural, but nothing is
        // baked.
        if (CObject3D* o = CurrentObject()) ProcessTextureProcedural(o, string_procedural, gen3dsize);
    }
};

}  // namespace

void RegisterBumpDialogs() {
    RegisterController(std::make_unique<AppTessBump>());
    RegisterController(std::make_unique<AppDumpBump3D>());
    RegisterController(std::make_unique<AppProcedural>());
}
