// The items of "Bones Edit" and "Bones and Props" (their presses go to command_wotree and
// command_wotree_misc, editor/bones.h), their per-frame refresh with the metaball sliders first
// (ManagePanel4), and the elbow and knee nodes remembered per world object for the walk dialog.
#include "editor/panels.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/messages.h"
#include "editor/viewframe.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

// Indexed by world object index, so an object at 8192 or above has no entry, and Store and Update
// below return early for it. InitUserOptions fills the four arrays with 0.
int aTree_elbow_L[8192], aTree_elbow_R[8192], aTree_knee_L[8192], aTree_knee_R[8192];
// The values of the current object: UpdateTreeNamesAndNums loads them from the arrays,
// StoreTreeNamesAndNums writes them back.
int Tree_elbow_L = 0, Tree_elbow_R = 0, Tree_knee_L = 0, Tree_knee_R = 0;

namespace {

#include "editor/panelbones.inc"

// The selected world object's index (TOGGLE_ADDED 0 and a valid index), else -1.
int selectedWorld() {
    const int s = Scene.CurrentWorldObject;
    return !TOGGLE_ADDED && s >= 0 && s < Scene.NbWorldObjects ? s : -1;
}

// Only the lower bound is tested here. ManagePanel4 passes selectedWorld's result, which is below
// NbWorldObjects or -1, and -1 gives null.
CTree* treeOf(int s) { return s >= 0 && Scene.WorldTrees ? Scene.WorldTrees[s] : nullptr; }

// n starts null and the search receives its address, so an id that is not in the tree comes back
// as null. Callers test the result rather than the id.
CNode* nodeById(CTree* t, int id) {
    CNode* n = nullptr;
    if (t && t->Root && id >= 0) t->GetNodeById(t->Root, &n, id);
    return n;
}

// A missing tree or root counts 0 nodes, which makes a loop over the ids run zero times.
int entries(CTree* t) {
    int n = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &n);
    return n;
}

// "Childs: %d List:" and the children's ids; a list that would not fit ends with "...".
void childrenText(char* out, size_t room, const CNode* n) {
    // snprintf returns the length the text would have needed, so len can reach room or more when
    // the heading is cut; the loop condition then stops before out + len is used.
    int len = std::snprintf(out, room, "Childs: %d List:", n->NbSons);
    for (int i = 0; i < n->NbSons && len >= 0 && (size_t)len < room; i++) {
        char id[16];
        const int w = std::snprintf(id, sizeof id, " %d", n->Sons[i] ? n->Sons[i]->Id : -1);
        // The 4 keeps space for "..." and its zero byte after this id. With room 32 and five
        // two-digit ids, the heading takes 15 and four ids bring len to 27; the fifth needs 27+3+4
        // = 34, so the dots go in at 27.
        if ((size_t)(len + w + 4) > room) {
            std::snprintf(out + len, room - (size_t)len, "...");
            return;
        }
        // The extra byte is the terminator, so the text is complete after each id.
        std::memcpy(out + len, id, (size_t)w + 1);
        len += w;
    }
}

// The "Son" slider over the children of node n: the chosen child's id into *selected.
void sonSlider(WItem* son, CNode* n, int* selected) {
    if (!n || n->NbSons <= 0) {
        son->aux2 = 0;
        return;
    }
    // aux2 is the upper end of the slider: the last child's index, or 0 above when there is no
    // child to choose.
    son->aux2 = n->NbSons - 1;
    if (!son->changed) return;
    // The value may date from a node with more children, so it is clamped: with 3 children, 5
    // becomes 2 and -1 becomes 0.
    const int k = son->value < 0 ? 0 : son->value > n->NbSons - 1 ? n->NbSons - 1 : son->value;
    if (n->Sons[k]) *selected = n->Sons[k]->Id;
    // Clearing the change keeps one move from descending another level next frame; the value
    // restarts at 0 because the range will then belong to the chosen child.
    son->changed = 0;
    son->value = 0;
}

}  // namespace

void BuildBonesPanels(WPanel* edit, WPanel* props) {
    // The row tables come from the .inc included above, so their full array type is known here and
    // sizeof can give the row count.
    AddPanelRows(edit, BONES_EDIT_ROWS, sizeof BONES_EDIT_ROWS / sizeof BONES_EDIT_ROWS[0]);
    AddPanelRows(props, BONES_PROPS_ROWS, sizeof BONES_PROPS_ROWS / sizeof BONES_PROPS_ROWS[0]);
}

