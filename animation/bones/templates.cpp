// The 17-node template skeletons of a new biped and a new quadruped (y down: the biped's head has
// the smallest y, its feet the largest).
#include "animation/bones/tree.h"

#include <cstring>

namespace {

constexpr int TEMPLATE_NODES = 17;

// A row's position in its table is the id of the node built from it, and children refer to rows by
// that number.
struct TemplateNode {
    const char* name;     // null: the constructor's "node<id>"
    // A row with fewer than three children must write the -1: entries left out are 0, which would
    // hang the root under that node.
    int children[3];      // in the order they are added, -1 ends
    float x, y, z;
};

// Creates all the nodes before linking any, because a row may name children further down: row 0 of
// the biped lists 9, 12 and 16.
void Build(CTree* tree, const TemplateNode* table) {
    CNode* nodes[TEMPLATE_NODES];
    for (int i = 0; i < TEMPLATE_NODES; i++) {
        nodes[i] = new CNode(nullptr, i);
        if (table[i].name) {
            // Wipes the constructor's name first; the copy stops one byte short, so the last byte
            // stays 0 and ends even a cut name.
            memset(nodes[i]->Name, 0, NODE_NAME);
            strncpy(nodes[i]->Name, table[i].name, NODE_NAME - 1);
        }
        nodes[i]->SetPivot(table[i].x, table[i].y, table[i].z);
    }
    for (int i = 0; i < TEMPLATE_NODES; i++)
        for (int c = 0; c < 3 && table[i].children[c] >= 0; c++) {
            CNode* child = nodes[table[i].children[c]];
            nodes[i]->Add(child);
            // The nodes were constructed without a father, so the upward link is set here.
            child->Father = nodes[i];
        }
    tree->Root = nodes[0];
    tree->MaxId = -1;
    tree->Palette = new CMatrix[TEMPLATE_NODES];
    tree->Reference = new CMatrix[TEMPLATE_NODES];
    // Identity matrices leave skinned vertices in place until a pose is computed.
    for (int i = 0; i < TEMPLATE_NODES; i++) {
        tree->Palette[i].Id();
        tree->Reference[i].Id();
    }
}

// The spine runs 0, 16, 8, 1, so row order is not depth order. Renumbering rows breaks callers
// that pass ids, such as elbows 3 and 6 in the gait tests.
const TemplateNode BIPED[TEMPLATE_NODES] = {
    {"basin", {9, 12, 16}, 0, 5.7f, 3},       {"neck", {2, 5, 15}, 0, -1.9f, 0},
    {"L_shoulder", {3, -1}, 5, -2.8f, 0},     {"L_elbow", {4, -1}, 8, 1.7f, 0},
    {"L_hand", {-1}, 11.5f, 7.5f, 0},         {"R_shoulder", {6, -1}, -5, -2.8f, 0},
    {"R_elbow", {7, -1}, -8, 1.7f, 0},        {"R_hand", {-1}, -11.5f, 7.5f, 0},
    {"torso", {1, -1}, 0, -0.5f, -1.5f},      {"R_hip", {10, -1}, -3.5f, 8.2f, 2},
    {"R_knee", {11, -1}, -4, 19.5f, 0.7f},    {"R_foot", {-1}, -4.5f, 30, -1},
    {"L_hip", {13, -1}, 3.5f, 8.2f, 2},       {"L_knee", {14, -1}, 4, 19.5f, 0.7f},
    {"L_foot", {-1}, 4.5f, 30, -1},           {"head", {-1}, 0, -4, 0},
    {"abdomen", {8, -1}, 0, 2, 3},
};

// The root forks into row 1, carrying the legs at positive z, and row 16, which leads through 8 to
// those at negative z; all four legs end at y 30.
const TemplateNode QUADRUPED[TEMPLATE_NODES] = {
    {nullptr, {1, 16, -1}, 0, 6, 1},          {nullptr, {2, 5, 15}, 0, 6, 4.5f},
    {nullptr, {3, -1}, 5, 9, 6},              {nullptr, {4, -1}, 8, 19.5f, 6},
    {nullptr, {-1}, 11.5f, 30, 7.5f},         {nullptr, {6, -1}, -5, 9, 6},
    {nullptr, {7, -1}, -8, 19.5f, 6},         {nullptr, {-1}, -11.5f, 30, 7.5f},
    {nullptr, {9, 12, -1}, 0, 6, -5},         {nullptr, {10, -1}, -3.5f, 9, -7},
    {nullptr, {11, -1}, -5, 19.5f, -8},       {nullptr, {-1}, -6.1f, 30, -7},
    {nullptr, {13, -1}, 3.5f, 9, -7},         {nullptr, {14, -1}, 5, 19.5f, -8},
    {nullptr, {-1}, 6.1f, 30, -7},            {nullptr, {-1}, 0, 5, 7},
    {nullptr, {8, -1}, 0, 4.5f, -3},
};

}  // namespace

void CTree::Biped() { Build(this, BIPED); }
void CTree::Quadriped() { Build(this, QUADRUPED); }
