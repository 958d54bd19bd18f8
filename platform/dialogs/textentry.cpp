// The one-line text entry that serves twenty editor operations by its mode (select objects by
// name, texture or attribute text, rename them, renumber, sort and tag by texture, break objects,
// build navigation meshes without a texture, append to attribute texts, the base name, move an
// object to another index, rename a pivot) and its sibling that pokes a vertex's bone reference.
#include "platform/dialogs/dialogs.h"

#include "ai/navmesh.h"
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/utf8.h"
#include "editor/commands.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/prog.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "modelling/bumprelief.h"
#include "modelling/creation.h"
#include "modelling/fracture.h"
#include "platform/shell/events.h"
#include "scene/deletion.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Lets one dialog stand for many commands: the mode number picks the title, the prompt, the
// initial text and the branch run on OK. TextEntryC() calls setParam(), which clears the flag
// below, and finish() sets it again after OK or Cancel, so a caller can wait for the answer. The
// branches walk Scene's world or added objects, leave their result in WorldObjectSelected, the
// faces, the names or the texture slots, and in many cases record a script command. A second,
// smaller dialog edits a single vertex and does not use the flag.
unsigned char end_str = 1;

// Replaces the attribute text and takes over the old buffer, which must be null or come from
// malloc. The copy is made before the old text is freed, so a failed allocation leaves the object
// unchanged.
void SetAttributeText(CObject3D* o, const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    std::free(o->KeyNames);
    o->KeyNames = copy;
}

namespace {

// Indexed by mode, like str_nfo below. A mode's position here must agree with its case in
// setParam() and run().
const char* const str_title[APPSTR_MODES] = {
    "Replace Selected Texture with Numbered One", "Select by Names", "Select Objects from Texture", "Object Names",
    "Select by Names", "Select Added from Texture", "Object Names", "Select Added by Script",
    "Select Added by Script Less", "Sort Objects from Texture", "Set Selected Texture to Transparency",
    "Tag from Texture", "Define the Number of Iterations", "Evict a texture in Nav Meshes Creation",
    "Add string to AnimScript", "Set Base Name", "Select Added by Name(strict)", "Set new Number for Texture",
    "Enter Destination Index", "Pivot Name"};
const char* const str_nfo[APPSTR_MODES] = {
    "Texture Number:", "Name:", "Texture Number:", "Name:", "Name:", "Texture Number:", "Name:", "Script key:",
    "Script key:", "Texture Number:", "Texture Number:", "Texture Number:", "NB Iterations:", "Texture Number:",
    "String:", "Base Name:", "Name:", "New Texture Number:", "New Index:", "Pivot Name"};

// The number an entry begins with (blanks and a sign allowed); false for none.
bool number(const std::string& text, int* out) { return ReadIntText(text.c_str(), out); }
// The number, 0 for none (the modes that read an entry without a number as 0).
int numberOr0(const std::string& text) {
    int v = 0;
    return number(text, &v) ? v : 0;
}
// An empty key matches every object, even one without a text; otherwise a null text never matches.
// The comparison is case-sensitive and finds the key anywhere, so "WALL" matches "OLDWALL2".
bool contains(const char* text, const std::string& key) { return key.empty() || (text && std::strstr(text, key.c_str())); }

// Capped at SCENE_OBJECTS so that loops stay inside the arrays whatever the scene's counters say.
int count(bool added) { return std::min(added ? Scene.NbAddedObjects : Scene.NbWorldObjects, SCENE_OBJECTS); }
CObject3D* object(bool added, int i) { return (added ? Scene.AddedObjects : Scene.WorldObjects)[i]; }
template <class F>
void each(bool added, F f) {
    for (int i = 0; i < count(added); i++)
        if (CObject3D* o = object(added, i)) f(i, o);
}
// Looks at nT only; a face that has the number just in nT2 does not count.
bool usesTexture(const CObject3D* o, int t) {
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT == t) return true;
    return false;
}
void setName(CObject3D* o, const std::string& name) {
    CopyUtf8(o->Name, sizeof o->Name, name.c_str());  // cut to 127 bytes, between characters
}
// The selecting modes send this after the flags in WorldObjectSelected have been written.
void pressSelection() { EditorSendMessage(1, 12, 40179, 3); }
// The search commands' buffer takes the text searched.
void search(const std::string& text) {
    std::snprintf(SELECTBYNAME_search_name, sizeof SELECTBYNAME_search_name, "%s", text.c_str());
}
void tooltip(const char* text) {
    if (TooltipMessage) TooltipMessage(text);
}
// Null covers both an index out of range and an empty place, so callers need a single test.
CObject3D* current(bool added) {
    const int n = Scene.CurrentWorldObject;
    return n >= 0 && n < count(added) ? object(added, n) : nullptr;
}

}  // namespace

