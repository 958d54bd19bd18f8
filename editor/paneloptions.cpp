// "Options Viewer": the view offset, the glow textures, the kinds of objects the view draws, the
// gizmo's bound, alpha test and bump sources, the frame delay, the NaN repair, the information
// overlay, the point size and the secondary scenes with their script functions.
#include "editor/panels.h"

#include "animation/keyframes.h"
#include "core/log.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/str.h"
#include "editor/editmodes.h"
#include "editor/framekeys.h"
#include "editor/objectdrawing.h"
#include "editor/picking.h"
#include "editor/quickedit.h"
#include "editor/viewframe.h"
#include "modelling/cleanup.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/variable.h"
#include "scriptlib/secondaryscenes.h"

#include <cstdio>
#include <cstring>

char PANEL2_infodecalage[512], PANEL2_infoacidulae[512];
// Three spaces are the text for an empty list; BuildSecondarySceneText writes the same when it
// finds no scene.
char str_secondary_scene[SECONDARY_SCENE_TEXT] = "   ";
int count_panel2 = 0;
// Shared results: TRUNK56 returns the first buffer, Comp and FullComp the second. The next call
// overwrites the text, so a caller copies it before calling again.
char temp_trunc_str56[1024], strcomp_str[1024];

namespace {

const char* const OPTIONS_VIEWER = "Options Viewer";

// Null when the panel or the row does not exist; callers have to allow for both.
WItem* row(WPanel* p, int code) {
    if (!p) return nullptr;
    for (int i = 0; i < p->item_count; i++)
        if (p->items[i].code == code) return &p->items[i];
    return nullptr;
}

// Buttons 1 to 3 of a three-button row latched (state below 0).
bool latched(WItem* r, int part) {
    // A row that does not exist counts as not latched, so without the panel every kind of object
    // is drawn.
    if (!r) return false;
    const int s = part == 1 ? r->aux1 : part == 2 ? r->aux2 : r->aux3;
    return s < 0;
}

// A latched button hides its kind, hence the negations. The third button of row 121 feeds a "don't
// draw" flag, so it is taken as it is.
void viewFlags(WPanel* p) {
    WItem* a = row(p, 121);
    WItem* b = row(p, 122);
    DRAW_UPDATEFRAME_WORLDOBJECTS = !latched(a, 1);
    DRAW_UPDATEFRAME_ADDITIONNALS = !latched(a, 2);
    TAG_DONTDRAWIMP = latched(a, 3);
    DRAW_UPDATEFRAME_POINTCLOUDS = !latched(b, 1);
    DRAW_UPDATEFRAME_SPLATS = !latched(b, 2);
    DRAW_UPDATEFRAME_VO = !latched(b, 3);
}

const char* typeWord(const Variable& v) {
    switch (v.type) {
    case VAR_INT: return "int";
    case VAR_FLOAT: return "float";
    case VAR_STRING: return "char*";
    case VAR_BLOCK:
        switch (v.structIndex) {
        case 0: return "vector";
        case 1: return "matrix";
        case 2: return "pixel";
        case 3: return "quaternion";
        default: return "...";
        }
    default: return "...";
    }
}

// With names the text reads "int Move(int a,float b)", without them "int Move(int,float)", and
// with no parameters "void Stop()". A resultType other than 1 or 2 is written as void.
char* prototype(Fonction* f, bool names) {
    char* s = strcomp_str;
    const size_t room = sizeof strcomp_str;
    const char* ret = f->resultType == 1 ? "int" : f->resultType == 2 ? "float" : "void";
    int used = std::snprintf(s, room, "%s %s", ret, f->name ? f->name : "");
    auto add = [&](const char* format, const char* a, const char* b) {
        // snprintf returns the length it wanted, so used can pass the buffer size once a text is
        // cut. This test then drops the later pieces and keeps the size argument from wrapping
        // round.
        if (used < 0 || (size_t)used >= room) return;
        used += std::snprintf(s + used, room - (size_t)used, format, a, b);
    };
    for (int i = 0; i < f->nbParams; i++) {
        const Variable& p = f->params[i];
        add("%s", i == 0 ? "(" : ",", "");
        if (names)
            add("%s %s", typeWord(p), p.name ? p.name : "");
        else
            add("%s%s", typeWord(p), "");
    }
    add("%s%s", f->nbParams ? ")" : "()", "");
    return s;
}

}  // namespace

