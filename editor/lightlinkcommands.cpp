// The executor's cases that make added objects light sources or physics pivots, springs and links
// through their attribute texts: a light command writes a whole new text (the current added
// object's, or every selected one's) and has every added object's text read again; a physics
// command appends one line, naming the current added object's selected vertices, to its text and
// leaves it to be read when the text is next interpreted.
#include "editor/commands.h"

#include "core/framestate.h"
#include "editor/attributekeywords.h"
#include "editor/guitextures.h"
#include "editor/meshediting.h"
#include "mesh/object3d.h"
#include "modelling/bumprelief.h"
#include "scene/attributetext.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lightlinkcmds {

using namespace meshedit;

// The room of a physics command's text, its terminator included.
constexpr size_t LINK_TEXT_ROOM = 1024;

struct LightRow {
    int id;
    const char* kind;    // LIGHT, SELFLIGHT, SPOTLIGHT, SELFSPOTLIGHT, SPOTMAP
    const char* place;   // TOP, BOTTOM, CENTER; null for the spot map
    const char* detail;  // MEDIUMD or LOWD
};

const LightRow LIGHTS[] = {
    {15201, "LIGHT", "TOP", "MEDIUMD"},          {15202, "LIGHT", "BOTTOM", "MEDIUMD"},
    {15203, "LIGHT", "CENTER", "MEDIUMD"},       {15204, "SELFLIGHT", "TOP", "MEDIUMD"},
    {15205, "SELFLIGHT", "BOTTOM", "MEDIUMD"},   {15206, "SELFLIGHT", "CENTER", "MEDIUMD"},
    {15207, "LIGHT", "TOP", "LOWD"},             {15208, "LIGHT", "BOTTOM", "LOWD"},
    {15209, "LIGHT", "CENTER", "LOWD"},          {15210, "SPOTLIGHT", "TOP", "MEDIUMD"},
    {15211, "SPOTLIGHT", "BOTTOM", "MEDIUMD"},   {15212, "SPOTLIGHT", "TOP", "LOWD"},
    {15213, "SPOTLIGHT", "BOTTOM", "LOWD"},      {15214, "SELFSPOTLIGHT", "TOP", "MEDIUMD"},
    {15215, "SELFSPOTLIGHT", "BOTTOM", "MEDIUMD"}, {15216, "SELFSPOTLIGHT", "TOP", "LOWD"},
    {15217, "SELFSPOTLIGHT", "BOTTOM", "LOWD"},  {15218, "SPOTMAP", nullptr, "MEDIUMD"},
    {15219, "SPOTMAP", nullptr, "LOWD"},
};

const LightRow* lightRow(int id)
{
    for (const LightRow& r : LIGHTS)
        if (r.id == id) return &r;
    return nullptr;
}

// o's attribute text replaced by a copy of text.
void setText(CObject3D* o, const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = (char*)std::malloc(n);
    if (!copy) return;
    std::memcpy(copy, text, n);
    std::free(o->KeyNames);
    o->KeyNames = copy;
}

// 15201 to 15219.
void light(int id, int)
{
    if (!TOGGLE_ADDED) return nothing();
    const int c = Scene.CurrentWorldObject;
    if (c < 0 || c >= Scene.NbAddedObjects) return;
    const LightRow& r = *lightRow(id);
    char text[160];
    if (r.place)
        std::snprintf(text, sizeof text, "INIT : %s %s %1.2f %1.2f %1.2f RANGE 16.0 %s PENUMBRA2", r.kind, r.place,
                      LIGHTCOLOR.r, LIGHTCOLOR.g, LIGHTCOLOR.b, r.detail);
    else
        std::snprintf(text, sizeof text, "INIT : SPOTMAP %1.2f %1.2f %1.2f RAD 1.0 NT %d RANGE 16.0 %s PENUMBRA2",
                      LIGHTCOLOR.r, LIGHTCOLOR.g, LIGHTCOLOR.b, TEXTURE_NT < 0 ? 0 : TEXTURE_NT, r.detail);
    eachTarget([&text](int, CObject3D* o) { setText(o, text); });
    for (int i = 0; i < Scene.NbAddedObjects; i++) FSM_Execute(&Scene, i, 0);
}

struct LinkRow {
    int id;
    const char* format;  // one %d (the partner) and one %s (the vertices), or the %s alone
    bool partner;
};

const LinkRow LINKS[] = {
    {15570, "INIT : [%d] DPIVOTX (%s)", true},       {15571, "INIT : [%d] DPIVOTY (%s)", true},
    {15572, "INIT : [%d] DPIVOTZ (%s)", true},       {15573, "INIT : [%d] DSPRING (1.0) (%s)", true},
    {244, "INIT : [%d] DLINK (%s)", true},           {15574, "INIT : SPIVOTX (%s)", false},
    {15575, "INIT : SPIVOTY (%s)", false},           {15576, "INIT : SPIVOTZ (%s)", false},
    {15577, "INIT : SSPRING (1.0) (%s)", false},     {243, "INIT : SLINK (%s)", false},
};

// 15570 to 15577, 243 and 244: only the current added object, whatever the multi-selection.
void physicsLink(int id, int)
{
    const int c = Scene.CurrentWorldObject;
    if (!TOGGLE_ADDED || c < 0 || c >= Scene.NbAddedObjects || !Scene.AddedObjects[c]) return;
    CObject3D* o = Scene.AddedObjects[c];
    // The list grows with the selection: each index is " %d".
    std::string vertices;
    char index[16];
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) {
            std::snprintf(index, sizeof index, " %d", v);
            vertices += index;
        }
    const LinkRow* r = nullptr;
    for (const LinkRow& l : LINKS)
        if (l.id == id) r = &l;
    const int n = r->partner ? std::snprintf(nullptr, 0, r->format, Scene.PreviousWorldObject, vertices.c_str())
                             : std::snprintf(nullptr, 0, r->format, vertices.c_str());
    std::string line((size_t)n + 1, '\0');
    if (r->partner) std::snprintf(&line[0], line.size(), r->format, Scene.PreviousWorldObject, vertices.c_str());
    else std::snprintf(&line[0], line.size(), r->format, vertices.c_str());
    line.resize((size_t)n);
    // A text that would pass its room is refused whole, the old one kept.
    if (!AddAttributeLine(o, line.c_str(), LINK_TEXT_ROOM, false)) message(ATTRIBUTE_TEXT_FULL);
}

const CommandRow ROWS[] = {
    {15201, light, false},       {15202, light, false},       {15203, light, false},       {15204, light, false},
    {15205, light, false},       {15206, light, false},       {15207, light, false},       {15208, light, false},
    {15209, light, false},       {15210, light, false},       {15211, light, false},       {15212, light, false},
    {15213, light, false},       {15214, light, false},       {15215, light, false},       {15216, light, false},
    {15217, light, false},       {15218, light, false},       {15219, light, false},       {15570, physicsLink, false},
    {15571, physicsLink, false}, {15572, physicsLink, false}, {15573, physicsLink, false}, {244, physicsLink, false},
    {15574, physicsLink, false}, {15575, physicsLink, false}, {15576, physicsLink, false}, {15577, physicsLink, false},
    {243, physicsLink, false},
};

}  // namespace lightlinkcmds

const CommandRow* LightLinkCommands(int& count) { return meshedit::rows(lightlinkcmds::ROWS, count); }