// Changes references only; the slots and their pixels are not touched. An object is marked
// Modified only if one of its faces really changed.
void RenumberTexture(int from, int to) {
    each(false, [&](int, CObject3D* o) {
        bool changed = false;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].nT == from) o->Faces[f].nT = (short)to, changed = true;
        if (changed) o->Modified = 1;
    });
    each(true, [&](int, CObject3D* o) {
        bool changed = false;
        for (int f = 0; f < o->nFaces; f++) {
            if (o->Faces[f].nT == from) o->Faces[f].nT = (short)to, changed = true;
            // The second texture is followed only on added objects, and only when Env is set.
            if (o->Env && o->Faces[f].nT2 == from) o->Faces[f].nT2 = (short)to, changed = true;
        }
        if (changed) o->Modified = 1;
    });
    // Every plant receives its numbers again, changed or not.
    for (int p = 0; p < Scene.NbVegetals && p < SCENE_OBJECTS; p++) {
        // The first entry's records stand for the whole plant, and a plant without a first entry
        // is skipped.
        CVegetal* first = Scene.Vegetals[p][0];
        if (!first) continue;
        int t[5], b[5];
        for (int k = 0; k < 5; k++) {
            // With from 4 and to 9, the records 4, 2, 4, 0, 1 become 9, 2, 9, 0, 1. Both lists are
            // complete before any entry of the plant is written.
            t[k] = first->RecordTextures[k] == from ? to : first->RecordTextures[k];
            b[k] = first->RecordBumps[k] == from ? to : first->RecordBumps[k];
        }
        for (CVegetal* v : Scene.Vegetals[p])
            if (v) {
                v->setTex(t[0], t[1], t[2], t[3], t[4]);
                v->setBump(b[0], b[1], b[2], b[3], b[4]);
            }
    }
}

// The sort key of mode 9. An object counts as using the texture if the added object named by its
// ImpostorIndex uses it, so an impostor is grouped with its source.
int ValueSort(const CObject3D* o, int texture) {
    if (usesTexture(o, texture)) return 1;
    const int s = o->ImpostorIndex;
    if (s >= 0 && s < count(true) && Scene.AddedObjects[s] && usesTexture(Scene.AddedObjects[s], texture)) return 1;
    return 0;
}

namespace {

class AppStr : public DialogController {
public:
    int mode = 0;
    AppStr() : DialogController("appstr", "", 360, 110) {
        Label("nfo", "", 8, 10, 130, 22);
        Field("str", "", 140, 8, 200, 22);
        Button("OK", "doOk", [this] { doOk(); }, 180, 50, 80, 24);
        Button("Cancel", "doForget", [this] { finish(); }, 268, 50, 80, 24);
    }

