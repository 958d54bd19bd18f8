// The embedded-files dialog in a toolkit window: the disk's column on the left (folders first,
// the filter's files), the scene's embedded files on the right, and the model's six actions
// (editor/insidefilesdialog.h).
#include "platform/dialogs/dialogs.h"

#include "editor/dialogbridges.h"
#include "editor/insidefilesdialog.h"
#include "platform/shell/events.h"

#include <set>

namespace {

// The dialog is a thin view over an AppInsideZOR model: the buttons hand it the selected rows or
// paths, and the lists are then filled again from what it holds. The left column mirrors
// model.children of the current folder, and the right table mirrors the model's rows in the same
// order, so row numbers can be passed straight through. open() must run before the window is
// shown, because it loads the model and fills both lists. OK and Forget tell the model first and
// then end the dialog.
constexpr int IW = 620, IH = 420;

class AppInsideFiles : public DialogController {
public:
    AppInsideFiles() : DialogController("inside", "Embedded files", IW, IH) {
        Label("FilePath", "", 8, 6, IW - 16, 20);
        List("_browser", "_browserDoubleClick", [this] {
            const bwListBox* l = column();
            if (l->selected >= 0 && l->selected < (int)nodes.size()) {
                // The node is a reference into nodes, which listColumn replaces, so the model must
                // be done with it before the column is listed again.
                model.doubleClick(nodes[(size_t)l->selected]);
                listColumn();
            }
        }, 8, 30, 290, IH - 110, true);
        List("table", nullptr, nullptr, 322, 30, IW - 330, IH - 110, true);
        Button("Add >", "doAdd", [this] { add(); }, 8, IH - 72, 80, 24);
        Button("Remove", "doSub", [this] {
            // The selection is collected before listTable, which clears it; the old row numbers
            // would no longer match after a removal.
            model.doSub(selectedRows());
            listTable();
        }, 322, IH - 72, 80, 24);
        Button("Dump", "doDump", [this] { model.doDump(); }, 410, IH - 72, 80, 24);
        Button("Update", "doUpdate", [this] {
            model.doUpdate(selectedRows());
            listTable();
        }, 498, IH - 72, 80, 24);
        Button("OK", "doOk", [this] {
            model.doOk();
            End();
        }, IW - 176, IH - 40, 80, 24);
        Button("Forget", "doForget", [this] {
            model.doForget();
            End();
        }, IW - 88, IH - 40, 80, 24);
    }
    AppInsideZOR model;
    // Row n of the column is nodes[n]. The list may hold fewer rows than the vector, so loops
    // check both limits.
    std::vector<FileSystemNode> nodes;      // the column's rows
    std::vector<std::string> titles, files;  // their texts (the lists keep pointers to them)

    bwListBox* column() const { return static_cast<bwListBox*>(Outlet("_browser")); }
    bwListBox* table() const { return static_cast<bwListBox*>(Outlet("table")); }
    // Selections are wiped because they belong to the old rows. Filling stops at the first row the
    // list refuses, so a long folder is shown only in part.
    static void fill(bwListBox* l, const std::vector<std::string>& rows) {
        l->rowCount = 0;
        l->selected = -1;
        l->firstShown = 0;
        std::fill(std::begin(l->selection), std::end(l->selection), 0);
        for (const std::string& r : rows)
            if (!l->AddRow(r.c_str())) break;
    }
    // The titles are all built before fill() runs: growing the vector moves its strings, which
    // would leave the list with dangling pointers. A folder "maps" is shown as "maps/", while
    // nodes keeps the bare name.
    void listColumn() {
        nodes = model.children(model.urlstart);
        titles.clear();
        for (const FileSystemNode& n : nodes) titles.push_back(n.name + (n.folder ? "/" : ""));
        fill(column(), titles);
        SetText("FilePath", model.urlstart);
    }
    void listTable() {
        files.clear();
        for (int n = 0; n < model.numberOfRows(); n++) files.push_back(model.row(n));
        fill(table(), files);
    }
    std::set<int> selectedRows() const {
        std::set<int> rows;
        const bwListBox* t = table();
        for (int n = 0; n < t->rowCount; n++)
            if (t->selection[n]) rows.insert(n);
        return rows;
    }
    // The column's selection is left as it was, and the model is called even with no path
    // selected.
    void add() {
        std::vector<std::string> paths;
        const bwListBox* l = column();
        for (int n = 0; n < l->rowCount && n < (int)nodes.size(); n++)
            if (l->selection[n]) paths.push_back(nodes[(size_t)n].path);
        model.doAdd(paths);
        listTable();
    }
    void open() {
        model.open({"video", "movie", "shd", "ogg", "wav", "mod", "xm", "s3m", "zik", "dat", "txt", "erl", "gif",
                    "zor", "png", "jp2", "j2k", "zorvr", "h"});
        listColumn();
        listTable();
    }
    // A macro's values: the files of the column named (their names or paths) are added, then OK.
    void Answer(const DialogAnswer& answer) override {
        if (answer.kind == DialogAnswer::Values) {
            // Names are compared with nodes, not with the shown titles, so a folder is matched
            // without its slash. A value that matches no row is passed over.
            bwListBox* l = column();
            for (const std::string& v : answer.values)
                for (size_t n = 0; n < nodes.size() && n < (size_t)l->rowCount; n++)
                    if (nodes[n].name == v || nodes[n].path == v) l->selection[n] = 1;
            add();
        }
        // Cancel goes through unchanged; any other answer, including values already added above,
        // is turned into a plain OK.
        DialogController::Answer(answer.kind == DialogAnswer::Cancel ? answer : DialogAnswer{DialogAnswer::Ok, "", {}});
    }
};

}  // namespace

void RegisterInsideDialog() { RegisterController(std::make_unique<AppInsideFiles>()); }

void SetInsideDialogPointer() {
    InsideZORC = [] {
        MainFrame = 0;
        auto* c = dynamic_cast<AppInsideFiles*>(FindController("inside"));
        if (!c) return ViewFocusC();
        // Opened afresh at each showing, so both lists are current when the window appears.
        c->open();
        c->Present();
    };
}