char* Comp(Fonction* f) { return prototype(f, false); }
char* FullComp(Fonction* f) { return prototype(f, true); }

// Keeps the last two parts of a path if they and extra come to at most 25 characters, else the
// last part alone. For "C:/maps/town/house.zor", "town/house.zor" has 14 characters: an extra of
// 10 keeps it, an extra of 12 leaves "house.zor". A path with fewer than two separators after its
// first character comes back whole, whatever its length.
char* TRUNK56(const char* path, int extra) {
    const char* result = path;
    const int n = (int)std::strlen(path);
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    int last = -1;
    for (int i = n - 1; i >= 1; i--)
        if (sep(path[i])) {
            last = i;
            break;
        }
    if (last >= 1) {
        // Steps over doubled separators, so that "town//house.zor" is split once and not into an
        // empty part.
        int k = last - 1;
        while (k >= 1 && sep(path[k])) k--;
        int before = -1;
        for (int i = k; i >= 1; i--)
            if (sep(path[i])) {
                before = i;
                break;
            }
        if (before >= 1) {
            const char* candidate = path + before + 1;
            result = (int)std::strlen(candidate) + extra > 25 ? path + last + 1 : candidate;
        }
    }
    std::snprintf(temp_trunc_str56, sizeof temp_trunc_str56, "%s", result);
    return temp_trunc_str56;
}

// Packs the prototypes one after another, each with its ending zero, and returns how many were
// written. A negative n means AnimProg; an n out of range or an empty slot gives 0.
int FunctionsSecondaryScene(int n, char* buffer, int room) {
    Program* p = nullptr;
    if (n < 0)
        p = AnimProg;
    else if (n < SECONDARY_SCENES && SCENES[n])
        p = SCENES[n]->Program;
    if (!p || !buffer || room <= 0) return 0;
    int count = 0, used = 0;
    for (Fonction* f = p->functions; f; f = f->next) {
        if (f->builtinKind != 0) continue;
        const char* text = FullComp(f);
        const int len = (int)std::strlen(text) + 1;
        // The first text that does not fit ends the list, even if a later one would. With a room
        // of 20, two texts of 9 characters fill it exactly, as each takes 10 with its zero.
        if (used + len > room) break;
        std::memcpy(buffer + used, text, (size_t)len);
        used += len;
        count++;
    }
    return count;
}

void BuildSecondarySceneText() {
    char* out = str_secondary_scene;
    const int room = SECONDARY_SCENE_TEXT;
    int used = 0;
    out[0] = 0;
    // Whole lines only: a line that would not fit ends the list.
    auto append = [&](const char* text) {
        const int len = (int)std::strlen(text);
        // The >= keeps one byte for the ending zero.
        if (used + len >= room) return false;
        std::memcpy(out + used, text, (size_t)len + 1);
        used += len;
        return true;
    };
    WItem* develop = row(GetPanelByName(OPTIONS_VIEWER), 31);
    bool full = false;
    for (int i = 0; i < SECONDARY_SCENES && !full; i++) {
        SecondaryScene* s = SCENES[i];
        if (!s || !s->Scene) continue;
        ZOR* z = s->Scene;
        double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
        z->GetObjectsUsage(a, b, c, d, e, f);
        char objects[128], textures[128], sizes[260];
        std::snprintf(objects, sizeof objects, "%s", strsize(a + b + c + d + e + f));
        std::snprintf(textures, sizeof textures, "%s", strsize(z->GetTexturesUsage(1)));
        std::snprintf(sizes, sizeof sizes, "%s/%s", objects, textures);
        // The length of the sizes is passed as extra, so name and sizes share the 25-character
        // limit and the name gives way first.
        const char* name = TRUNK56(z->Name, (int)std::strlen(sizes));
        char line[1400];
        // A leading @ marks a scene whose FromScript is set.
        std::snprintf(line, sizeof line, s->FromScript ? "@%d \"...%s\" %d/%d %s\n" : "%d \"...%s\" %d/%d %s\n", i, name,
                      z->NbWorldObjects, z->NbAddedObjects, sizes);
        if (!append(line)) break;
        // The functions are listed under a scene only while row 31 has the value 1.
        if (develop && develop->value == 1 && s->Program) {
            int listed = 0;
            for (Fonction* fn = s->Program->functions; fn; fn = fn->next) {
                if (fn->builtinKind != 0) continue;
                char l[1100];
                std::snprintf(l, sizeof l, "  %s\n", Comp(fn));
                if (!append(l)) {
                    full = true;
                    break;
                }
                listed++;
            }
            // A blank line closes the function list, and "(...)" stands in for an empty one.
            // Failure to append either also ends the outer loop.
            if (!full) full = !append(listed ? "\n" : "(...)\n");
        }
    }
    if (!out[0]) std::snprintf(out, (size_t)room, "   ");
}

