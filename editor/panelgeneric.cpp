// Panels written as scripts: each file of the program's data folder Panels/ whose name contains
// ".panel" is compiled against the panel table TranslatePanel; its OPEN builds the panel's rows
// and its LOOP runs on every click, with the clicked row and part in COMMAND and PARAM. Files are
// outside input: every limit is checked and a file that breaks one adds no panel (logged).
#include "editor/panels.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "modelling/genparams.h"
#include "platform/shell/userfolder.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "scriptlib/script_gencommands.h"
#include "scriptlib/script_objects.h"

// The script reader names a member TEST, which other sources of a batch may define as a macro.
#pragma push_macro("TEST")
#undef TEST
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/translation.h"
#include "script/variable.h"
#include "script/virtualtextfile.h"
#pragma pop_macro("TEST")

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <vector>

// Parallel to PANEL_panels: slot k holds a script's program and the panel it built. Slots below
// nPANELprog are in use.
Program* PANEL_progs[PANEL_SCRIPTS];
WPanel* PANEL_panels[PANEL_SCRIPTS];
int nPANELprog = 0;
// The panel that the script functions below act on. It must be set before a script runs; with
// null, init, add, modify and getValue do nothing.
WPanel* PANEL = nullptr;
// The slot of the script being run, or -1 when there is none.
int NPANEL = -1;
// Bound by address in TranslatePanel, so a script reads the values of the current click without
// being compiled again.
int VAR_COMMAND = 0, VAR_PARAM = 0;

