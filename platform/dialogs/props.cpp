// The scene tables: every world object and every added object in two lists, the rows chosen there
// made the editor's selection.
#include "platform/dialogs/dialogs.h"

#include "core/framestate.h"
#include "editor/dialogbridges.h"
#include "editor/toolbarstate.h"
#include "platform/shell/events.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int table_view_WOADD = -1, init_list_box_strings = -1, init_list_box_stringsSelectedWO = -1;

const char* convertss(const char* text) {
    static std::string out;
    out.clear();
    if (!text) return out.c_str();
    out = " ( ";
    for (const char* p = text; *p; p++) {
        if (*p == '\n')
            out += " | ";
        else if (*p != '\r')
            out += *p;
    }
    out += " ) ";
    return out.c_str();
}

namespace {

int countOf(int added) {
    const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    return std::max(0, std::min(n, (int)SCENE_OBJECTS));
}
CObject3D* objectOf(int added, int i) { return added ? Scene.AddedObjects[i] : Scene.WorldObjects[i]; }

class AppProps : public DialogController {
public:
    // The rows' texts of each table (the list boxes keep pointers to them) and the selection
    // last seen (a change is the table's selection change).
    std::vector<std::string> texts[2];
    std::vector<unsigned char> seen[2];

    AppProps() : DialogController("props", "Scene objects", 640, 440) {
        Label("FileName", "", 8, 6, 624, 20);
        Label(nullptr, "World objects", 8, 28, 300, 20);
        Label(nullptr, "Added objects", 324, 28, 300, 20);
        List("tableWO", nullptr, nullptr, 8, 50, 308, 340, true);
        List("tableADD", nullptr, nullptr, 324, 50, 308, 340, true);
        Button("OK", "doOk", [this] { doOk(); }, 460, 404, 80, 24);
        Button("Cancel", "doForget", [this] { End(); }, 552, 404, 80, 24);
        table_view_WOADD = -1;
    }
    bwListBox* table(int added) const { return static_cast<bwListBox*>(Outlet(added ? "tableADD" : "tableWO")); }

    // The rows of one table; the first rows made after the dialog opened keep the kind in use and
    // the current object, which say the rows marked.
    void reloadData(int added) {
        if (init_list_box_strings < 0) {
            init_list_box_strings = TOGGLE_ADDED ? 1 : 0;
            init_list_box_stringsSelectedWO = Scene.CurrentWorldObject;
        }
        bwListBox* t = table(added);
        std::vector<std::string>& rows = texts[added];
        rows.clear();
        const int n = countOf(added);
        for (int i = 0; i < n; i++) {
            const CObject3D* o = objectOf(added, i);
            if (!o) {
                rows.emplace_back("[" + std::to_string(i) + "]");
                continue;
            }
            bool marked = false;
            if (init_list_box_strings == added)
                marked = TOGGLE_SELECTION ? i < 8192 && WorldObjectSelected[i] != 0 : i == init_list_box_stringsSelectedWO;
            char line[1024];
            std::snprintf(line, sizeof line, marked ? "[*%d] %s (v:%d,f:%d) %s" : "[%d] %s (v:%d,f:%d) %s", i, o->Name,
                          o->nVertices, o->nFaces, added ? convertss(o->KeyNames) : "");
            rows.emplace_back(line);
        }
        ShowRows(t, rows);
        seen[added].assign((size_t)t->rowCount, 0);
    }
    // A row chosen in a table makes it the current object of its kind; a click in the other
    // table than before redraws the one clicked before.
    void tableViewSelectionDidChange(int added, int row) {
        if (row < 0) return;
        Scene.CurrentWorldObject = row;
        TOGGLE_ADDED = added;
        if (added != table_view_WOADD) {
            if (table_view_WOADD >= 0) reloadData(table_view_WOADD);
            table_view_WOADD = added;
        }
    }
    // Clicks seen as selection changes (the row newly chosen).
    void DrawOver(int, int) override {
        for (int added = 0; added < 2; added++) {
            bwListBox* t = table(added);
            if ((int)seen[added].size() != t->rowCount) seen[added].assign((size_t)t->rowCount, 0);
            for (int r = 0; r < t->rowCount; r++) {
                if (t->selection[r] == seen[added][(size_t)r]) continue;
                seen[added][(size_t)r] = t->selection[r];
                if (t->selection[r]) tableViewSelectionDidChange(added, r);
            }
        }
    }
    void doOk() {
        const int added = TOGGLE_ADDED ? 1 : 0;
        bwListBox* t = table(added);
        const int n = std::min(countOf(added), 8192);
        int chosen = 0, last = -1;
        for (int i = 0; i < n; i++) {
            const bool on = i < t->rowCount && t->selection[i];
            WorldObjectSelected[i] = on ? 1 : 0;
            if (on) chosen++, last = i;
        }
        // No row chosen: the current object stays (a -1 would name no object).
        if (last >= 0) Scene.CurrentWorldObject = last;
        TOGGLE_SELECTION = chosen > 1 ? 1 : 0;
        UpdateSelctionToolbar();
        End();
        table_view_WOADD = init_list_box_strings = -1;
    }
    // Values: the rows chosen, "w:N" in the world table and "a:N" in the added table (each
    // clicked in order, so the last one gives the kind), then OK.
    void Answer(const DialogAnswer& a) override {
        if (a.kind != DialogAnswer::Values) return DialogController::Answer(a);
        for (const std::string& v : a.values) {
            if (v.size() < 3 || v[1] != ':' || (v[0] != 'w' && v[0] != 'a')) continue;
            const int added = v[0] == 'a', row = std::atoi(v.c_str() + 2);
            bwListBox* t = table(added);
            if (row < 0 || row >= t->rowCount) continue;
            t->selection[row] = 1;
            DrawOver(0, 0);
        }
        Act("doOk");
    }
};

void generalView() {
    auto* c = dynamic_cast<AppProps*>(FindController("props"));
    if (!c) return;
    MainFrame = 0;
    init_list_box_strings = -1;
    c->reloadData(0);
    c->reloadData(1);
    c->Present();
}

}  // namespace

void RegisterPropsDialog() { RegisterController(std::make_unique<AppProps>()); }
void SetPropsDialogPointer() { GeneralViewC = generalView; }