    // The mode must already be in range, since it indexes both text tables; TextEntryC() checks
    // it.
    void setParam(int m) {
        mode = m;
        // Marks the entry as pending; the texture list's rename loop waits until finish() sets it
        // back.
        end_str = 0;
        dialog.SetText(str_title[m]);
        SetText("nfo", str_nfo[m]);
        std::string text;
        switch (m) {
        case 0: case 9: case 10: case 11: case 17: text = std::to_string(TEXTURE_NT); break;
        case 1: case 3: case 4: case 6: text = "NAME"; break;
        case 2: case 5: text = "0"; break;
        case 7: case 8: text = "TEXT"; break;
        case 12: text = std::to_string(SimiliVoronoiIterations); break;
        case 13: text = std::to_string(TextureEvictNumber); break;
        case 14: text = "TAG"; break;
        case 15: case 16: text = ObjectBaseName; break;
        case 18: text = std::to_string(Scene.CurrentWorldObject); break;
        case 19: text = pivotName(); break;
        }
        SetText("str", text);
    }

    static std::string pivotName() {
        CNode* node = pivot();
        return node ? node->Name : "";
    }
    // Finds the selected pivot in the tree of the current world object. A missing tree, root or
    // node gives null, which pivotName() turns into an empty text and mode 19 into no action.
    static CNode* pivot() {
        const int n = Scene.CurrentWorldObject;
        if (n < 0 || n >= count(false) || !Scene.WorldTrees || !Scene.WorldTrees[n]) return nullptr;
        CTree* tree = Scene.WorldTrees[n];
        CNode* node = nullptr;
        if (!tree->Root || !tree->GetNodeById(tree->Root, &node, SELECTED_PIVOT)) return nullptr;
        return node;
    }

    // Mode 12's Return: the passes read and kept within 9.
    void change() {
        if (mode != 12) return;
        int v = 0;
        if (!number(Text("str"), &v)) return;
        // An entry of 12 becomes 9, and the field is rewritten to show the number really kept.
        // Text without a number changes nothing.
        SimiliVoronoiIterations = std::min(v, 9);
        SetText("str", std::to_string(SimiliVoronoiIterations));
    }

    // Both buttons end here, so a waiting caller is released after Cancel as well. Mode 0, opened
    // from the texture list, does not call for the view's focus.
    void finish() {
        Close();
        if (mode != 0) ViewFocusC();
        end_str = 1;
    }

    // The operation runs before end_str is set, so a caller that waits finds the work done when it
    // goes on.
    void doOk() {
        run(Text("str"));
        finish();
    }

    void run(const std::string& text);

    // A text answered is typed and confirmed by Return, then OK ("ok" keeps the initial text;
    // "cancel" or none: Cancel).
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        SetText("str", a.text);
        // Gives mode 12 the same limit as a typed Return; for the other modes it does nothing.
        change();
        Act("doOk");
    }
};