void ManagePanel4() {
    ManagePanelMetaballs();
    ZOR& z = Scene;
    // 1: one key for both panels.
    for (const char* title : {"Bones Edit", "Bones and Props"})
        if (WItem* key = PanelRow(title, 32); key && key->changed) {
            // If both sliders changed in one frame, "Bones and Props" wins because it is read
            // last.
            KEYFRAMER_KEYNUM = key->value;
            key->changed = 0;
        }
    // A second pass, since writing back inside the first would overwrite the second panel's slider
    // before its change had been read.
    for (const char* title : {"Bones Edit", "Bones and Props"})
        if (WItem* key = PanelRow(title, 32)) key->value = KEYFRAMER_KEYNUM;
    const int s = selectedWorld();
    CTree* tree = treeOf(s);
    const int temps = s >= 0 && z.NbNodes ? z.NbNodes[s] : 0;
    // 2: the children of the selected node.
    if (WItem* son = PanelRow("Bones Edit", 333); son && s >= 0) {
        // The tree comes first. When its selected node has children, sonSlider consumes the
        // change, and the temporary nodes' call below merely sets the range.
        if (tree) sonSlider(son, nodeById(tree, SELECTED_PIVOT), &SELECTED_PIVOT);
        if (temps > 0) {
            // The id written through this pointer is used as an index into Nodes[s], hence the
            // range test before the slot is read.
            if (SELECTED_TEMP_NODE >= 0 && SELECTED_TEMP_NODE < temps)
                sonSlider(son, z.Nodes[s][SELECTED_TEMP_NODE], &SELECTED_TEMP_NODE);
            else
                son->aux2 = 0;
        }
    }
    // 3: the miniplay range.
    if (WItem* start = PanelRow("Bones Edit", 62)) START_KEY_MINIPLAY = start->value;
    if (WItem* end = PanelRow("Bones Edit", 63)) END_KEY_MINIPLAY = end->value;
    // 4: the link action.
    std::snprintf(PANEL4_info, sizeof PANEL4_info, "Act: <none>");
    // Later lines overwrite earlier ones, so an active delete hides an active create. "Optimize
    // Link" shows only while the delete flag is on too.
    if (TAG_ACTIVE_CREATELINK) std::snprintf(PANEL4_info, sizeof PANEL4_info, "Act: Create Link");
    if (TAG_ACTIVE_DELETELINK)
        std::snprintf(PANEL4_info, sizeof PANEL4_info, TAG_ACTIVE_OPTIMIZE == 1 ? "Act: Optimize Link" : "Act: Delete Link");
    // 5, 6: the temporary nodes.
    PANEL1_nodetree[0] = 0;
    // Placeholders are written first so that a branch which skips a text does not leave the
    // previous frame's content in it.
    std::snprintf(PANEL4_info4, sizeof PANEL4_info4, ". . .");
    std::snprintf(PANEL4_info10, sizeof PANEL4_info10, ". . .");
    std::snprintf(PANEL4_info11, sizeof PANEL4_info11, ". . .");
    if (s >= 0 && temps > 0) {
        // An index past the end, as after nodes were removed, returns to node 0. A negative one is
        // kept and means no selection.
        if (SELECTED_TEMP_NODE >= temps) SELECTED_TEMP_NODE = 0;
        if (SELECTED_TEMP_NODE < 0) {
            std::snprintf(PANEL4_info2, sizeof PANEL4_info2, "Select: %d / Nodes: %d", SELECTED_TEMP_NODE, temps);
        } else if (CNode* t = z.Nodes[s][SELECTED_TEMP_NODE]) {
            std::snprintf(PANEL4_info2, sizeof PANEL4_info2, "Select: %d [id:%d]/ Nodes: %d", SELECTED_TEMP_NODE, t->Id,
                          temps);
            childrenText(PANEL4_info4, sizeof PANEL4_info4, t);
            std::snprintf(PANEL4_info10, sizeof PANEL4_info10, "[%s]", t->Name);
            std::snprintf(PANEL4_info11, sizeof PANEL4_info11, "(%4.4f,%4.4f,%4.4f)", t->Pivot.x, t->Pivot.y, t->Pivot.z);
        }
    } else {
        std::snprintf(PANEL4_info2, sizeof PANEL4_info2, ". . .");
    }
    // 7: mode and tree.
    std::snprintf(PANEL4_info3, sizeof PANEL4_info3, "Mode : <none>");
    CVector rotation{0, 0, 0};
    if (s >= 0) {
        // With both temporary nodes and a tree, the tree's texts replace info2, info3 and info4
        // written above, while info10 and info11 still describe the temporary node.
        if (temps > 0) std::snprintf(PANEL4_info3, sizeof PANEL4_info3, "Mode : Temporary Nodes");
        if (tree) {
            const int n = entries(tree);
            if (CNode* node = nodeById(tree, SELECTED_PIVOT)) {
                std::snprintf(PANEL4_info2, sizeof PANEL4_info2, "Nodes: %d Selected: %d \"%s\"", n, SELECTED_PIVOT,
                              node->Name);
                childrenText(PANEL4_info4, sizeof PANEL4_info4, node);
            } else {
                std::snprintf(PANEL4_info2, sizeof PANEL4_info2, "Nodes: %d Selected: %d", n, SELECTED_PIVOT);
            }
            std::snprintf(PANEL4_info3, sizeof PANEL4_info3, "Mode : Tree Nodes");
            // PANEL1_nodetree was emptied in step 5, so it stays empty without a selected pivot.
            if (SELECTED_PIVOT >= 0) {
                if (CNode* node = nodeById(tree, SELECTED_PIVOT)) rotation = node->Euler;
                std::snprintf(PANEL1_nodetree, sizeof PANEL1_nodetree, "Tree key: %d, node: %d of %d", KEYFRAMER_KEYNUM,
                              SELECTED_PIVOT, n);
            }
        }
    }
    // 8: the key and the node's translation.
    std::snprintf(PANEL4_info5, sizeof PANEL4_info5, "Key number: %d", KEYFRAMER_KEYNUM);
    PANEL4_info5X[0] = 0;
    // Kept for step 9. An id the tree no longer holds resets the selection to -1 here, so step 7
    // shows the lost id for one frame at most.
    CNode* found = nullptr;
    if (s >= 0 && tree && SELECTED_PIVOT >= 0) {
        found = nodeById(tree, SELECTED_PIVOT);
        if (found)
            std::snprintf(PANEL4_info5X, sizeof PANEL4_info5X, "%3.3f %3.3f %3.3f", found->Translation.x,
                          found->Translation.y, found->Translation.z);
        else
            SELECTED_PIVOT = -1;
    }
    // 9: the node's texts.
    std::snprintf(PANEL4_info6, sizeof PANEL4_info6, "RX:%3.3f RY:%3.3f RZ:%3.3f", rotation.x, rotation.y, rotation.z);
    // found is set only when tree is not null, so tree needs no test of its own. The palette is
    // indexed by the node's Id.
    if (found && tree->Palette) {
        tree->MatrixPalette();
        CVector e{0, 0, 0};
        // These angles are derived from the palette matrix, whereas the RX/RY/RZ text above prints
        // the node's own Euler field; the two lines need not agree.
        ConvertMatrixToEulersVector(tree->Palette[found->Id], &e);
        std::snprintf(PANEL4_info7, sizeof PANEL4_info7, "PIVOT X:%3.3f Y:%3.3f Z:%3.3f", found->Pivot.x, found->Pivot.y,
                      found->Pivot.z);
        std::snprintf(PANEL4_info8, sizeof PANEL4_info8, "EULERS X:%3.3f Y:%3.3f Z:%3.3f", e.x, e.y, e.z);
        std::snprintf(PANEL4_info9, sizeof PANEL4_info9, "TRANS X:%3.3f Y:%3.3f Z:%3.3f", found->Translation.x,
                      found->Translation.y, found->Translation.z);
    } else {
        // The size is spelled out because t is a pointer here and sizeof t would give the
        // pointer's size.
        for (char* t : {PANEL4_info7, PANEL4_info8, PANEL4_info9}) std::snprintf(t, 512, "...");
    }
}

