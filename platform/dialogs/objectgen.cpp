// The object generation dialogs: the populated copies of an object, the procedural mesh over a
// bank object and a new plant.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/lightsplants.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "modelling/placement.h"
#include "modelling/spray.h"
#include "scene/banks.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

namespace {

// OK copies the four texts into the POPULATED globals and runs the generator on them; Cancel
// leaves those globals as they were and runs CancelDialogUndoRecord.
class AppPopulated : public ParamDialog {
public:
    AppPopulated() : ParamDialog("populated", "Populate") {
        field("scale", "Scale", Format(POPULATED_scale).c_str());
        field("numbers", "Numbers", Format(POPULATED_numbers).c_str());
        field("density", "Density", Format(POPULATED_density).c_str());
        field("seed", "Seed", Format(POPULATED_seed).c_str());
        buttons([this] { ok(); }, CancelDialogUndoRecord);
    }
    void ok() {
        POPULATED_scale = getIntFromTextField(Edit("scale"));
        POPULATED_numbers = getIntFromTextField(Edit("numbers"));
        POPULATED_density = getIntFromTextField(Edit("density"));
        POPULATED_seed = getIntFromTextField(Edit("seed"));
        // The globals already hold the new values when a number above 10 is refused. The return
        // leaves only ok(): the OK button built by buttons() still calls End(), so the dialog
        // closes with no macro line and no generation.
        if (POPULATED_numbers > 10) return POK_CUBIC();
        char t[96];
        // The macro line holds the four values in field order, then the bank object's number, so
        // 100, 5, 50 and 1 on object 7 give "100 5 50 1 7".
        std::snprintf(t, sizeof t, "%d %d %d %d %d", POPULATED_scale, POPULATED_numbers, POPULATED_density,
                      POPULATED_seed, BANK_OBJ_NUMBER);
        ADDSCRIPT("POPULATED", t);
        POPULATED();
    }
};

// The box changes its global at once, while the slider positions wait for OK; change() only
// refreshes the three texts. Cancel has no action of its own, so a flipped box stays flipped.
class AppPMeshes : public ParamDialog {
public:
    FloatSlider* s[3] = {};
    AppPMeshes() : ParamDialog("pmeshes", "Procedural Mesh") {
        check("keep", "Keep the mapping", "doKeep", [this] {
            // Only the lowest bit is tested and the result is 0 or 1: a stored 2 becomes 1, a
            // stored 3 becomes 0.
            pmesh_var_keepmapping = (pmesh_var_keepmapping & 1) == 0 ? 1 : 0;
            showCheck("keep", pmesh_var_keepmapping);
        });
        s[0] = slider("slider1", "text1", 0, 1000, true, 550, [this] { change(); });
        s[1] = slider("slider2", "text2", 0, 600, true, 150, [this] { change(); });
        s[2] = slider("slider3", "text3", 0, 1000, true, 0, [this] { change(); });
        // change() reads all three sliders, so it can run only once the last pointer in s is
        // filled. This first call gives the labels, created empty, their starting texts.
        change();
        buttons(
            [this] {
                // The globals take the raw slider positions, not the scaled numbers shown by
                // change(): a first slider left at its start stores 550, though its label reads
                // 1.000.
                pmesh_var_scale = (int)s[0]->Get();
                pmesh_var_grid = (int)s[1]->Get();
                pmesh_var_decal = (int)s[2]->Get();
                ApplyProceduralMesh(BANK_OBJ_NUMBER);
            },
            nullptr);
    }
    void change() {
        // The first scale is centred on 500, so 0 to 1000 shows as -10.000 to 10.000. The other
        // two start at zero: 150 on the second shows as 1.500.
        SetText("text1", Format("%3.3f", (s[0]->Get() - 500) * 0.02f));
        SetText("text2", Format("%3.3f", s[1]->Get() * 0.01f));
        SetText("text3", Format("%3.3f", s[2]->Get() * 0.002f));
    }
};

// The plant's 28 words: words 0 to 11 from f1 to f12, 18 to 22 the textures, 23 to 27 the bumps.
constexpr int GREEN_WORDS = 28;

// ok() packs the fields into a fixed 28-word record and hands it to AppendPlant with a position, a
// count and the texture numbers. The field names f1 to f12, tex1 to tex5 and bmp1 to bmp5 are
// built by number here and again when read, so both sides must change together.
class AppGreen : public ParamDialog {
public:
    AppGreen() : ParamDialog("green", "Vegetal", 360) {
        const char* texts[12] = {"3", "100", "50", "5", "70", "150", "12", "50", "60", "50", "3", "0"};
        for (int k = 0; k < 12; k++) field(("f" + Format(k + 1)).c_str(), ("Parameter " + Format(k + 1)).c_str(), texts[k]);
        for (int k = 0; k < 5; k++) field(("tex" + Format(k + 1)).c_str(), ("Texture " + Format(k + 1)).c_str(), "0");
        for (int k = 0; k < 5; k++) field(("bmp" + Format(k + 1)).c_str(), ("Bump " + Format(k + 1)).c_str(), "0");
        buttons([this] { ok(); }, nullptr);
    }
    int read(const std::string& name) const { return getIntFromTextField(Edit(name)); }
    void ok() {
        ZOR& z = Scene;
        const int n = z.NbVegetals;
        // This bound also protects the loop further down, which indexes Vegetals up to n.
        if (n < 0 || n >= SCENE_OBJECTS) {
            POK_INFO("The scene holds as many plants as it can: no plant added.");
            return;
        }
        // Words 12 to 17 are never written, so they keep the zeros set here.
        unsigned char record[GREEN_WORDS * 4] = {};
        // Exactly four bytes are copied whatever the type of v, hence the int32_t and float casts
        // at each call: a double would leave half of its bytes behind.
        auto word = [&record](int w, auto v) { std::memcpy(record + 4 * w, &v, 4); };
        int f[12];
        for (int k = 0; k < 12; k++) f[k] = read("f" + Format(k + 1));
        // Values from 5 up become 4, so 7 is stored as 4 and 3 stays 3; negative values pass
        // unchanged.
        word(0, (int32_t)(f[0] >= 5 ? 4 : f[0]));
        for (int k = 1; k <= 5; k++) word(k, (float)f[k] * 0.01f);
        word(6, (float)f[6]);
        word(7, (float)f[7]);
        word(8, (float)f[8] * 0.01f);
        word(9, (float)f[9] * 0.1f);
        word(10, (int32_t)(f[10] >= 5 ? 4 : f[10]));
        word(11, (float)f[11] * 0.1f);
        int textures[10];
        for (int k = 0; k < 5; k++) {
            // Each number goes both into the record and into the array given to AppendPlant, where
            // 0 to 4 are the textures and 5 to 9 the bumps.
            word(18 + k, (int32_t)(textures[k] = read("tex" + Format(k + 1))));
            word(23 + k, (int32_t)(textures[5 + k] = read("bmp" + Format(k + 1))));
        }
        // Empty slots and clones are left out of the count: four plants, one of them a clone, give
        // 3, and AppendPlant receives 9.
        int generated = 0;
        for (int i = 0; i < n; i++)
            if (z.Vegetals[i][0]) generated += !z.Vegetals[i][0]->Clone;
        AppendPlant(record, position(), 3 * generated, textures, false);
    }
    // Beside the current plant in the plant mode, else beside the current object of the mode's
    // kind (the creation offset added); the origin when there is none.
    static CVector position() {
        ZOR& z = Scene;
        // The same index serves the plants, the added objects or the world objects depending on
        // the toggles, so it is checked against the count of the list in use.
        const int i = z.CurrentWorldObject;
        if (TOGGLE_GREEN) {
            // A plant's position is returned as it is; LOCAL_CREATE_OBJECT is added only for
            // objects.
            if (i >= 0 && i < z.NbVegetals && i < SCENE_OBJECTS && z.Vegetals[i][0]) return z.Vegetals[i][0]->position;
            return vmake(0, 0, 0);
        }
        CObject3D** list = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
        const int count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
        if (i < 0 || i >= count || i >= SCENE_OBJECTS || !list[i]) return vmake(0, 0, 0);
        return vadd(list[i]->Coo, LOCAL_CREATE_OBJECT);
    }
};

}  // namespace

// The constructors run here, so the populate fields show the values its globals hold at
// registration.
void RegisterObjectDialogs() {
    RegisterController(std::make_unique<AppPopulated>());
    RegisterController(std::make_unique<AppPMeshes>());
    RegisterController(std::make_unique<AppGreen>());
}