void AppStr::run(const std::string& text) {
    switch (mode) {
    case 0: {
        // A number past the slots made the faces' texture (short)99999, a slot that is not there.
        const int n = numberOr0(text);
        if (n >= 0 && n < SCENE_TEXTURES) RenumberTexture(TEXTURE_NT, n);
        break;
    }
    case 17: {
        const int n = numberOr0(text), t = TEXTURE_NT;
        // Equal numbers must stop here: the code below would free the slot's buffers and then copy
        // the dangling pointers onto themselves.
        if (n == t || n < 0 || n >= SCENE_TEXTURES || t < 0 || t >= SCENE_TEXTURES) break;
        // The render-side textures of both slots are released first, while the slots still hold
        // their old contents.
        Scene.FreeRenderSideTexture(t);
        Scene.FreeRenderSideTexture(n);
        // The target's old buffers are freed now because the copy below overwrites the pointers to
        // them.
        std::free(Scene.Textures[n].pixels), std::free(Scene.Textures[n].pixels512);
        std::free(Scene.Textures[n].png), std::free(Scene.Textures[n].jp2);
        std::free(Scene.Bumps[n].pixels), std::free(Scene.Bumps[n].pixels512);
        std::free(Scene.Bumps[n].png), std::free(Scene.Bumps[n].jp2);
        std::free(Scene.Textures[n].glowPixels), std::free(Scene.Textures[n].normalMap);
        std::free(Scene.Bumps[n].glowPixels), std::free(Scene.Bumps[n].normalMap);
        // This copies the pointers, not the pixels, so until the loop below has run both slots
        // refer to the same buffers.
        Scene.Textures[n] = Scene.Textures[t];
        Scene.Bumps[n] = Scene.Bumps[t];
        // The buffers now belong to slot n alone; slot t keeps its other settings.
        for (InfoTexture* s : {&Scene.Textures[t], &Scene.Bumps[t]}) {
            s->used = 0;
            // Left in place, these pointers would be freed twice: once through each slot.
            s->pixels = s->pixels512 = s->png = s->jp2 = s->glowPixels = s->normalMap = nullptr;
            s->pngSize = s->jp2Size = 0;
            s->width = s->height = 0;
        }
        // The moved slot is loaded again under its new number, and then faces and plants are
        // switched from t to n.
        Scene.ReloadTextureAndBumpMap(n);
        if (InitTRenderTextures) InitTRenderTextures();
        RenumberTexture(t, n);
        break;
    }
    // Mode 1 searches the world objects and mode 4 the added ones. Each object's flag is
    // rewritten, so the search replaces the old selection, and an empty text selects everything.
    case 1: case 4: {
        const bool added = mode == 4;
        TOGGLE_SELECTION = 1;
        each(added, [&](int i, CObject3D* o) {
            o->Modified = 1;
            WorldObjectSelected[i] = contains(o->Name, text) ? 1 : 0;
        });
        BIDULE_SELECTED = 1;
        search(text);
        ADDSCRIPT(added ? "SELECTADDEDBYNAMES" : "SELECTBYNAMES", text.c_str());
        pressSelection();
        break;
    }
    // As with names, the result replaces the selection. An entry without a number searches for
    // texture 0.
    case 2: case 5: {
        const bool added = mode == 5;
        const int t = numberOr0(text);
        TOGGLE_SELECTION = 1;
        each(added, [&](int i, CObject3D* o) {
            o->Modified = 1;
            WorldObjectSelected[i] = usesTexture(o, t) ? 1 : 0;
        });
        ADDSCRIPT(added ? "SELECTADDEDBYTEXTURE" : "SELECTBYTEXTURE", t);
        pressSelection();
        break;
    }
    case 3: {
        if (TOGGLE_ADDED) break;
        bool changed = false;
        each(false, [&](int i, CObject3D* o) {
            // Only the mark 1 counts as selected here; 2 is the mark that breaking gives to new
            // fragments.
            if (WorldObjectSelected[i] != 1) return;
            setName(o, text);
            changed = true;
        });
        if (changed) ADDSCRIPT("SETNAMES", text.c_str());
        break;
    }
    // Works in three passes: count, name the objects without a source, then name the impostors.
    // The order matters because an impostor takes its name from its source, which must have its
    // new name by then.
    case 6: {
        if (!TOGGLE_ADDED) break;
        auto source = [](const CObject3D* o) {
            const int s = o->ImpostorIndex;
            return s >= 0 && s < count(true) && Scene.AddedObjects[s] ? s : -1;
        };
        // Counts selected impostors whose source is selected too. From two on, the sources need
        // different names, so a number is added to each.
        int withSelectedSource = 0;
        each(true, [&](int i, CObject3D* o) {
            const int s = source(o);
            if (WorldObjectSelected[i] && s >= 0 && WorldObjectSelected[s] == 1) withSelectedSource++;
        });
        bool changed = false;
        int counter = 0;
        each(true, [&](int i, CObject3D* o) {
            if (!WorldObjectSelected[i] || source(o) >= 0) return;
            // With two such pairs and the text "TREE" the sources become "TREE0" and "TREE1"; with
            // one pair the name stays "TREE".
            setName(o, withSelectedSource >= 2 ? text + std::to_string(counter++) : text);
            changed = true;
        });
        each(true, [&](int i, CObject3D* o) {
            const int s = source(o);
            if (!WorldObjectSelected[i] || s < 0) return;
            const std::string base = Scene.AddedObjects[s]->Name;
            // A source named "TREE0" gives the impostor the name "TREE0IMP" and the attribute text
            // IMPOSTORNAME "TREE0", which replaces any earlier text. A source that is not selected
            // lends its existing name.
            setName(o, base + "IMP");
            SetAttributeText(o, "IMPOSTORNAME \"" + base + "\"");
            changed = true;
        });
        if (changed) ADDSCRIPT("SETNAMES", text.c_str());
        break;
    }
    case 7: case 8: {
        each(false, [](int, CObject3D* o) { o->Modified = 1; });
        each(true, [&](int i, CObject3D* o) {
            o->Modified = 1;
            WorldObjectSelected[i] = 0;
            // An object without attribute text is left unselected in both modes, so mode 8 finds
            // only objects that have a text lacking the key.
            if (!o->KeyNames) return;
            const bool has = contains(o->KeyNames, text);
            if (has != (mode == 7)) return;
            WorldObjectSelected[i] = 1;
            // The switch to the added objects and to a multiple selection happens only on a match.
            // The last match becomes the current object.
            TOGGLE_ADDED = TOGGLE_SELECTION = BIDULE_SELECTED = 1;
            Scene.CurrentWorldObject = i;
        });
        search(text);
        ADDSCRIPT(mode == 7 ? "SELECTADDEDBYSCRIPT" : "SELECTADDEDBYSCRIPTLESS", text.c_str());
        pressSelection();
        break;
    }
    case 9: {
        const int t = numberOr0(text);
        std::vector<std::pair<int, CObject3D*>> rows;
        each(true, [&](int, CObject3D* o) {
            o->Modified = 1;
            // The keys are all computed before the array is rearranged, because ValueSort() looks
            // up the source by its place in that array.
            rows.emplace_back(ValueSort(o, t), o);
        });
        // Objects using the texture move to the end. Exchanging can reorder equals: keys 1a, 1b,
        // 0c come out as 0c, 1b, 1a.
        for (size_t p = 0; p < rows.size(); p++)
            for (size_t q = p + 1; q < rows.size(); q++)
                if (rows[q].first < rows[p].first) std::swap(rows[p], rows[q]);
        size_t k = 0;
        for (int i = 0; i < count(true); i++)
            if (Scene.AddedObjects[i]) (Scene.AddedObjects[i] = rows[k++].second)->Modified = 1;
        break;
    }
    // Adds the mark to matching faces of world and added objects alike; marks on other faces are
    // not cleared.
    case 10: {
        const int t = numberOr0(text);
        for (bool added : {false, true})
            each(added, [&](int, CObject3D* o) {
                o->Modified = 1;
                for (int f = 0; f < o->nFaces; f++)
                    if (o->Faces[f].nT == t) o->Faces[f].ref = 1;
            });
        ADDSCRIPT("FACES TAGTEXREF", t);
        break;
    }
    case 11: {
        const int t = numberOr0(text);
        // Unlike mode 10, this touches only the current object, taken from the list that
        // TOGGLE_ADDED selects.
        CObject3D* o = current(TOGGLE_ADDED != 0);
        if (!o) break;
        o->Modified = 1;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].nT == t) o->Faces[f].tag2 = 1;
        ADDSCRIPT("FACES SETTAGTEX", t);
        break;
    }
    case 12: {
        int v = 0;
        // The limit is applied again because OK can be pressed without Return. Without a number
        // the previous count is used.
        if (number(text, &v)) SimiliVoronoiIterations = std::min(v, 9);
        const double start = getRealTime();
        // Turns the mark 2 into 1, so that the new fragments end up as the selection. It must wait
        // until the breaking is over.
        auto fragmentsSelected = [] {
            for (int i = 0; i < count(false); i++)
                if (WorldObjectSelected[i] == 2) WorldObjectSelected[i] = 1;
        };
        if (TOGGLE_SELECTION == 1) {
            if (TOGGLE_ADDED) {
                POK_INFO("Broke function applies only to a PLAIN/EXTERIOR world object.");
            } else {
                if (POK_WAIT) POK_WAIT();
                // Fragments are added behind and marked 2: the count read before is kept.
                const int n = count(false);
                for (int i = 0; i < n; i++)
                    if (WorldObjectSelected[i] == 1 && Scene.WorldObjects[i]) SimiliVoronoi(&Scene, i);
                fragmentsSelected();
                tooltip("BREAKING OBJECTS");
            }
        } else {
            const int n = Scene.CurrentWorldObject;
            const CObject3D* o = n >= 0 && n < count(false) ? Scene.WorldObjects[n] : nullptr;
            // One object is refused when added objects are being edited, when the world is empty
            // or when its Status is 0. An index that leads to no object gets the other message.
            if (TOGGLE_ADDED || count(false) == 0 || (o && o->Status == 0)) {
                POK_INFO("Broke function applies only to a PLAIN/EXTERIOR world Object.");
            } else if (!o) {
                POK_INFO("Nothing to do with your selection.");
            } else {
                if (POK_WAIT) POK_WAIT();
                SimiliVoronoi(&Scene, n);
                fragmentsSelected();
                tooltip("BREAKING OBJECT");
                // Breaking one object started without a multiple selection, so it is switched on
                // here for the fragments.
                TOGGLE_SELECTION = 1;
                pressSelection();
            }
        }
        std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "Broked object in %3.4fs", getRealTime() - start);
        break;
    }
    case 13: {
        int v = 0;
        // Text without a number keeps the last one, and the meshes are built in either case.
        if (number(text, &v)) TextureEvictNumber = v;
        NavigationMeshes(TextureEvictNumber);
        break;
    }
    case 14: {
        // A new entry goes on its own line: "DOOR" with "TAG" added becomes "DOOR", a line break
        // and "TAG". An object without a text receives the entry alone.
        auto append = [&](CObject3D* o) {
            SetAttributeText(o, o->KeyNames ? std::string(o->KeyNames) + "\r\n" + text : text);
        };
        // Without a multiple selection the current index is looked up among the added objects,
        // whatever TOGGLE_ADDED says. With one, nothing happens unless added objects are being
        // edited.
        if (!TOGGLE_SELECTION) {
            if (CObject3D* o = current(true)) append(o);
        } else if (TOGGLE_ADDED) {
            each(true, [&](int i, CObject3D* o) {
                if (WorldObjectSelected[i]) append(o);
            });
        }
        break;
    }
    case 15: CopyUtf8(ObjectBaseName, sizeof ObjectBaseName, text.c_str()); break;
    // The whole name must be equal, case included.
    case 16: {
        int matched = 0, last = -1;
        each(true, [&](int i, CObject3D* o) {
            o->Modified = 1;
            WorldObjectSelected[i] = text == o->Name ? 1 : 0;
            if (WorldObjectSelected[i]) matched++, last = i;
        });
        if (last >= 0) Scene.CurrentWorldObject = last;
        if (matched >= 2) TOGGLE_SELECTION = BIDULE_SELECTED = 1;
        // A single match becomes the current object, not a selection of one, so its flag is
        // cleared. Two or more turn the multiple selection on, and with no match the current
        // object stays.
        if (matched == 1) WorldObjectSelected[last] = 0;
        search(text);
        ADDSCRIPT("SELECTADDEDSTRICT", text.c_str());
        pressSelection();
        break;
    }
    case 18: {
        const int to = numberOr0(text), from = Scene.CurrentWorldObject;
        // Moving an object to its own index is skipped, and so is the tooltip.
        if (to == from) break;
        if (TOGGLE_ADDED) {
            MoveAddedTo(from, to);
            tooltip("CHANGE ADDED OBJECT INDEX");
        } else {
            MoveWorldTo(from, to);
            tooltip("CHANGE WORLD OBJECT INDEX");
        }
        break;
    }
    case 19:
        if (CNode* node = pivot()) CopyUtf8(node->Name, sizeof node->Name, text.c_str());
        break;
    }
}

