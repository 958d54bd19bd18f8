// The scattering dialogs over the current world object: grass made from a texture, and copies of
// an object of the object bank (several passes, or one). Their fields set the generator's
// globals, shared by the three; OK runs the generator (its undo record and macro line), Cancel
// only closes.
#include "platform/dialogs/dialogs.h"

#include "editor/dialogbridges.h"
#include "procedural/grass.h"

int CG_ntex = 0, CG_pc = 100, CG_pc2 = 100, CG_dens = 100, CG_iter = 3, CG_RANDOM = 0;
int CG_X = 1, CG_Z = 1, CG_Under = 1, ground_impostor = 0;

namespace {

// A field read as a decimal integer into *global; a text without a number leaves it.
void readInt(const DialogController* c, const char* field, int* global) {
    ReadIntText(c->Text(field).c_str(), global);
}

class ScatterDialog : public DialogController {
public:
    ScatterDialog(const char* outlet, const char* title, int height) : DialogController(outlet, title, 300, height) {}
    std::vector<const char*> fields;  // in the order a macro's values fill them

    void field(const char* name, const char* label, const char* text) {
        const int y = 8 + 28 * (int)fields.size();
        Label(nullptr, label, 8, y + 2, 150, 20);
        Field(name, text, 160, y, 120, 22);
        fields.push_back(name);
    }
    void buttons() {
        const int y = dialog.h - 64;
        Button("OK", "doOk", [this] { doOk(); }, 112, y, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 200, y, 80, 24);
    }
    virtual void doOk() = 0;
    // Values fill the fields in order ("-" keeps one); then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind == DialogAnswer::Values)
            for (size_t k = 0; k < fields.size() && k < a.values.size(); k++)
                if (a.values[k] != "-") SetText(fields[k], a.values[k]);
        DialogController::Answer(a.kind == DialogAnswer::Values ? DialogAnswer{DialogAnswer::Ok, "ok", {}} : a);
    }
};

class AppMeshImp : public ScatterDialog {
public:
    AppMeshImp() : ScatterDialog("imp", "Grass", 300) {
        field("ntex", "Texture", "0");
        field("pc", "Width %", "100");
        field("pc2", "Height %", "100");
        field("dens", "Density", "100");
        field("split", "Split", "3");
        field("force", "Random", "0");
        Check("chX", "X", "checkX", [this] {
            if (CG_Z != 0) CG_X = !CG_X;
            Outlet("chX")->value = CG_X;
        }, 8, 176, 60, 20);
        Check("chZ", "Z", "checkZ", [this] {
            if (CG_X != 0) CG_Z = !CG_Z;
            Outlet("chZ")->value = CG_Z;
        }, 72, 176, 60, 20);
        Check("chUnder", "Under objects", "checkUnder", [this] {
            CG_Under = !CG_Under;
            Outlet("chUnder")->value = CG_Under;
        }, 136, 176, 150, 20);
        Outlet("chX")->value = Outlet("chZ")->value = Outlet("chUnder")->value = 1;
        buttons();
    }
    void doOk() override {
        int* globals[6] = {&CG_ntex, &CG_pc, &CG_pc2, &CG_dens, &CG_iter, &CG_RANDOM};
        for (size_t k = 0; k < 6; k++) readInt(this, fields[k], globals[k]);
        GrassDialogOk(CG_ntex, CG_pc, CG_pc2, CG_dens, CG_iter, CG_X, CG_Z, CG_RANDOM, CG_Under);
        End();
    }
};

// The bank copies; single: one pass, without the split field.
class AppMeshImpBank : public ScatterDialog {
public:
    const bool single;
    explicit AppMeshImpBank(bool one)
        : ScatterDialog(one ? "impbankS" : "impbank", one ? "Bank copies, one pass" : "Bank copies", one ? 240 : 270),
          single(one) {
        field("pc", "Width %", "100");
        field("pc2", "Height %", "100");
        field("dens", "Density", "100");
        if (!single) field("split", "Split", "3");
        field("force", "Random", "0");
        const int y = 8 + 28 * (int)fields.size();
        Check("ground", "On the ground", "checkground", [this] {
            ground_impostor = !ground_impostor;
            Outlet("ground")->value = ground_impostor;
        }, 8, y, 200, 20);
        Outlet("ground")->value = 0;
        buttons();
    }
    void doOk() override {
        readInt(this, "pc", &CG_pc);
        readInt(this, "pc2", &CG_pc2);
        readInt(this, "dens", &CG_dens);
        readInt(this, "force", &CG_RANDOM);
        if (single)
            CG_iter = 1;
        else
            readInt(this, "split", &CG_iter);
        BankImpostorsDialogOk(CG_BANK, CG_pc, CG_pc2, CG_dens, CG_iter, CG_RANDOM, CG_X, CG_Z, ground_impostor,
                              impostors_vertical);
        End();
    }
};

}  // namespace

void RegisterPlacementDialogs() {
    RegisterController(std::make_unique<AppMeshImp>());
    RegisterController(std::make_unique<AppMeshImpBank>(false));
    RegisterController(std::make_unique<AppMeshImpBank>(true));
}
