// "Mapper/Painting": the settings of the texture spray, the mesh brush and the mapping editor
// (their tools read the globals), the mapping commands, the mirroring of the current object and
// the 7 x 7 smoothing of a bump slot's heights.
#include "editor/panels.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/vector.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/shortcuts.h"
#include "editor/tool_spray.h"
#include "editor/toolwindows.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "modelling/brushing.h"
#include "modelling/spray.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const MAPPER = "Mapper/Painting";

// The 7 x 7 weights of the smoothing (they add up to 128).
WItem* mapperRow(int code) { return PanelRow(MAPPER, code); }

// Just the lowest bit is tested: an odd value becomes 0 and an even one 1, so 3 gives 0 and 2
// gives 1. The result is 0 or 1 whatever the global held before.
void flip(int& global) { global = (global & 1) == 0 ? 1 : 0; }

// A radio row: the global becomes part p, or 0 when it already was; the row shows it.
void radio(int code, int p, int& global) {
    global = global == p ? 0 : p;
    // The three parts are rewritten from the global, so at most one stays lit (-10) whatever the
    // click did to the row. Without the row, the global has still changed.
    if (WItem* it = mapperRow(code)) {
        it->aux1 = global == 1 ? -10 : 0;
        it->aux2 = global == 2 ? -10 : 0;
        it->aux3 = global == 3 ? -10 : 0;
    }
    BRUSH_UPDATE_OBJ = 1;
}

// Replaces the current object by its positive half along one axis, joined to that half's mirror
// image. The axis is 0, 1 or 2 and indexes x, y or z from &Stok.x, which needs the three floats to
// lie side by side.
void mirror(int axis) {
    if (backup_undo) backup_undo(888111, 0);
    ZOR& z = Scene;
    const int s = z.CurrentWorldObject;
    CObject3D** table = TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
    const int n = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    // An index outside the table names no object.
    if (s < 0 || s >= n || !table[s]) return;
    CObject3D* o = table[s];
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        bool positive = false;
        // One vertex beyond SMALLF is enough, so a face that straddles the plane is tagged whole:
        // x values of -1, 3 and -2 give tag 1. A face on the plane or behind it gets 0.
        for (int v : {face.v0, face.v1, face.v2}) positive = positive || (&o->Vertices[v].Stok.x)[axis] > SMALLF;
        o->Faces[f].tag = positive ? 1 : 0;
    }
    // The duplicate is made while the original still exists. On null the original stays in the
    // table, with just its tags changed.
    CObject3D* half = o->DuplicateSelected2(1);
    if (!half) return;
    // From here until the last line table[s] points at a deleted object, so nothing in between may
    // go through the table.
    o->Free();
    delete o;
    CObject3D* copy = half->Duplicate2();
    // Negating one coordinate, such as (2, 1, 0) to (-2, 1, 0) for axis 0, reverses the winding of
    // each triangle. InverseOrientation has to follow so that the mirrored faces do not end up
    // inside out.
    for (int i = 0; i < copy->nVertices; i++) (&copy->Vertices[i].Stok.x)[axis] *= -1.0f;
    copy->InverseOrientation();
    half->Add(copy);
    copy->Free();
    delete copy;
    half->CalculateNormals(-1);
    half->Modified = 1;
    table[s] = half;
}

void smoothBump() {
    // Clearing the button before the tests uses up the click even when a test refuses it, so the
    // smoothing does not run again while the button is held.
    Bouton[0] = 0;
    const int slot = NT_NUM_BUMPMAP;
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    for (auto& entry : undo_manager) {
        entry[1].Free();
        entry[1].slot = -1;
    }
    InfoTexture& bump = Scene.Bumps[slot];
    if (!bump.pixels || bump.width <= 0 || bump.height <= 0) return;
    // The heights are smoothed in place and the same buffer then goes to CreateBumpMap; the other
    // order would build the map from the old heights.
    CalculeBigSmooth(bump.pixels, bump.width, bump.height);
    Scene.CreateBumpMap(slot, bump.pixels, bump.width, bump.height);
    InfoTexture& backup = Scene.BackupBumps[slot];
    // The pointer becomes null while used keeps its value. A later pass then calls free on null,
    // which does nothing.
    if (backup.used) std::free(backup.pixels);
    backup.pixels = nullptr;
}

}  // namespace