namespace {

// The constants' values (bound by address).
int K_KINDS[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// TranslatePanel picks these by position, so reordering the array would silently give the script
// names other values.
int K_MODES[15] = {1, 2, 8192, 16384, 4096, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
int K_VOID = -1;
int K_WORLD[4] = {0, 1, 2, 55};
// The GLASS value 4 is the kind that showKind in panelcreate.cpp lights as "Glass"; the K_SHAPES
// entries 0, 5 and 6 likewise match showShape.
int K_ADDED[4] = {0, 1, 2, 4};
int K_SHAPES[7] = {0, 1, 2, 3, 4, 5, 6};
float K_PI = 3.1415925f;

// The selected added object, null outside added mode or without a valid selection.
CObject3D* selectedAdded() {
    const int s = Scene.CurrentWorldObject;
    if (!TOGGLE_ADDED || s < 0 || s >= Scene.NbAddedObjects) return nullptr;
    return Scene.AddedObjects[s];
}

// The row of PANEL whose code base is index, null when none.
WItem* panelRow(int index) {
    // The test of PANEL inside the condition makes a null panel yield no row. If two rows share a
    // code, the first is returned.
    for (int i = 0; PANEL && i < PANEL->item_count; i++)
        if (PANEL->items[i].code == index) return &PANEL->items[i];
    return nullptr;
}

// Texts that the panel keeps pointing at: the labels and the title live as long as the panel.
const char* keep(const char* text) {
    static std::list<std::string> kept;  // its texts never move
    // Nothing is erased, so the returned pointer stays good until the program ends. A vector would
    // not do: growing moves its strings, and short ones keep their characters inside the string
    // object.
    kept.emplace_back(text ? text : "");
    return kept.back().c_str();
}

// The script's way of consuming the click. While Bouton[0] stays set, a further call of
// command_generic_panel runs LOOP again.
int pOk(Variable*) {
    Bouton[0] = 0;
    return 0;
}
int pInit(Variable* a) {
    // Replaces the title that LoadPanel gave from the file's name.
    if (PANEL) PANEL->init(keep(a[0].text), 1, 0, &Render, &font, &fontzg);
    return 0;
}
int pAdd(Variable* a) {
    // A panel full of rows takes no more (the panel refuses them).
    if (PANEL) PANEL->add(keep(a[0].text), a[1].intValue, (uint32_t)a[2].intValue);
    return 0;
}
int pAdd6(Variable* a) {
    // The arguments follow the prototype in the table: start value, the two ends of the range,
    // then the drawing mask.
    if (PANEL) PANEL->add(keep(a[0].text), a[1].intValue, a[2].intValue, a[3].intValue, a[4].intValue, a[5].intValue);
    return 0;
}
// Overwrites all four fields at once, so a script that wants to change one must pass the present
// values of the others, which getValue returns. An unknown index is ignored.
int pModify(Variable* a) {
    if (WItem* it = panelRow(a[0].intValue)) {
        it->value = a[1].intValue;
        it->aux1 = a[2].intValue;
        it->aux2 = a[3].intValue;
        it->aux3 = a[4].intValue;
    }
    return 0;
}
// Selector 0 reads the value and 1 to 3 the three aux fields. A missing row or another selector
// also gives 0, which a script cannot tell from a stored 0.
int pGetValue(Variable* a) {
    WItem* it = panelRow(a[0].intValue);
    if (!it) return 0;
    switch (a[1].intValue) {
    case 0: return it->value;
    case 1: return it->aux1;
    case 2: return it->aux2;
    case 3: return it->aux3;
    default: return 0;
    }
}
// The selected added object's attribute text with str before (first) or after it.
int addString(Variable* a, bool first) {
    CObject3D* o = selectedAdded();
    // A morphing object's text holds its keys' names: it is not an attribute text to edit.
    if (!o || o->nKeys > 0) return 0;
    const char* str = a[0].text ? a[0].text : "";
    const char* old = o->KeyNames;
    // With old text "A" and new "B" the result is "B", line break, "A" when first is set,
    // otherwise "A", line break, "B". Without old text it is "B" and a line break.
    std::string text = old && old[0] ? (first ? std::string(str) + "\r\n" + old : std::string(old) + "\r\n" + str)
                                     : std::string(str) + "\r\n";
    // The text is kept in 2,048 bytes.
    if (text.size() > 2047) text.resize(2047);
    // The zeroed block supplies the terminator, since at most 2047 bytes are copied into it.
    char* room = (char*)std::calloc(2048, 1);
    // Without memory the object keeps its old text, because nothing has been freed yet.
    if (!room) return 0;
    std::memcpy(room, text.data(), text.size());
    // old points into this block, so it may be freed only now that text holds its own copy.
    // KeyNames must come from the malloc family.
    std::free(o->KeyNames);
    o->KeyNames = room;
    return 0;
}
int pAddAtBegin(Variable* a) { return addString(a, true); }
int pAddString(Variable* a) { return addString(a, false); }
int pResetString(Variable*) {
    // A morphing object is left alone here too, as its keys' names live in the same field.
    if (CObject3D* o = selectedAdded(); o && o->nKeys == 0) {
        std::free(o->KeyNames);
        o->KeyNames = nullptr;
    }
    return 0;
}
// Writes the field directly. ManagePanelAttribs reads it back each frame while the object stays
// current, which moves the marks of the attributes panel.
int pSetStatus(Variable* a) {
    if (CObject3D* o = selectedAdded()) o->Status = a[0].intValue;
    return 0;
}
int pSetProp(Variable* a) {
    // selectedAdded proves the index valid before it is used as a subscript. The mask fits the
    // number into the table's byte: 261 is stored as 5.
    if (selectedAdded() && Scene.AddedCollisionShape)
        Scene.AddedCollisionShape[Scene.CurrentWorldObject] = (unsigned char)(a[0].intValue & 255);
    return 0;
}
int pDo(Variable*) { return 0; }
int pSendMessage(Variable* a) {
    // The offset keeps script messages apart from the small values that command_create posts:
    // message 5 becomes 1000005, while the panel's own are 0 to 3.
    command_act = 1000000 + a[0].intValue;
    return 0;
}
int pGenScriptDo(Variable*) {
    // Called before the first command, so the backup precedes the changes of the whole batch. The
    // hook may be unset.
    if (backup_undo) backup_undo(-666, 0);
    // Bounded by the array size as well as by the counter.
    for (int i = 0; i < nscript_panel_commands && i < SCRIPT_PANEL_COMMANDS; i++) {
        char line[SCRIPT_PANEL_COMMAND_SIZE];
        // Works on a copy, so the stored command stays as it is whatever script_command does with
        // the line. The forced last byte ends a command that fills its slot.
        std::memcpy(line, script_panel_command[i], sizeof line);
        line[sizeof line - 1] = 0;
        script_command(line, &Scene);
    }
    PGActif.style = 0;
    PGActif.application = 0;
    return 0;
}

// An integer row: the third field is the address the script reads through. A float uses the fourth
// field instead, as PI does.
#define PK(name, value) {Entier, name, value, nullptr, nullptr, nullptr, nullptr}
// A function returning int sits in the fifth field. One returning float goes in the sixth, which
// is why getWeight is written out in full.
#define PP(proto, fn) {Proc, proto, nullptr, nullptr, fn, nullptr, nullptr}

}  // namespace

// The table has two sections, each closed by a row of type -1: first constants and variables, then
// functions. A new name must go before the end row of its section, and the total must fit
// PANEL_TABLE_ROWS. The prototypes carry the argument types, so add can appear twice with
// different parameters, and the function behind a row must read its arguments in the prototype's
// order. BOX, MESH and FULLMESH appear twice with the same addresses, so either row gives the same
// value.
TranslationVars TranslatePanel[PANEL_TABLE_ROWS] = {
    PK("", nullptr),
    PK("COMMAND", &VAR_COMMAND), PK("PARAM", &VAR_PARAM),
    PK("PROP_TEXT", &K_KINDS[0]), PK("PROP_BUTTON", &K_KINDS[1]), PK("PROP_SEPARATOR", &K_KINDS[2]),
    PK("PROP_3BUTTONS", &K_KINDS[3]), PK("PROP_2BUTTONS", &K_KINDS[4]), PK("PROP_CTEXT", &K_KINDS[5]),
    PK("PROP_CSTEXT", &K_KINDS[6]), PK("PROP_BUTTON_CHECK", &K_KINDS[7]), PK("PROP_3BUTTONS_CHECK", &K_KINDS[8]),
    PK("PROP_2BUTTONS_CHECK", &K_KINDS[9]), PK("PROP_SLIDER", &K_KINDS[10]), PK("PROP_SWITCH", &K_KINDS[11]),
    PK("PANEL_OBJNULL", &K_MODES[0]), PK("PANEL_WORLD", &K_MODES[1]), PK("PANEL_SELECTFACES", &K_MODES[2]),
    PK("PANEL_SELECTVERTEX", &K_MODES[3]), PK("PANEL_LIGHTS", &K_MODES[4]), PK("PANEL_ADDED", &K_MODES[5]),
    PK("PANEL_NKEYS", &K_MODES[6]), PK("PANEL_OBJ", &K_MODES[7]), PK("PANEL_SELPREV", &K_MODES[8]),
    PK("PANEL_MAPPEREDIT", &K_MODES[9]), PK("PANEL_SPRAY", &K_MODES[10]), PK("PANEL_BONES", &K_MODES[11]),
    PK("PANEL_NODING", &K_MODES[12]), PK("PANEL_NOTBONES", &K_MODES[13]), PK("PANEL_SPRAYBUMP", &K_MODES[14]),
    PK("PANEL_VOID", &K_VOID),
    PK("EMPTY", &K_WORLD[0]), PK("PLAIN", &K_WORLD[1]), PK("EXTERIOR", &K_WORLD[2]), PK("PROJECT", &K_WORLD[3]),
    PK("BREAKABLE", &K_ADDED[0]), PK("UNBREAKABLE", &K_ADDED[1]), PK("FIXED", &K_ADDED[2]), PK("GLASS", &K_ADDED[3]),
    PK("BOX", &K_SHAPES[0]), PK("MESH", &K_SHAPES[5]), PK("FULLMESH", &K_SHAPES[6]),
    PK("BOX", &K_SHAPES[0]), PK("CYL_X", &K_SHAPES[1]), PK("CYL_Y", &K_SHAPES[2]), PK("CYL_Z", &K_SHAPES[3]),
    PK("SPHERE", &K_SHAPES[4]), PK("MESH", &K_SHAPES[5]), PK("FULLMESH", &K_SHAPES[6]),
    {Flottant, "PI", nullptr, &K_PI, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    PP("int ok()", pOk),
    PP("int init(char *name)", pInit),
    PP("int add(char *name,int type,int drawing)", pAdd),
    PP("int add(char *name,int type,int var,int range0,int range1,int drawing)", pAdd6),
    PP("int modify(int index,int act,int st1,int st2,int st3)", pModify),
    PP("int getValue(int index,int value)", pGetValue),
    PP("int AddAddedStringAtBegin(char *str)", pAddAtBegin),
    PP("int ResetAddedString()", pResetString),
    PP("int AddAddedString(char *str)", pAddString),
    PP("int SetAddedStatus(int n)", pSetStatus),
    PP("int SetAddedProp(int n)", pSetProp),
    PP("int Do(int fn_id)", pDo),
    PP("int SendMessage(int msg_id)", pSendMessage),
    PP("int GenScriptClean()", script_panel_genscriptclean),
    PP("int GenScriptAdd(char *op)", script_panel_genscriptaddop),
    PP("int GenScriptDo()", pGenScriptDo),
    PP("int newObject(int nv,int nf)", script_new_object),
    PP("int newObjectWorld(int nv,int nf)", script_new_object_w),
    PP("int newObjectAdded(int nv,int nf)", script_new_object_a),
    PP("int modifyObject(int wo,int nv,int nf)", script_modify_object),
    PP("int newSphere(float r,int def)", script_new_sphere),
    PP("int newCube(float x,float y,float z)", script_new_cube),
    PP("int newGrid(float x,float y,int def)", script_new_grid),
    PP("int newTore(float r1,float r2,int def)", script_new_tore),
    PP("int selectObject(int wo)", script_select_object),
    PP("int selectWorldObject(int wo)", script_select_world),
    PP("int setTagShadow(int onoff)", script_settagshadow),
    PP("int getnbVertices()", script_get_vertices),
    PP("int getnbFaces()", script_get_faces),
    PP("int setStatus()", script_set_status),
    {Proc, "float getWeight(int nv,int i)", nullptr, nullptr, nullptr, script_get_weight, nullptr},
    PP("int getIndex(int nv,int i)", script_get_index),
    PP("int setWeight(int nv,int i,float value)", script_set_weight),
    PP("int setIndex(int nv,int i,int value)", script_set_index),
    PP("int inverseOrientation()", script_invorientation),
    PP("int setEnvMap(int onoff)", script_envmap),
    PP("int getNormalFace(int n,vector v)", script_face_normal2),
    PP("int getFaceV0(int n)", script_face_i0),
    PP("int getFaceV1(int n)", script_face_i1),
    PP("int getFaceV2(int n)", script_face_i2),
    PP("int getVertex(int n,vector v)", script_get_vertice2),
    PP("int getNormal(int n,vector n)", script_get_normal2),
    PP("int getMap(int n,vector m)", script_get_map2),
    PP("int getVertexMap(int n,char* _x,char* _y)", script_get_map),
    PP("int setVertice(int n,vector v)", script_set_vertice),
    PP("int setVertex(int n,vector v)", script_set_vertice),
    PP("int relaxation(int N,float len)", script_relaxation),
    PP("int relaxationMesh(int N)", script_relaxation_mesh),
    PP("int relaxationMeshMelt(int N)", script_relaxation_mesh2),
    PP("int setVerticeMap(int n,float u,float v)", script_set_vertice_map),
    PP("int setVertexMap(int n,float u,float v)", script_set_vertice_map),
    PP("int setFace(int n,int i0,int i1,int i2)", script_set_face),
    PP("int setFaceQuad(int n,int i0,int i1,int i2,int i3)", script_set_face_carre),
    PP("int setFaceRef(int n,int ref)", script_set_ref),
    PP("int setFaceTag(int n,int tag)", script_set_tag),
    PP("int setFaceTexture(int n,int nt)", script_set_facetexture),
    PP("int setFaceTexture2(int n,int nt)", script_set_facetexture2),
    PP("int getFaceTexture(int n)", script_get_facetexture),
    PP("int getFaceTexture2(int n)", script_get_facetexture2),
    PP("int prepareObject()", script_prepare),
    PP("int default()", script_setdefault),
    PP("int backupObject()", script_backup_object),
    PP("int retrieveObject()", script_retrieve_object),
    PP("int calculateNormals()", script_normals),
    PP("int tagCoplanar(int nf,int tag)", script_tagcoplanar),
    PP("int tagRecurs(int nf,int tag)", script_tagrecurs),
    PP("int tesselate()", script_tesselate),
    PP("int centered()", script_centered),
    PP("int boundCentered()", script_boundcentered),
    PP("int tesselateSelected(int tag)", script_tesselatesel),
    PP("int RTPatch(int sign)", script_RTPatch),
    PP("int setName(char *s)", script_setname),
    PP("int initKeys(int nkeys)", script_init_keys),
    PP("int setVertexKey(int n,int k,vector v)", script_set_vertice_key),
    PP("int resetTag()", script_resettag),
    PP("int getTag(int n)", script_gettag),
    PP("int getRef(int n)", script_getref),
    PP("int setCoo(float x,float y,float z)", script_setcoo),
    PP("int setRot(float x,float y,float z)", script_setrot),
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Just the end mark: panel scripts get no classes.
TranslationClass Classpanel[1] = {{-1, nullptr}};

// Messages of the panel scripts' loading (the log reads them; tests too).
std::vector<std::string> PanelScriptLog;

namespace {

void say(const std::string& text) {
    PanelScriptLog.push_back(text);
    std::fprintf(stderr, "kestomar: %s\n", text.c_str());
}

// Runs f of the script in slot k with PANEL its panel; a run-time error is said and cleared.
void run(int k, Fonction* f) {
    // PANEL is the caller's task; this function sets the slot number alone.
    if (!f) return;
    NPANEL = k;
    f->intExecute(nullptr, nullptr);
    // The error flag is shared by the scripts, so it is cleared here; otherwise the next script
    // would be reported for this one's error.
    if (SCRIPT_RUNTIME_ERROR.load()) {
        say("panel script " + std::to_string(k) + ": a run-time error stopped it");
        ClearScriptRuntimeError();
    }
}

}  // namespace

// A slot and a panel are taken only after the script has compiled, so the earlier returns leave
// the tables untouched. The reason for a refusal goes to the log, except for a null argument.
bool LoadPanel(const char* folder, const char* name) {
    if (!folder || !name) return false;
    if (nPANELprog >= PANEL_SCRIPTS) {
        say(std::string("panel script '") + name + "' not loaded: " + std::to_string(PANEL_SCRIPTS) + " are loaded already");
        return false;
    }
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        say("panel script '" + path + "' cannot be read");
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
        // Stops as soon as the limit is passed, so a huge file costs at most one buffer more than
        // the limit. The refusal itself comes after the file is closed.
        if (text.size() > PANEL_SCRIPT_TEXT) break;
    }
    // Read before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        say("panel script '" + path + "' cannot be read");
        return false;
    }
    if (text.size() > PANEL_SCRIPT_TEXT) {
        say("panel script '" + path + "' not loaded: longer than " + std::to_string(PANEL_SCRIPT_TEXT) + " characters");
        return false;
    }
    text.resize(std::strlen(text.c_str()));  // the text ends at its first zero byte
    const std::string wrapped = "{\n" + text + "\n}\n";
    Program* p = new Program(16);
    p->SetNBArrays(16, 512);
    bool linked = false;
    std::vector<std::string> errors;
    {
        // The debug settings and the message list are global to script compiling, so the lock is
        // held from switching them on until the messages are copied and the list is emptied.
        std::lock_guard<std::recursive_mutex> compiling(ScriptCompileLock());
        ActiveDebug(2);
        SetDebugFileName("");
        VirtualTextFile file;
        file.Mem(wrapped.c_str());
        p->ReadProgramFromFile(&file);
        file.Free();
        // Linking is tried only if reading left no message. Errors from either step end up in the
        // same list.
        if (!list_debug_strings.first) linked = p->Prepare(TranslatePanel, Classpanel);
        // Copied into strings of their own before CleanDebug empties the list they come from.
        for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) errors.push_back(e->data);
        CleanDebug();
        ActiveDebug(0);
    }
    // Both OPEN and LOOP are required: the first builds the rows, the second answers the clicks.
    if (!linked || !errors.empty() || !p->openFunction || !p->loopFunction) {
        say("panel script '" + path + "' not loaded: it does not compile" + (errors.empty() ? "" : ": " + errors[0]));
        p->Release();
        delete p;
        return false;
    }
    // The count is raised at the very end, so while OPEN runs this slot is filled but not yet
    // counted.
    const int k = nPANELprog;
    PANEL_progs[k] = p;
    WPanel* panel = newPanel();
    // Set before OPEN runs, because the script's init and add work on PANEL.
    PANEL = panel;
    PANEL_panels[k] = panel;
    // A title the script does not give: the file's name.
    panel->init(keep(name), 1, 0, &Render, &font, &fontzg);
    // A run-time error in OPEN is logged but does not undo the load: the panel stays with the rows
    // added so far, and the result is still true.
    run(k, p->openFunction);
    NPANEL = -1;
    panel->excluded = 1;
    nPANELprog++;
    return true;
}

void InitGenericPanels() {
    char folder[1200];
    std::snprintf(folder, sizeof folder, "%s/data/Panels", bundleurl);
    // The returned count is not needed here; a missing folder simply means no script panels.
    LoadPanels(folder);
}

int LoadPanels(const char* folder) {
    DIR* d = opendir(folder);
    if (!d) return 0;
    std::vector<std::string> names;
    // The name is copied into a string, since the next readdir may reuse the entry. The match can
    // be anywhere in the name, so "a.panel.old" is taken as well as "a.panel".
    while (dirent* e = readdir(d))
        if (std::strstr(e->d_name, ".panel")) names.push_back(e->d_name);
    closedir(d);
    // The file system's order is no order: the names sorted give every start the same column.
    std::sort(names.begin(), names.end());
    int loaded = 0;
    // A file that fails is skipped and the rest go on. When there are more scripts than slots, the
    // last names in sorted order are left out.
    for (const std::string& n : names) loaded += LoadPanel(folder, n.c_str()) ? 1 : 0;
    return loaded;
}

void command_generic_panel(WPanel* panel, unsigned code) {
    // 0xffffffff stands for no row hit; without a pressed button there is nothing to run either.
    if (code == 0xffffffffu || !Bouton[0]) return;
    // Code 1283 is 5*256 + 3, so the script sees COMMAND 5 and PARAM 3.
    VAR_COMMAND = (int)((code / 256) % 256);
    VAR_PARAM = (int)(code % 256);
    // The slot is looked up by panel pointer. A panel that no script built leaves NPANEL at -1 and
    // ends the call.
    NPANEL = -1;
    for (int k = 0; k < nPANELprog; k++)
        if (PANEL_panels[k] == panel) NPANEL = k;
    PANEL = panel;
    if (NPANEL < 0) return;
    const int k = NPANEL;
    // An optional hook, called once per click before the script runs, not once per object.
    if (POK_WAIT) POK_WAIT();
    Fonction* loop = PANEL_progs[k]->loopFunction;
    if (!TOGGLE_SELECTION) {
        run(k, loop);
        return;
    }
    // With a multiple selection LOOP runs once for each selected object, made current in turn,
    // because functions such as selectedAdded look at the current one. The old index is put back
    // afterwards, whatever the script selected meanwhile.
    const int kept = Scene.CurrentWorldObject;
    // Taken before the loop, so objects that the script appends are not visited. Bouton[0] is not
    // tested again either: an ok() in the first run does not stop the others.
    const int n = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    for (int i = 0; i < n && i < 8192; i++)
        if (WorldObjectSelected[i]) {
            Scene.CurrentWorldObject = i;
            run(k, loop);
        }
    Scene.CurrentWorldObject = kept;
}

void FreeGenericPanels() {
    for (int k = 0; k < nPANELprog; k++)
        if (PANEL_progs[k]) {
            // Release comes before delete, as on LoadPanel's failure path.
            PANEL_progs[k]->Release();
            delete PANEL_progs[k];
            PANEL_progs[k] = nullptr;
        }
    // With the count at 0 a press on a script panel no longer matches a slot, so the freed
    // programs cannot be run. The panels themselves are not freed here.
    nPANELprog = 0;
}
