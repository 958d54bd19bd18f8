// The executor's cases that set per-object properties (the inside or outside of objects, the
// smoothing of world objects, lines of the attribute texts, names, the view's draw limits, the
// plant picked for pasting, the view's fit radius), store and read back the placements of added
// objects, make tag cubes and set the daylight's direction from the view.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/attributekeywords.h"
#include "editor/dialogbridges.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/meshediting.h"
#include "editor/picking.h"
#include "editor/placementkeywords.h"
#include "editor/viewhelpers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int TAG_DONTDRAW_TYP = 0;
CVector DAYLIGHTVECTORBACKUP = {0, 0, 0};

const char* const ATTRIBUTE_TEXT_FULL = "The attribute text is full: the line was not added.";

bool AddAttributeLine(CObject3D* o, const char* line, size_t room, bool first)
{
    const std::string old = o->KeyNames ? o->KeyNames : "";
    const std::string crlf = "\r\n";
    std::string text;
    if (first) text = line + crlf + old;
    else text = o->KeyNames ? old + crlf + line : std::string(line);
    if (text.size() + 1 > room) return false;
    char* buffer = (char*)std::malloc(room);
    if (!buffer) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    std::free(o->KeyNames);
    o->KeyNames = buffer;
    return true;
}

namespace attributecmds {

using namespace meshedit;

// 558 "Set Interior Plain" and 557 "Set Interior Empty". Added objects keep the bit of value 8 of
// their flag word and get the interior bit; splat clouds are left alone and reported once. A
// world object turned between kind 0 and a non-zero kind is turned inside out.
void interior(int id, int)
{
    const bool plain = id == 558;
    const char* tip = plain ? "SET PLAIN" : "SET EMPTY";
    if (TOGGLE_ADDED) {
        tooltip(tip);
        auto set = [plain](CObject3D* o) { o->Status2 = (o->Status2 & 8) | (plain ? 1 : 0); };
        if (TOGGLE_SELECTION) {
            bool splats = false;
            eachSelected([&](int, CObject3D* o) {
                if (o->Status >= 88) splats = true;
                else set(o);
            });
            if (splats) message("There are splats, can not be modified.");
            return;
        }
        CObject3D* o = current();
        if (!o) return;
        if (o->Status >= 88) return message("This is splats, can not be modified.");
        return set(o);
    }
    tooltip(tip);
    eachTarget([plain](int, CObject3D* o) {
        if ((o->Status == 0) == plain) {
            o->InverseOrientation();
            o->Modified = 1;
        }
        o->Status = plain ? 1 : 0;
    });
}

// 303: every world object exterior, the line recorded first.
void allExterior(int, int)
{
    ADDSCRIPT("ALLEXTERIOR");
    AllWorldExterior();
}

// 665 "Set to Smooth", 666 "Unset to smooth": the scene's smooth byte of the world targets.
void smoothing(int id, int)
{
    if (TOGGLE_ADDED || !Scene.WorldSmoothing) return;
    const unsigned char on = id == 665 ? 1 : 0;
    eachTarget([on](int i, CObject3D*) { Scene.WorldSmoothing[i] = on; });
}

// 281 "Deformable", 282 "Deformable Wind": a line appended to the current added object's text.
void deformable(int id, int)
{
    if (!TOGGLE_ADDED) return;
    CObject3D* o = current();
    if (!o) return;
    const char* line = id == 281 ? "INIT : DYNAMIC ATTACHMENT" : "INIT : DYNAMIC ATTACHMENT WIND";
    if (!AddAttributeLine(o, line, 1024, false)) message(ATTRIBUTE_TEXT_FULL);
}

// 472: "INIT : SET BLOCKING" put first in the texts of the added targets but the tag cubes; a
// text too long for the line is reported once.
void setBlocking(int, int)
{
    if (Scene.NbAddedObjects <= 0 || !TOGGLE_ADDED) return nothing();
    tooltip("SET SCRIPT");
    bool full = false;
    eachTarget([&full](int, CObject3D* o) {
        if (!isTag(o) && !AddAttributeLine(o, "INIT : SET BLOCKING", 2048, true)) full = true;
    });
    if (full) message(ATTRIBUTE_TEXT_FULL);
}

// 40055: the attribute dialog of the current object.
void attributes(int, int)
{
    int i = -1;
    if (current(i)) AttributesC(TOGGLE_ADDED, i);
}

// 642 "Quick Script Set".
void quickScript(int, int)
{
    if (!TOGGLE_ADDED || Scene.NbAddedObjects <= 0) return nothing();
    SELECTBYNAME_search_name[0] = 0;
    QuickSetOfScriptC();
}

// 233: every object named by its list and index.
void indexNames(int, int)
{
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = Scene.WorldObjects[i]) std::snprintf(o->Name, sizeof o->Name, "WO %d", i);
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (CObject3D* o = Scene.AddedObjects[i]) std::snprintf(o->Name, sizeof o->Name, "WOA %d", i);
}

