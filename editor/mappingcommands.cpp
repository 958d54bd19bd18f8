// The executor's cases of the mapping commands: scaling, inversion, rotation and bounds of the
// mapping coordinates, the planar, spherical, cylindrical and box projections, the oriented
// projections, the seam unwarps, the cylindrical wrap, the group mappings, the mapping dispatch,
// the painting mappings, the re-organisations, the clamp and the selection of mapping coordinates.
#include "editor/commands.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/mappingshared.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "modelling/vertexselection.h"
#include "modelling/alphatess.h"
#include "modelling/artefacts.h"
#include "modelling/bumprelief.h"
#include "modelling/bend.h"
#include "modelling/groups.h"
#include "modelling/mapping.h"
#include "modelling/mp.h"
#include "modelling/seams.h"
#include "pointcloud/orientation.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <cstring>

namespace mappingcmds {

using namespace meshedit;

bool shift() { return held(meshedit::KEY_LEFT_SHIFT); }
bool control() { return held(meshedit::KEY_LEFT_CONTROL); }

void button(int id, int state)
{
    if (SendMessage) SendMessage(1, 12, id, state);
}

// ------------------------------------------------------------------ the MAPPER rows
// The empty list refused; the line recorded; the operation on every selected object, or on the
// current one (its selected faces given vertices of their own first while Shift is held).
struct MapperRow {
    int id;
    const char* line;  // null: none recorded
};

const MapperRow MAPPER_ROWS[] = {
    {15551, "MAPPER SCALE4"},           {15552, "MAPPER SCALE8"},         {15553, "MAPPER SCALEDIV2"},
    {15521, "MAPPER INVERTY"},          {57172, nullptr},                 {15620, nullptr},
    {15510, "MAPPER ROTATELEFT90"},     {15511, "MAPPER ROTATERIGHT90"},  {15561, "MAPPER ROTATELOCALLEFT90"},
    {15562, "MAPPER ROTATELOCALRIGHT90"}, {15567, "MAPPER ROTATELOCALLEFT45"}, {15568, "MAPPER ROTATELOCALRIGHT45"},
    {15520, "MAPPER INVERTX"},          {15556, "MAPPER INVERTLOCALX"},   {15557, "MAPPER INVERTLOCALY"},
    {15550, "MAPPER SCALE2"},           {15554, "MAPPER SCALEY2"},        {15555, "MAPPER SCALEYDIV2"},
    {15684, "MAPPER SCALEYDIV2ANDHALF"}, {15500, "MAPPER XZ"},            {15501, "MAPPER YZ"},
    {15502, "MAPPER XY"},
};

void mapperOperation(int id, CObject3D* o)
{
    switch (id) {
    case 15551: o->MappingScale(4, 4); break;
    case 15552: o->MappingScale(8, 8); break;
    case 15553: o->MappingScale(0.5f, 0.5f); break;
    case 15521: case 57172: o->InvertYMap(); break;
    case 15620:
        if (shift()) AdaptToClamp(o);
        else AdaptToClamp2(o);
        break;
    case 15510: o->RotateLeftMap(); break;
    case 15511: o->RotateRightMap(); break;
    case 15561: o->RotateLeftMapL(); break;
    case 15562: o->RotateRightMapL(); break;
    case 15567: o->RotateMapL(45); break;
    case 15568: o->RotateMapL(-45); break;
    case 15520: o->InvertXMap(); break;
    case 15556: o->InvertXMapL(); break;
    case 15557: o->InvertYMapL(); break;
    case 15550: o->MappingScale(2, 2); break;
    case 15554: o->MappingScale(1, 2); break;
    case 15555: o->MappingScale(1, 0.5f); break;
    case 15684: MappingScaleHalfUp(o); break;
    case 15500: o->MappingBoundsFixed(0); break;
    case 15501: o->MappingBoundsFixed(1); break;
    case 15502: o->MappingBoundsFixed(2); break;
    default: break;
    }
}

void mapper(int id, int)
{
    int n = 0;
    list(n);
    if (n <= 0) return nothing();
    for (const MapperRow& r : MAPPER_ROWS)
        if (r.id == id && r.line) ADDSCRIPT(r.line);
    if (TOGGLE_SELECTION) {
        eachSelected([id](int, CObject3D* o) {
            mapperOperation(id, o);
            o->Modified = 1;
        });
        return;
    }
    CObject3D* o = current();
    if (!o) return;
    if (shift()) DissociateVerticesMappingSelected(o);
    mapperOperation(id, o);
    o->Modified = 1;
}

// ------------------------------------------------------------------ the projections
// Busy cursor; the projection on every selected object, or on the current one with the tooltip
// (its selected faces dissociated first while Shift is held, unless the row says not); the
// row's line recorded last in both modes, also when no object was valid.
struct ProjectionRow {
    int id;
    const char* line;     // null: none
    const char* tooltip;
    bool dissociates;
};

const ProjectionRow PROJECTION_ROWS[] = {
    {15692, "MAPPER CYLINDRICALORTHO", "APPLY MAPPING", true},
    {15644, "MAPPER PLANAR RADIAL", "APPLY MAPPING RADIAL", true},
    {15645, "MAPPER CLOSE RADIAL", "APPLY MAPPING CLOSE", true},
    {15771, "MAPPER PARADIZE HEAVENLY", "APPLY MAPPING PARADIZE", true},
    // The frame records the line of these five from its keyword table already: a second line would
    // map twice on replay ("MAPPER PARADIZE" does not give the same mapping twice). 40221's frame
    // line "MAPPER BOUND" maps as the command does (with the common box of the selected objects),
    // where a second "MAPPING BOUND" would box the objects again along XZ.
    {40217, nullptr, "APPLY MAPPING", true},
    {40216, nullptr, "APPLY MAPPING", false},
    {40220, nullptr, "APPLY MAPPING", true},
    {40221, nullptr, "APPLY MAPPING", true},
    {16442, "MAPPING BOUND", "APPLY MAPPING", true},
    {57214, "MAPPING BOUND ORTHO", "APPLY MAPPING ORTHO", true},
    {15560, nullptr, "APPLY MAPPING CLOSE", true},
    {15115, nullptr, "APPLY MAPPING PARADIZE", true},
    {15712, nullptr, "APPLY MAPPING ORIENTED DEPTH", true},
};

void projectionOperation(int id, CObject3D* o, bool single)
{
    switch (id) {
    case 15692: o->CylindricalMappingOrtho(); break;
    case 15644: o->PlanarMappingRadial(); break;
    case 15645: o->PlanarMappingCloseRadial(); break;
    case 15771: MappingParadize2(o); break;
    case 40217: o->PlanarMapping(); break;
    case 40216: o->SphericalMapping(); break;
    case 40220:
        if (single && shift() && !Scene.FaceSelectionMode) o->CylindricalMappingCenter();
        else o->CylindricalMapping();
        break;
    case 40221: o->PlanarMappingBound(); break;
    case 16442: o->MappingBoundsFixed(0); break;
    case 57214:
        o->Calculate();
        o->PlanarMappingBoundOrtho();
        break;
    case 15560: o->PlanarMappingClose(); break;
    case 15115:
        if (single && Scene.FaceSelectionMode) MappingParadizePartial(o);
        else MappingParadize(o);
        break;
    case 15712: OrientedCyli(o, 0, control()); break;
    default: break;
    }
}

void projection(int id, int)
{
    const ProjectionRow* r = nullptr;
    for (const ProjectionRow& x : PROJECTION_ROWS)
        if (x.id == id) r = &x;
    if (!r) return;
    busy();
    if (TOGGLE_SELECTION) {
        tooltip(r->tooltip);
        if (id == 40221) {
            MappingBoundCommonBox();
        } else {
            eachSelected([id](int, CObject3D* o) {
                projectionOperation(id, o, false);
                o->Modified = 1;
            });
        }
    } else if (CObject3D* o = current()) {
        tooltip(r->tooltip);
        // 40220 dissociates only in face-selection mode (outside it Shift centres the cylinder).
        const bool dissociate = r->dissociates && (id != 40220 || Scene.FaceSelectionMode);
        if (shift() && dissociate) DissociateVerticesMappingSelected(o);
        projectionOperation(id, o, true);
        o->Modified = 1;
    }
    if (r->line) ADDSCRIPT(r->line);
}

// The oriented projections: as the projections, without a line. The objects are marked changed
// so that their buffers show the new mapping.
void oriented(int id, int)
{
    busy();
    const char* tip = id == 15713 ? "APPLY MAPPING ORIENTED DEPTH" : "APPLY MAPPING ORIENTED";
    auto apply = [id](CObject3D* o) {
        switch (id) {
        case 16489: OrientedNorms(o); break;
        case 15711: OrientedBox(o); break;
        case 15710: OrientedCyl(o, control()); break;
        case 15713: OrientedCyli(o, 1, control()); break;
        default: break;
        }
        o->Modified = 1;
    };
    tooltip(tip);
    if (TOGGLE_SELECTION) {
        eachSelected([&apply](int, CObject3D* o) { apply(o); });
    } else if (CObject3D* o = current()) {
        if (shift()) DissociateVerticesMappingSelected(o);
        apply(o);
    }
}

// ------------------------------------------------------------------ single-object rows
// The current object outside multi-selection; the refusal in multi-selection.
CObject3D* single()
{
    if (TOGGLE_SELECTION) {
        nothing();
        return nullptr;
    }
    return current();
}

// The seam unwarps and the cylindrical wrap: refused in multi-selection and without a current
// object.
void unwarp(int id, int)
{
    CObject3D* o = TOGGLE_SELECTION ? nullptr : current();
    if (!o) return nothing();
    const char* tip = "UNWARP MAPPING";
    int groups = 0;
    switch (id) {
    case 16352: groups = MappingCoordsSeams(o, 0.5f, true); break;
    case 16353: groups = MappingCoordsSeams(o, 0.7f, true); break;
    case 16354: groups = MappingCoordsSeams(o, 0.9f, true); break;
    case 16355: groups = MappingCoordsSeams(o, 0.95f, true); break;
    case 16356: groups = MappingCoordsSeams(o, -0.01f, false); break;
    case 16348: groups = MappingCoordsSeams(o, 0.5f, false); break;
    case 16349: groups = MappingCoordsSeams(o, 0.7f, false); break;
    case 16350: groups = MappingCoordsSeams(o, 0.9f, false); break;
    case 16351: groups = MappingCoordsSeams(o, 0.95f, false); break;
    default:
        tip = "UNWARP MAPPING BASE";
        groups = MappingCoordsSeamsBase(o, id == 16384 ? 0.5f : id == 16385 ? 0.7f : id == 16386 ? 0.9f : 0.95f, false);
        break;
    }
    // Refused, the object as it was: the command leaves no record either.
    if (groups == 0) return DropRunningUndoRecord();
    o->Modified = 1;
    tooltip(tip);
}

void cylindrical(int id, int)
{
    CObject3D* o = single();
    if (!o) return;
    ApplyCylindrical(o, id == 16381 ? 90.0f : id == 16382 ? 180.0f : 360.0f, shift() ? -1 : 1);
    o->Modified = 1;
}

// The mapping of the current object's groups: 16779 and 16780 need face selection, 16424 and
// 16428 refuse multi-selection, 16240 and the organisers act on the current object.
void groups(int id, int)
{
    switch (id) {
    case 16779: case 16780: {
        CObject3D* o = Scene.FaceSelectionMode ? current() : nullptr;
        if (!o) return;
        busy();
        MappingGroupSameForms(o, id == 16779 ? 1 : 0);
        o->Modified = 1;
        return;
    }
    case 16424: {
        int i = -1;
        if (TOGGLE_SELECTION) return nothing();
        CObject3D* o = current(i);
        if (!o) return;
        busy();
        CObject3D* r = HorizontalInsideGroups(o, shift() ? 1 : 0);
        if (r && r != o) replace(i, r, KEEP_PLACEMENT | KEEP_NAME);
        (r ? r : o)->Modified = 1;
        return;
    }
    case 16428: {
        CObject3D* o = single();
        if (!o) return;
        busy();
        MappingInsideGroups(o, 0);
        o->Modified = 1;
        tooltip("APPLY MAPPING CLOSE");
        return;
    }
    case 16240:
        if (CObject3D* o = current()) {
            MappingCoordClosed(o);
            o->Modified = 1;
        }
        return;
    default: break;
    }
    CObject3D* o = single();
    if (!o) return;
    switch (id) {
    case 15772: MappingParts(o); break;
    case 15822: MappingButcher(o); break;
    case 15823: MappingButcher6F(o); break;
    case 249: GenereMappingPicture(o); break;
    case 16044:
        ClampObjectToZeroOne(o);
        tooltip("CLAMP MAPPING COORD");
        break;
    default: break;
    }
    o->Modified = 1;
}

// 16429, 16430: the vertices whose mapping lies up (or down) in their texture.
void coordinateSelect(int id, int)
{
    CObject3D* o = single();
    if (!o) return;
    busy();
    MapCoordSelect(o, id == 16429 ? 1 : 0, shift() ? 1 : 0);
    Scene.VertexSelection = 1;
    button(40202, 3);
    tooltip("MAP COORD VERTICES");
}

// ------------------------------------------------------------------ dispatch and tessellation
// Object i of the active list replaced by its dispatched copy (all faces or the tagged ones).
void dispatchOne(int i, CObject3D* o, bool one, int share)
{
    CObject3D* r = one ? DispatchMapCoord1(o, share) : DispatchMapCoord(o, share);
    replace(i, r, KEEP_PLACEMENT | KEEP_NAME);
}

void tagAll(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
}

// 16467 and 16433: the groups' mapping moved by whole tiles at random.
void dispatch(int id, int)
{
    const bool one = id == 16467;
    int n = 0;
    list(n);
    if (one && n <= 0) return nothing();
    if (TOGGLE_SELECTION) {
        eachSelected([one](int i, CObject3D* o) {
            tagAll(o);
            dispatchOne(i, o, one, 500);
        });
        return;
    }
    int i = -1;
    CObject3D* o = current(i);
    if (!o) return;
    if (!Scene.FaceSelectionMode) tagAll(o);
    // 16433 on the selected faces dispatches every group of them.
    dispatchOne(i, o, one, !one && Scene.FaceSelectionMode ? 0 : 500);
}

// 16095: the faces of the strip's chosen texture in every added object.
void dispatchTexture(int, int)
{
    if (SELECTED_TEXTURE < 0 || SELECTED_TEXTURE >= 448) return;
    const int t = CORRESPONDACE_TEXTURE[SELECTED_TEXTURE];
    TEXTURE_NT = t;
    const int share = shift() ? 750 : 500;
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        bool uses = false;
        for (int f = 0; f < o->nFaces; f++) uses = uses || o->Faces[f].nT == t;
        if (!uses) continue;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = o->Faces[f].nT == t ? 1 : 0;
        CObject3D* r = DispatchMapCoord(o, share);
        if (!r) continue;
        r->Coo = o->Coo;
        r->Rot = o->Rot;
        r->Status = o->Status;
        std::memcpy(r->Name, o->Name, sizeof r->Name);
        ReplaceAddedObject(i, r);
    }
}