// The vertex poke: the first bone reference of a vertex of the current world object.
class AppStr2 : public DialogController {
public:
    AppStr2() : DialogController("appstr2", "Poke a vertex", 300, 120) {
        Label(nullptr, "Vertex:", 8, 10, 100, 22);
        Field("str_nv", "", 110, 8, 170, 22);
        Label(nullptr, "Value:", 8, 40, 100, 22);
        Field("str_ni", "", 110, 38, 170, 22);
        Button("OK", "doOk", [this] {
            const int nv = numberOr0(Text("str_nv")), ni = numberOr0(Text("str_ni"));
            CObject3D* o = TOGGLE_ADDED ? nullptr : current(false);
            // The entered value is stored multiplied by four: 5 becomes 20. Nothing is written
            // unless a world object is current and the vertex number is within its count.
            if (o && nv >= 0 && nv < o->nVertices) o->Vertices[nv].Index[0] = (unsigned short)(ni * 4);
            Close();
        }, 120, 78, 80, 24);
        Button("Cancel", "doForget", [this] { Close(); }, 208, 78, 80, 24);
    }
    void Answer(const DialogAnswer& a) override {
        if (a.kind == DialogAnswer::Values) {
            // The first value is the vertex and the second the number to store. With one value
            // only, the second field keeps the text it had.
            if (!a.values.empty()) SetText("str_nv", a.values[0]);
            if (a.values.size() > 1) SetText("str_ni", a.values[1]);
            Act("doOk");
            return;
        }
        DialogController::Answer(a);
    }
};

}  // namespace