void StoreTreeNamesAndNums() {
    const int s = Scene.CurrentWorldObject;
    // An object without a tree stores nothing; its entries are cleared by the next
    // UpdateTreeNamesAndNums for it.
    if (s < 0 || s >= 8192 || !treeOf(s)) return;
    aTree_elbow_L[s] = Tree_elbow_L;
    aTree_elbow_R[s] = Tree_elbow_R;
    aTree_knee_L[s] = Tree_knee_L;
    aTree_knee_R[s] = Tree_knee_R;
}

void UpdateTreeNamesAndNums() {
    const int s = Scene.CurrentWorldObject;
    if (s < 0 || s >= 8192) return;
    CTree* tree = treeOf(s);
    if (!tree) {
        // Both the current values and the stored ones are cleared, so ids from a former tree at
        // this index do not return.
        Tree_elbow_L = Tree_elbow_R = Tree_knee_L = Tree_knee_R = 0;
        aTree_elbow_L[s] = aTree_elbow_R[s] = aTree_knee_L[s] = aTree_knee_R[s] = 0;
        return;
    }
    // The stored choice is loaded first and the name search below may replace it. A joint whose
    // name is not found keeps the stored id.
    Tree_elbow_L = aTree_elbow_L[s];
    Tree_elbow_R = aTree_elbow_R[s];
    Tree_knee_L = aTree_knee_L[s];
    Tree_knee_R = aTree_knee_R[s];
    const struct {
        const char* name;
        int* id;
    } names[] = {{"L_elbow", &Tree_elbow_L}, {"R_elbow", &Tree_elbow_R}, {"L_knee", &Tree_knee_L}, {"R_knee", &Tree_knee_R}};
    const int n = entries(tree);
    // Ids are tried from 0 to the node count, and absent ones are skipped. A repeated name
    // resolves to the highest id: if nodes 4 and 9 are both "L_elbow", Tree_elbow_L ends as 9. The
    // arrays take the result only when StoreTreeNamesAndNums runs.
    for (int id = 0; id < n; id++)
        if (CNode* node = nodeById(tree, id))
            for (const auto& m : names)
                if (std::strcmp(node->Name, m.name) == 0) *m.id = id;
}