namespace {

// A byte near the border: the weights of the taps inside the map.
unsigned char borderSmooth(const unsigned char* map, int width, int height, int i, int j) {
    // The offsets are cut so that i + di and j + dj stay inside the map: with a height of 100, row
    // 1 gives -1 to 3 and row 99 gives -3 to 0.
    const int r0 = std::max(0, i - 3) - i, r1 = std::min(height - 1, i + 3) - i;
    const int c0 = std::max(0, j - 3) - j, c1 = std::min(width - 1, j + 3) - j;
    int sum = 0, weights = 0;
    for (int di = r0; di <= r1; di++) {
        const unsigned char* line = map + (size_t)(i + di) * (size_t)width + j;
        const int* w = BIG_SMOOTH_WEIGHTS[di + 3] + 3;
        for (int dj = c0; dj <= c1; dj++) {
            sum += w[dj] * line[dj];
            // Dividing by the weights really used keeps a flat area flat up to its edge: bytes of
            // 200 give 200 * weights / weights = 200. A fixed 128 would lower the heights along
            // the border.
            weights += w[dj];
        }
    }
    return (unsigned char)(weights > 0 ? sum / weights : map[(size_t)i * width + j]);
}

// Evaluated at compile time. Each weight is compared with its mirror across the middle row and the
// middle column, so [1][2] must equal [5][2] and [1][4]. A kernel edited out of symmetry stops the
// build, because interiorRow reads just one side of it.
constexpr bool symmetric() {
    int total = 0;
    for (int a = 0; a < 7; a++)
        for (int b = 0; b < 7; b++) {
            if (BIG_SMOOTH_WEIGHTS[a][b] != BIG_SMOOTH_WEIGHTS[6 - a][b] ||
                BIG_SMOOTH_WEIGHTS[a][b] != BIG_SMOOTH_WEIGHTS[a][6 - b])
                return false;
            total += BIG_SMOOTH_WEIGHTS[a][b];
        }
    return total == 128;
}
// The rows three or more from the top and bottom edges are summed through the kernel's symmetry in
// 16-bit lanes (at most 255 x 128 = 32,640), and their full sums divide by 128.
static_assert(symmetric(), "the row sums rely on a mirrored kernel of weight 128");

// c(k, d): the weight at k rows and d columns from the centre.
constexpr uint16_t c(int k, int d) { return (uint16_t)BIG_SMOOTH_WEIGHTS[3 - k][3 + d]; }

// One row i with 3 <= i < height - 3. v holds 4 x width: the column sums of each distance d,
// weighted by c(., d) over the row pairs around i.
void interiorRow(const unsigned char* map, int width, int i, unsigned char* out, uint16_t* v) {
    // With i from 3 to height - 4 the outermost rows u3 and d3 stay inside the map; i = 3 makes u3
    // row 0.
    const unsigned char* m0 = map + (size_t)i * width;
    const unsigned char *u1 = m0 - width, *d1 = m0 + width;
    const unsigned char *u2 = u1 - width, *d2 = d1 + width;
    const unsigned char *u3 = u2 - width, *d3 = d2 + width;
    uint16_t *v0 = v, *v1 = v + width, *v2 = v + 2 * width, *v3 = v + 3 * width;
    for (int j = 0; j < width; j++) {
        const uint16_t r0 = m0[j], r1 = (uint16_t)(u1[j] + d1[j]), r2 = (uint16_t)(u2[j] + d2[j]),
                       r3 = (uint16_t)(u3[j] + d3[j]);
        v0[j] = (uint16_t)(c(0, 0) * r0 + c(1, 0) * r1 + c(2, 0) * r2 + c(3, 0) * r3);
        v1[j] = (uint16_t)(c(0, 1) * r0 + c(1, 1) * r1 + c(2, 1) * r2 + c(3, 1) * r3);
        v2[j] = (uint16_t)(c(0, 2) * r0 + c(1, 2) * r1 + c(2, 2) * r2 + c(3, 2) * r3);
        v3[j] = (uint16_t)(c(0, 3) * r0 + c(1, 3) * r1 + c(2, 3) * r2 + c(3, 3) * r3);
    }
    // The sums of v0 enter once and those of v1 to v3 twice, from the left and from the right. At
    // j = 3 the reads reach v3[0] and v3[6], so the three columns at either end are left to the
    // caller. The shift by 7 divides by 128: a full sum of 32,640 gives 255.
    for (int j = 3; j < width - 3; j++)
        out[j] = (unsigned char)((uint16_t)(v0[j] + v1[j - 1] + v1[j + 1] + v2[j - 2] + v2[j + 2] + v3[j - 3] + v3[j + 3]) >> 7);
}

}  // namespace