// 46011: each object tessellated along its mapping's tile borders.
void tesselateMapping(int, int)
{
    ADDSCRIPT("TESSELATECOOMAP");
    tooltip("TESSELATE");
    // As the TESSELATECOOMAP keyword replaces (the current object keeps its placement and ends
    // without tags), so that the line replays the command.
    if (TOGGLE_SELECTION) return eachSelected([](int i, CObject3D* o) { replace(i, mappingcoo_tesselate(o), KEEP_NOTHING); });
    int i = -1;
    CObject3D* o = current(i);
    CObject3D* r = o ? mappingcoo_tesselate(o) : nullptr;
    if (replace(i, r, KEEP_PLACEMENT)) clearFaceMarks(r);
}

// ------------------------------------------------------------------ painting mappings
void painting(int id, int)
{
    if (TOGGLE_SELECTION) return;
    CObject3D* o = current();
    if (!o) return;
    busy();
    if (id == 270) {
        o->PlanarMappingBoundPainting(-1, -1);
        if (shift()) GenereMappingPicture(o);
        o->Modified = 1;
        return;
    }
    unsigned char* picture = o->PlanarMappingBoundPaintingAvg(-1, -1);
    o->Modified = 1;
    if (shift() && picture) {
        const int slot = Scene.GetIndexTextureNotUsed();
        if (slot >= 0) {
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)slot;
            IMAGE_DATAS image{picture, 2048, 2048, 0, 0};
            LoadTextureIM(slot, &image, 100, 0, 0, 0, 0);
        }
    }
    delete[] picture;
}