// 569 "Don't Draw above", 570 "Don't Draw behind": the view's limit at the current object's top
// or bottom (world up is -y: the top is the minimum y).
void drawLimit(int id, int)
{
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return nothing();
    Scene.Boxes();
    const bool above = id == 569;
    TAG_DONTDRAW = above ? -(i + 1) : i + 1;
    TAG_DONTDRAW_Y = above ? o->Rare->BoxMinMax[2] : o->Rare->BoxMinMax[3];
    TAG_DONTDRAW_TYP = TOGGLE_ADDED;
}

// 571 "Draw All".
void drawAll(int, int)
{
    TAG_DONTDRAW = 0;
    TAG_DONTDRAWIMP = 0;
}

// 478: the plant to paste, while plants are edited.
void pickPlant(int, int) { VEGETAL_SELECTED = TOGGLE_GREEN ? Scene.CurrentWorldObject : -1; }

// 587 "Fit Object".
void fitObject(int, int)
{
    CObject3D* o = current();
    if (!o) return nothing();
    Scene.ViewDistance = o->CalculateRadius();
}

// 40184 to 40187 "Store position N" and 40189 to 40192 "Read position N".
void storePosition(int id, int)
{
    if (!TOGGLE_ADDED) return;
    StoreAddedPosition(id - 40183);
    char tip[32];
    std::snprintf(tip, sizeof tip, "SET POSITION %d", id - 40183);
    tooltip(tip);
}

void readPosition(int id, int)
{
    if (!TOGGLE_ADDED) return;
    ReadAddedPosition(id - 40188);
    char tip[32];
    std::snprintf(tip, sizeof tip, "GET POSITION %d", id - 40188);
    tooltip(tip);
}

// 40215 "Tag": a tag cube in front of the view, the current added object.
void createTag(int, int)
{
    tooltip("CREATE TAG OBJECT");
    if (!room(true)) return;
    const CVector p = ProcessGenerateParameters();
    CObject3D* o = AddMarkerCube("TAG", p);
    if (!o) return;
    Decalage = vmake(0, 0, 0);
    ADDSCRIPT("CREATETAG", p);
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = Scene.NbAddedObjects - 1;
    Scene.ViewDistance = 8.0f;
    for (int i = 0; i < SCENE_OBJECTS; i++) Scene.WorldVisible[i] = Scene.AddedVisible[i] = 1;
}

// 40228 "Set Day Light Vector": the daylight along the view. A camera on its target gives no
// direction: nothing changes.
void daylightFromView(int, int)
{
    CVector d = vsub(Target, Camera);
    if (!(vdot(d, d) > 0) || !std::isfinite(vdot(d, d))) return;
    d.Normalise();
    Scene.DaylightPosition = d;
    ADDSCRIPT("DAYLIGHTVECTOR", d);
    for (int i = 0; i < Scene.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < Scene.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Modified = 1;
}

// 319 "Backup Vector".
void backupDaylight(int, int) { DAYLIGHTVECTORBACKUP = Scene.DaylightPosition; }

const CommandRow ROWS[] = {
    {558, interior, true},          {557, interior, true},          {303, allExterior, true},
    {665, smoothing, true},         {666, smoothing, true},         {281, deformable, true},
    {282, deformable, true},        {472, setBlocking, true},       {40055, attributes, true},
    {642, quickScript, true},       {233, indexNames, true},        {569, drawLimit, true},
    {570, drawLimit, true},         {571, drawAll, true},           {478, pickPlant, true},
    {587, fitObject, true},         {40184, storePosition, true},   {40185, storePosition, true},
    {40186, storePosition, true},   {40187, storePosition, true},   {40189, readPosition, true},
    {40190, readPosition, true},    {40191, readPosition, true},    {40192, readPosition, true},
    {40215, createTag, true},       {40228, daylightFromView, true}, {319, backupDaylight, true},
};

}  // namespace attributecmds

void StoreAddedPosition(int record)
{
    if (!TOGGLE_ADDED || !Scene.AddedTransforms || record < 1 || record > 4) return;
    meshedit::eachTarget([record](int i, CObject3D* o) {
        AddedTransform*& r = Scene.AddedTransforms[i][record - 1];
        delete r;
        r = new AddedTransform{o->Coo, o->Rot, vmake(1, 1, 1)};
    });
}

void ReadAddedPosition(int record)
{
    if (!TOGGLE_ADDED || !Scene.AddedTransforms || record < 1 || record > 4) return;
    meshedit::eachTarget([record](int i, CObject3D* o) {
        if (const AddedTransform* r = Scene.AddedTransforms[i][record - 1]) {
            o->Coo = r->Position;
            o->Rot = r->Rotation;
            o->Modified = 1;
        }
    });
}

const CommandRow* AttributeCommands(int& count) { return meshedit::rows(attributecmds::ROWS, count); }