void CalculeBigSmooth(unsigned char* map, int width, int height) {
    if (!map || width <= 0 || height <= 0) return;
    // Each result needs the old heights up to three rows and columns away, so it goes to a second
    // buffer. Written in place, later bytes would read neighbours that are already smoothed.
    std::vector<unsigned char> out((size_t)width * (size_t)height);
    std::vector<uint16_t> v(4 * (size_t)width);
    for (int i = 0; i < height; i++) {
        unsigned char* row = out.data() + (size_t)i * width;
        // The fast path needs three rows above and below, and a width of 7 so that at least one
        // column has three neighbours on both sides. At width 7 interiorRow fills column 3 and
        // borderSmooth the other six. Both divide by 128 wherever the whole kernel fits.
        if (i >= 3 && i < height - 3 && width > 6) {
            interiorRow(map, width, i, row, v.data());
            for (int j : {0, 1, 2, width - 3, width - 2, width - 1}) row[j] = borderSmooth(map, width, height, i, j);
        } else {
            for (int j = 0; j < width; j++) row[j] = borderSmooth(map, width, height, i, j);
        }
    }
    std::memcpy(map, out.data(), out.size());
}

void BuildMapperPanel(WPanel* p) {
    // A command code is the row's number times 256, plus the part pressed when the row has
    // several: row 46 sends 11777 and 11778, row 60 sends 15360. The first rows are numbered by
    // position. From "Brush Mania" on, each clickable row states its number, so it can be moved
    // without changing the literals in command_mapper_painting.
    const PanelRowSpec rows[] = {
        {PROP_CSTEXT, "Painting", {}, PANEL_SECTION},
        {PROP_2BUTTONS, "Size+;Size-", {"size+.png", "size-.png"}, PANEL_SPRAY},
        {PROP_2BUTTONS, "Opacity+;Opacity-", {"size+.png", "size-.png"}, PANEL_SPRAY},
        {PROP_SWITCH, "Texture;BumpMap", {"tex.png", "bump.png"}, PANEL_SPRAY},
        {PROP_BUTTON, "Smooth BumpMap", {}, PANEL_SPRAYBUMP},
        {PROP_CSTEXT, "Brush Mania", {}, PANEL_VOID, 31},
        {PROP_2BUTTONS, "Force+;Force-", {"size+.png", "size-.png"}, PANEL_OBJ, 46},
        {PROP_2BUTTONS, "Size+;Size-", {"size+.png", "size-.png"}, PANEL_OBJ, 47},
        {PROP_2BUTTONS, "Angle+;Angle-", {}, PANEL_OBJ, 45},
        {PROP_2BUTTONS, "Slide+;Slide-", {"size+.png", "size-.png"}, PANEL_OBJ, 48},
        {PROP_CTEXT, "", {}, PANEL_VOID},
        {PROP_3BUTTONS_CHECK, "Symetry /X;Symetry /Y;Symetry /Z", {}, PANEL_OBJ, 33},
        {PROP_CTEXT, "", {}, PANEL_VOID},
        {PROP_BUTTON_CHECK, "Do not Create More Faces", {"detach.png"}, PANEL_OBJ, 32},
        {PROP_BUTTON_CHECK, "Brushing with Joined Faces", {}, PANEL_OBJ, 34},
        {PROP_BUTTON_CHECK, "Brushing without Edges", {}, PANEL_OBJ, 57},
        {PROP_BUTTON_CHECK, "Brushing with Collapse", {}, PANEL_OBJ, 59},
        {PROP_BUTTON_CHECK, "Average Normal", {"apply.png"}, PANEL_OBJ, 53},
        {PROP_BUTTON_CHECK, "Care Bounds", {"round.png"}, PANEL_OBJ, 54},
        {PROP_BUTTON_CHECK, "Brushing with Slide", {}, PANEL_OBJ, 35},
        {PROP_BUTTON_CHECK, "Brushing with Twist", {}, PANEL_OBJ, 42},
        {PROP_BUTTON_CHECK, "Brushing Thickness", {}, PANEL_OBJ, 55},
        {PROP_BUTTON_CHECK, "Brushing with Forms", {}, PANEL_OBJ, 56},
        {PROP_CTEXT, "Special", {}, PANEL_VOID},
        {PROP_BUTTON_CHECK, "Brushing with Use of Object Replicate", {}, PANEL_OBJ, 58},
        {PROP_CTEXT, "Fade", {}, PANEL_VOID, 37},
        {PROP_SLIDER, "V:", {}, PANEL_VOID, 38, 100, 0, 1000},
        {PROP_3BUTTONS_CHECK, "Normal;Square;Root Square", {}, PANEL_OBJ, 36},
        {PROP_CTEXT, "Slide Fade", {}, PANEL_VOID, 39},
        {PROP_SLIDER, "V:", {}, PANEL_VOID, 40, 100, 0, 1000},
        {PROP_3BUTTONS_CHECK, "Normal;Square;Inverse", {}, PANEL_OBJ, 41},
        {PROP_CTEXT, "Twist Scale", {}, PANEL_VOID, 43},
        {PROP_SLIDER, "V:", {}, PANEL_VOID, 44, 100, 0, 1000},
        {PROP_CTEXT, "", {}, PANEL_VOID, 49},
        {PROP_BUTTON, "Symetrize Object /X", {"apply.png"}, PANEL_OBJ, 50},
        {PROP_BUTTON, "Symetrize Object /Y", {"apply.png"}, PANEL_OBJ, 51},
        {PROP_BUTTON, "Symetrize Object /Z", {"apply.png"}, PANEL_OBJ, 52},
        {PROP_CSTEXT, "Mapper", {}, PANEL_VOID},
        {PROP_2BUTTONS, "Zoom+;Zoom-", {"zoom+.png", "zoom-.png"}, PANEL_MAPPEREDIT + PANEL_SECTION, 6},
        {PROP_3BUTTONS, "Fit;Plain;Merge", {}, PANEL_MAPPEREDIT, 7},
        {PROP_2BUTTONS, "Save Coo;Read Coo", {}, PANEL_MAPPEREDIT, 8},
        {PROP_BUTTON, "Apply Planar Mapping", {}, PANEL_MAPPEREDIT, 9},
        {PROP_BUTTON, "Duplicate Vertices", {}, PANEL_MAPPEREDIT, 10},
        {PROP_CSTEXT, "Mapper Functions", {}, PANEL_VOID},
        {PROP_BUTTON, "Automatic World Mapper", {}, PANEL_OBJ, 12},
        {PROP_BUTTON, "Automatic Object Mapper", {}, PANEL_OBJ, 13},
        {PROP_BUTTON, "Spherical Mapper", {}, PANEL_OBJ, 14},
        {PROP_BUTTON, "Cylindrical Mapper", {}, PANEL_OBJ, 15},
        {PROP_BUTTON, "Planar Mapper", {}, PANEL_OBJ, 16},
        {PROP_BUTTON, "Planar Mapper (Bounding Volume Fit)", {}, PANEL_OBJ, 17},
        {PROP_BUTTON, "Character Mapper", {}, PANEL_OBJ, 18},
        {PROP_BUTTON, "Painter Mapper", {}, PANEL_OBJ, 19},
        {PROP_BUTTON, "Object Projection Mapper", {}, PANEL_OBJ, 20},
        {PROP_BUTTON, "Mapping Paradize", {}, PANEL_OBJ, 21},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_3BUTTONS, "/XZ;/YZ;/XY", {}, PANEL_OBJ, 23},
        {PROP_2BUTTONS, "90 degrees left;90 degrees right", {}, PANEL_OBJ, 24},
        {PROP_2BUTTONS, "Inverse X;Inverse Y", {}, PANEL_OBJ, 25},
        {PROP_2BUTTONS, "90 degrees left local;90 degrees right local", {}, PANEL_OBJ, 28},
        {PROP_2BUTTONS, "Inverse local X;Inverse local Y", {}, PANEL_OBJ, 29},
        {PROP_3BUTTONS, " x2 ; x4 ; x8 ", {}, PANEL_OBJ, 26},
        {PROP_2BUTTONS, " /2; y map /2 ", {}, PANEL_OBJ, 27},
        {PROP_BUTTON, "Adapt to Clamp", {}, PANEL_OBJ, 30},
        {PROP_SEPARATOR, "", {}, PANEL_VOID},
        {PROP_BUTTON_CHECK, "Paint Object Texture Alpha Select", {"tex.png"}, PANEL_OBJ, 60},
    };
    AddPanelRows(p, rows, sizeof rows / sizeof rows[0]);
}