void ManagePanel2() {
    GetPanelByName(OPTIONS_VIEWER);
    // The old count is tested before it goes up, so from 0 the list is rebuilt on the 65th call
    // and then every 65 calls. The two texts below are renewed on every call.
    if (count_panel2++ >= 64) {
        count_panel2 = 0;
        BuildSecondarySceneText();
    }
    std::snprintf(PANEL2_infodecalage, sizeof PANEL2_infodecalage, "Decal: (%3.3f,%3.3f,%3.3f)", Decalage.x, Decalage.y,
                  Decalage.z);
    std::snprintf(PANEL2_infoacidulae, sizeof PANEL2_infoacidulae, "%s",
                  Scene.Overglow ? "Full textures for Glow" : "No Overglow");
}

void command_panel2(unsigned code) {
    WPanel* p = GetPanelByName(OPTIONS_VIEWER);
    // Done before the button test, so the view follows the latched buttons even on calls without a
    // click.
    viewFlags(p);
    if (!Bouton[0]) return;
    ZOR& z = Scene;
    auto value = [&](int c) {
        WItem* r = row(p, c);
        return r ? r->value : 0;
    };
    // The codes are row numbers times 256: row 15 gives 3840, row 120 gives 30720.
    switch (code) {
    case 1792: Decalage.Init(0, 0, 0); break;
    case 2560: z.ShiftTexture(!z.Overglow); break;
    case 3072:
        SKIP_RENDERSCENE = 0;
        ZOBIOS = 0;
        TAG_CAMERA = 0;
        TAG_ATTACH_CAMERA = -1;
        TAG_ATTACH_TARGET = -1;
        break;
    case 3328:
        if (!ANIM) ClearSecondaryScenes();
        break;
    case 3840:
        z.bumpSource = value(15);
        // The choice is stored as it is, but only the value 1 passes 1 on; every other value
        // passes 0.
        z.TextureNTplusONEorBump(z.bumpSource == 1 ? 1 : 0);
        break;
    case 4096: z.RawRetention = value(16); break;
    case 6400: {
        CObject3D** table = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
        const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
        bool repaired = false;
        if (TOGGLE_SELECTION) {
            // CleanNaN stands to the left of ||, so it runs for each selected object even after
            // one has been repaired.
            for (int i = 0; i < n && i < 8192; i++)
                if (WorldObjectSelected[i] && table[i]) repaired = CleanNaN(table[i]) || repaired;
        } else if (z.CurrentWorldObject >= 0 && z.CurrentWorldObject < n && table[z.CurrentWorldObject]) {
            repaired = CleanNaN(table[z.CurrentWorldObject]) != 0;
        }
        if (repaired) POK_INFO("Found incorrect vertices.(Nan)");
        return;  // a held button repeats the cleaning
    }
    case 7680: TOGGLE_INFOS_USER_FRIENDLY = TOGGLE_INFOS_USER_FRIENDLY ? 0 : 1; break;
    case 30720: ENABLEALPHATEST = value(120); break;
    case 32000: quickedit_bounding_ground = value(125); break;
    default: return;
    }
    // The handled cases that break come here and use up the click; an unknown code returns with
    // the button still set.
    Bouton[0] = 0;
}

// Unlatches the six buttons, then has viewFlags work the flags out again, so everything is drawn.
// This holds without the panel too.
void reset_updateframe_draw() {
    WPanel* p = GetPanelByName(OPTIONS_VIEWER);
    for (int c : {121, 122})
        if (WItem* r = row(p, c)) r->aux1 = r->aux2 = r->aux3 = 0;
    viewFlags(p);
}