const CommandRow ROWS[] = {
    {15551, mapper, false},      {15552, mapper, false},      {15553, mapper, false},
    {15521, mapper, false},      {57172, mapper, false},      {15620, mapper, false},
    {15510, mapper, false},      {15511, mapper, false},      {15561, mapper, false},
    {15562, mapper, false},      {15567, mapper, false},      {15568, mapper, false},
    {15520, mapper, false},      {15556, mapper, false},      {15557, mapper, false},
    {15550, mapper, false},      {15554, mapper, false},      {15555, mapper, false},
    {15684, mapper, false},      {15500, mapper, true},       {15501, mapper, true},
    {15502, mapper, true},
    {15692, projection, false},  {15644, projection, true},   {15645, projection, true},
    {15771, projection, true},   {40217, projection, true},   {40216, projection, true},
    {40220, projection, true},   {40221, projection, true},   {16442, projection, false},
    {57214, projection, true},   {15560, projection, true},   {15115, projection, true},
    {15712, projection, true},
    {16489, oriented, false},    {15711, oriented, true},     {15710, oriented, true},
    {15713, oriented, true},
    {16352, unwarp, true},       {16353, unwarp, true},       {16354, unwarp, true},
    {16355, unwarp, true},       {16356, unwarp, true},       {16348, unwarp, true},
    {16349, unwarp, true},       {16350, unwarp, true},       {16351, unwarp, true},
    {16384, unwarp, true},       {16385, unwarp, true},       {16386, unwarp, true},
    {16387, unwarp, true},
    {16381, cylindrical, true},  {16382, cylindrical, true},  {16383, cylindrical, true},
    {16779, groups, false},      {16780, groups, false},      {16424, groups, true},
    {16428, groups, false},      {16240, groups, false},      {15772, groups, false},
    {15822, groups, false},      {15823, groups, false},      {249, groups, true},
    {16044, groups, false},
    {16429, coordinateSelect, false}, {16430, coordinateSelect, false},
    {16467, dispatch, false},    {16433, dispatch, false},    {16095, dispatchTexture, false},
    {46011, tesselateMapping, false},
    {270, painting, true},       {16032, painting, true},
};

}  // namespace mappingcmds

const CommandRow* MappingCommands(int& count) { return meshedit::rows(mappingcmds::ROWS, count); }