// The blocks are tried in turn, not as alternatives: spray and mapper editor codes count just in
// their own mode, and the fade sliders are read whatever the code is. From the brush switch on, a
// handled code ends the function or the chain.
void command_mapper_painting(unsigned code) {
    ZOR& z = Scene;
    // 1: alpha select.
    if (code == 15360) {
        z.VertexSelection = z.FaceSelectionMode = z.FaceCreationMode = 0;
        if (SendMessage) {
            SendMessage(1, 12, 40096, 1);
            SendMessage(1, 12, 40222, z.FaceCreationMode ? 3 : 1);
            SendMessage(1, 12, 40202, z.VertexSelection ? 3 : 1);
        }
        SELECTION_ALPHA_QUADSELECT = SELECTION_ALPHA_QUADSELECT < 0 ? 0 : -1;
        Bouton[0] = 0;
    }
    // 2: painting, in spray mode; the step buttons repeat while held.
    if (SPRAY_MANIA) {
        const bool step = code == 257 || code == 258 || code == 513 || code == 514;
        // Starting from 1, SPRAY_acc grows by LEVELEDIT_TIME_DT per call while a step button is
        // down. Around 5 the steps get larger: 4 instead of 1 for the width, 0.05 instead of 0.005
        // for the opacity. The limits apply after the step, so 62 + 4 stops at 64 and 3 - 4 at 1.
        if (step && SPRAY_acc < 0.0f) SPRAY_acc = 1.0f;
        if (code == 257) SPRAY_WIDTH = std::min(SPRAY_WIDTH + (SPRAY_acc >= 5.0f ? 4 : 1), 64);
        if (code == 258) SPRAY_WIDTH = std::max(SPRAY_WIDTH - (SPRAY_acc >= 5.0f ? 4 : 1), 1);
        if (code == 513) SPRAY_OPACITY = std::min(SPRAY_OPACITY + (SPRAY_acc > 5.0f ? 0.05f : 0.005f), 1.0f);
        if (code == 514) SPRAY_OPACITY = std::max(SPRAY_OPACITY - (SPRAY_acc > 5.0f ? 0.05f : 0.005f), 0.0f);
        if (step) SPRAY_acc += LEVELEDIT_TIME_DT;
        if (code == 768) Bouton[0] = 0;
        if (code == 1024) smoothBump();
    }
    // 3: keys for the mapper editor.
    if (MAPPEREDIT_MANIA) {
        const struct {
            unsigned code;
            int keys[2];
            bool button;
        } presses[] = {{1537, {122, 301}, false}, {1538, {122, 300}, false}, {1793, {32, -1}, true},
                       {1794, {13, -1}, true},    {1795, {77, -1}, true},    {2304, {80, -1}, true},
                       {2560, {68, -1}, true},    {2049, {83, -1}, true},    {2050, {82, -1}, true}};
        // A button here imitates keys: 1537 sets TabKeys[122] and TabKeys[301]. The -1 of a
        // one-key entry is skipped, as it would write in front of the array.
        for (const auto& p : presses)
            if (p.code == code) {
                for (int k : p.keys)
                    if (k >= 0) TabKeys[k] = 1;
                if (p.button) Bouton[0] = 1;
            }
    }
    // 4: the mapping commands.
    const struct {
        unsigned code;
        int id;
    } commands[] = {
        {3072, 40088}, {3328, 40157}, {3584, 40216}, {3840, 40220}, {4096, 40217}, {4352, 40221}, {4608, 249},
        {4864, 270},   {5120, 276},   {5376, 15115}, {5889, 15500}, {5890, 15501}, {5891, 15502}, {6145, 15510},
        {6146, 15511}, {6401, 15520}, {6402, 15521}, {6657, 15550}, {6658, 15551}, {6659, 15552}, {6913, 15553},
        {6914, 15555}, {7169, 15561}, {7170, 15562}, {7425, 15556}, {7426, 15557}, {7680, 15620},
    };
    // Code 5889 is row 23, part 1 ("/XZ"), and sends 15500. The click is used up even when the
    // SendMessage hook is null.
    for (const auto& c : commands)
        if (c.code == code) {
            if (SendMessage) SendMessage(0, 666, c.id, 0);
            Bouton[0] = 0;
        }
    // 5: the fade lengths follow their sliders.
    if (WItem* v = mapperRow(38)) DEGRADE_BRUSH_COUNT = v->value;
    if (WItem* v = mapperRow(40)) SLIDE_DEGRADE_BRUSH_COUNT = v->value;
    if (WItem* v = mapperRow(44)) TWIST_DEGRADE_BRUSH_COUNT = v->value;
    // 6: the brush.
    switch (code) {
    // The steps leave Bouton[0] as it is and clamp their result, so 0.195 + 0.01 stops at 0.2. The
    // force may go down to -0.2, while the size stays at 0.05 or more and the slide force at 0 or
    // more.
    case 11777: FORCE_BRUSH = std::clamp(FORCE_BRUSH + 0.01f, -0.2f, 0.2f); return;
    case 11778: FORCE_BRUSH = std::clamp(FORCE_BRUSH - 0.01f, -0.2f, 0.2f); return;
    case 12033: SCALE_BRUSH = std::clamp(SCALE_BRUSH + 0.025f, 0.05f, 1.0f); return;
    case 12034: SCALE_BRUSH = std::clamp(SCALE_BRUSH - 0.025f, 0.05f, 1.0f); return;
    case 11521: angle_brush_slide += 16.0f; return;
    case 11522: angle_brush_slide -= 16.0f; return;
    case 12289: FORCE_SLIDE_BRUSH = std::clamp(FORCE_SLIDE_BRUSH + 0.01f, 0.0f, 0.2f); return;
    case 12290: FORCE_SLIDE_BRUSH = std::clamp(FORCE_SLIDE_BRUSH - 0.01f, 0.0f, 0.2f); return;
    case 12800: mirror(0); return;
    case 13056: mirror(1); return;
    case 13312: mirror(2); return;
    default: break;
    }
    const struct {
        unsigned code;
        int* global;
    } toggles[] = {{8192, &BRUSH_DONT_CREATE_MORE_FACES}, {8704, &BRUSH_WITH_JOINED},  {14592, &BRUSH_WITHOUT_EDGES},
                   {15104, &BRUSH_WITH_COLLAPSE},          {13568, &BRUSH_WITH_AVGNORMALS}, {13824, &BRUSH_WITH_BOUNDS},
                   {14336, &BRUSH_WITH_FORMS},             {14848, &BRUSH_WITH_REPLICATE}};
    for (const auto& t : toggles)
        if (t.code == code) {
            Bouton[0] = 0;
            flip(*t.global);
            BRUSH_UPDATE_OBJ = 1;
            return;
        }
    const struct {
        unsigned code;
        int* global;
        int item;
    } kinds[] = {{8960, &BRUSH_WITH_SLIDE, 35}, {10752, &BRUSH_WITH_TWIST, 42}, {14080, &BRUSH_WITH_THICK, 55}};
    // Slide, twist and thickness exclude one another: pressing Slide while Twist is on sets slide
    // to 1, twist to 0 and clears row 42. Pressing the active one flips it to 0 and leaves none
    // on.
    for (const auto& k : kinds)
        if (k.code == code) {
            Bouton[0] = 0;
            flip(*k.global);
            for (const auto& other : kinds)
                if (&other != &k) {
                    *other.global = 0;
                    if (WItem* it = mapperRow(other.item)) it->value = 0;
                }
            BRUSH_UPDATE_OBJ = 1;
            return;
        }
    // Row 33 times 256 is 8448, so the subtraction leaves the part, 1 to 3, which is the number
    // radio stores. The two ranges below work alike for rows 36 and 41.
    if (code >= 8449 && code <= 8451) {
        Bouton[0] = 0;
        radio(33, (int)code - 8448, BRUSH_SYMETRY);
    } else if (code >= 9217 && code <= 9219) {
        Bouton[0] = 0;
        radio(36, (int)code - 9216, BRUSH_DEGRADE);
    } else if (code >= 10497 && code <= 10499) {
        Bouton[0] = 0;
        radio(41, (int)code - 10496, SLIDE_BRUSH_DEGRADE);
    }
}