// When the dialog is missing or the mode is out of range, end_str is set to 1, so a caller that
// waits on it does not hang.
void TextEntryC(int mode) {
    auto* c = dynamic_cast<AppStr*>(FindController("appstr"));
    if (!c || mode < 0 || mode >= APPSTR_MODES) {
        end_str = 1;
        return;
    }
    // Modes 0 and 17 are started from the texture list, so MainFrame is left alone for them.
    if (mode != 0 && mode != 17) MainFrame = 0;
    c->setParam(mode);
    c->Present();
}

namespace {

void pokeVertice() {
    if (DialogController* c = FindController("appstr2")) {
        // Both fields are emptied at each opening, so a value from the last poke cannot be applied
        // by accident.
        c->SetText("str_nv", "");
        c->SetText("str_ni", "");
        c->Present();
    }
}

}  // namespace

void RegisterTextEntryDialogs() {
    RegisterController(std::make_unique<AppStr>());
    RegisterController(std::make_unique<AppStr2>());
}

// Gives each editor command its mode. Modes 0 and 17 have no pointer here because the texture list
// calls TextEntryC() for them directly.
void SetTextEntryPointers() {
    SelectNamesC = [] { TextEntryC(1); };
    addSelectNamesC = [] { TextEntryC(4); };
    addSelectByScriptC = [] { TextEntryC(7); };
    addSelectByScriptLessC = [] { TextEntryC(8); };
    addSelectNamesStrictC = [] { TextEntryC(16); };
    NavMeshTextureC = [] { TextEntryC(13); };
    SelectTextureC = [] { TextEntryC(2); };
    SetNamesC = [] { TextEntryC(3); };
    addSelectTextureC = [] { TextEntryC(5); };
    addSetNamesC = [] { TextEntryC(6); };
    TextureSortC = [] { TextEntryC(9); };
    TextureREFC = [] { TextEntryC(10); };
    TextureTagC = [] { TextEntryC(11); };
    BrokenC = [] { TextEntryC(12); };
    addAddScriptC = [] { TextEntryC(14); };
    SetBaseNameC = [] { TextEntryC(15); };
    ChangeIndexC = [] { TextEntryC(18); };
    SetPivotNameC = [] { TextEntryC(19); };
    PokeVerticeC = pokeVertice;
}
