/*
 * Draws one scene object at a time in the editor view, with its editing aids: edges, vertex
 * squares, bone nodes, highlights and hover outlines. The world and the added list each have an
 * entry point, which rejects hidden or missing objects, loads the placement matrix, and then draws
 * aids and buffer in an order that matters. Both work through the global Render, whose parameters
 * stay set between steps, so a step often restores what the next one relies on. Vertex squares
 * read the world positions stored in the vertices, so posing or calculation has to come before
 * them.
 */
#include "editor/objectdrawing.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/panels.h"
#include "editor/hoveroutline.h"
#include "editor/objectoverlays.h"
#include "editor/overlays.h"
#include "editor/picking.h"
#include "editor/posing.h"
#include "editor/projection.h"
#include "editor/selection.h"
#include "editor/skinnedview.h"
#include "editor/viewframe.h"
#include "gui/panel.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"
#include "pointcloud/colorref.h"
#include "render/3d_api_base.h"
#include "render/builtin.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "scriptlib/deformables.h"

#include <cmath>

// BoneEdgeColour wraps its index at 24, so the row count and that modulo must change together. Row
// 0 also serves faces with a missing corner.
const float nodescolors[24][3] = {
    {0, 0.75f, 0.35f}, {0, 0.9f, 0.65f},  {0.35f, 0, 1},      {0, 0.4f, 0.75f},   {0, 0, 0.5f},
    {1, 0.3f, 0},      {0.75f, 0, 0.4f},  {0.5f, 0, 0.2f},    {1, 0.5f, 0},       {0, 1, 0.3f},
    {0, 0.5f, 0.5f},   {0.3f, 0.75f, 0},  {1, 0, 1},          {1, 0.4f, 0.5f},    {1, 0.7f, 1},
    {1, 0.2f, 1},      {0.3f, 1, 0.5f},   {0.8f, 1, 0.5f},    {1, 0.5f, 0.5f},    {0.7f, 0.5f, 0.5f},
    {0.5f, 0.7f, 1},   {0.5f, 1, 0.7f},   {0.5f, 0.7f, 0.5f}, {0.3f, 0.8f, 0.8f},
};
// The first is reset at the start of each hover pass, so -1 means nothing is under the mouse. The
// second keeps the last node hit, and that node stays highlighted after the mouse leaves it.
int SELECTIONNODE_TEMP = -1, SELECTIONNODE_TEMP_BLUE = -1;
int ENABLEALPHATEST = 1;

namespace {

constexpr int KIND_EMPTY = 0, KIND_MARKED = 55, KIND_METABALL_ADD = 666, KIND_METABALL_SUB = 667;
constexpr int KIND_GAUSSIAN_SPLATS = 88, KIND_SPLATS = 99;
constexpr int PLACED_BY_MATRIX = 512;
// Starting distance of the nearest-node search; a node this far away or farther is not picked.
constexpr float NO_NODE = 1000000.0f;

float surfaceHeight() { return (float)(Render.ViewportBottom - Render.ViewportTop); }

// A square of side H / 180 on every selected vertex (tag2, the vertex selection's mark) in front
// of the camera, slightly before the surface; the world positions are those the vertices hold.
void vertexMarkers(const CObject3D* o, float r, float g, float b) {
    C3DAPI& R = Render;
    const float H = surfaceHeight();
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (!v.tag2) continue;
        const WindowPoint p = ProjectToWindow(R, v.Calc, -0.1f);
        if (!p.front) continue;
        R.SetTexture(1023);
        R.QuadZ(p.depth, 1, p.x - H / 360, p.y - H / 360, H / 180, H / 180, 0, 0, 1, 1, r, g, b);
    }
}

// The viewer's point size in hundredths: item 100 ("R:", 0 to 1000) of the "Options Viewer"
// panel, 100 without it.
int viewerPointSize() {
    if (WPanel* panel = GetPanelByName("Options Viewer"))
        for (int k = 0; k < panel->item_count; k++)
            if (panel->items[k].index == 100) return panel->items[k].value;
    return 100;
}

// A buffer drawn as a line list through the line effect, the way the device draws its own line
// batches: its current buffer and effect kept, its pending lines left queued.
void drawLineList(CVertexBuffer* vb) {
    // The effect takes its matrix from the current world matrix, so the caller loads that first.
    // Both drawing flags end at 0 rather than at their earlier values, so this must not be called
    // in the middle of another batch.
    C3DAPI& R = Render;
    CVertexBuffer* effect = &effect_hll_diffuse_nomap;
    effect->setMatrixWorldViewProj("MODEL");
    CVertexBuffer* savedVB = R.CurrentVB;
    CVertexBuffer* savedEffect = R.CurrentEffect;
    R.BatchDrawing = 1;
    R.LinesDrawing = 1;
    R.CurrentVB = vb;
    R.CurrentEffect = effect;
    R.DrawVertexBuffer();
    R.LinesDrawing = 0;
    R.BatchDrawing = 0;
    R.CurrentVB = savedVB;
    R.CurrentEffect = savedEffect;
}

// Gives 0 when the scene has no node tables, which callers use as the test for an object without a
// skeleton; at most 1024 nodes are handled.
int nodeCount(const ZOR& z, int i) { return z.NbNodes && z.Nodes ? std::min<int>(z.NbNodes[i], 1024) : 0; }

// The hovered node of the selected skinned mesh: the nearest to the viewer among those under
// the mouse.
void hoverNodes(ZOR& z, int index, CObject3D* o, const CMatrix& m) {
    C3DAPI& R = Render;
    // A negative radius counts as not yet known and is worked out here.
    const float radius = o->Radius >= 0 ? o->Radius : o->CalculateRadius();
    R.SetParams(10, 0);
    R.SetParams(1, 0);
    SELECTIONNODE_TEMP = -1;
    R.LoadWorldMatrix(m);
    MATRIXWORLDVIEW = m * R.View;
    MATRIXPROJVIEWPORT = R.Projection * R.Viewport;
    float best = NO_NODE;
    const int n = nodeCount(z, index);
    for (int k = 0; k < n; k++) {
        // The highlight test reads the value that an earlier pass of this loop may have just
        // changed: if node 5 was highlighted and node 2 is hit now, node 5 is already drawn plain
        // in this frame.
        const float d = DrawSingleNode(z.Nodes[index][k], radius, k == SELECTIONNODE_TEMP_BLUE ? 1 : 0);
        // A distance of zero or less is a miss. With equal distances the earlier node wins.
        if (d > 0 && d < best) {
            SELECTIONNODE_TEMP_BLUE = SELECTIONNODE_TEMP = k;
            best = d;
        }
    }
    R.SetParams(1, 1);
    R.SetParams(6, 1);
}

// The red soft spot of a kind-55 object, on the side its mean face normal turns away from.
void markedKindSpot(const CObject3D* o, const CMatrix& m) {
    if (o->nFaces <= 0) return;
    C3DAPI& R = Render;
    CVector n = vmake(0, 0, 0);
    for (int f = 0; f < o->nFaces; f++) n = vadd(n, o->Faces[f].Norm);
    // One scale both averages and flips the sum: two faces with normal (0, 1, 0) give (0, -1, 0).
    // The early return for a mesh without faces keeps the divisor from being zero.
    n = vscale(n, -1.0f / (float)o->nFaces);
    n.Normalise();
    // The direction is used as a point one unit from the object's origin, then placed by m, so the
    // spot's distance does not depend on the mesh's size.
    const WindowPoint p = ProjectToWindow(R, vmulPoint(n, m));
    R.SetParams(4, 5);
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    R.SetTexture(1022);
    R.QuadZ(p.depth, 1, p.x - 15, p.y - 15, 30, 30, 0, 0, 1, 1, 1, 0, 0);
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}

// The global switch and the object's own opt-out must both allow the test. Callers set 265 again
// after their draw so that the test does not carry over to what follows.
void alphaTest(const CObject3D* o) {
    Render.SetParams(21, ENABLEALPHATEST && !o->NoAlphaTest ? 264 : 265);
    Render.SetParams(21, 16);
}

// A world object without faces: its points at the viewer's size. False when it has no buffer.
bool pointCloud(ZOR& z, int index, CObject3D* o) {
    C3DAPI& R = Render;
    // The buffer is built on the first draw and kept in the scene's slot. Later draws reuse it as
    // it is, so a change to the points shows once that slot has been emptied.
    if (!z.PointCloudVB[index]) {
        o->Calculate();
        z.PointCloudVB[index] = R.CreatePointCloudVertexBuffer(o, 0);
        if (!z.PointCloudVB[index]) return false;
    }
    R.SetParams(1, 1);
    R.SetParams(4, 0);
    const int size = viewerPointSize();
    PROJECT_COLOREF_POINTCLOUD_SCALE = (float)size * 0.01f;
    // Size 100 gives s = 0.082944. On a 1920 by 1080 surface the horizontal part becomes 0.046656,
    // which makes the point equally wide and high in pixels; a zero width skips the division.
    const float s = (float)size * 0.00082944f;
    const float W = (float)R.GetWidth(), H = (float)R.GetHeight();
    R.SetPointCloud(1029, vmake(W > 0 ? s * H / W : s, s, 0));
    R.SetVertexBuffer(z.PointCloudVB[index]);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
    // With this key down, every sixteenth point shows its normal as a line, so a cloud of 1000
    // points gets 63 lines.
    if (TabKeys[330])
        for (int v = 0; v < o->nVertices; v += 16)
            R.Line(o->Vertices[v].Stok, vadd(o->Vertices[v].Stok, o->Vertices[v].Norm), 0, 0.6f, 0.6f);
    R.SetParams(4, 1);
    return true;
}

bool anyEditMode(const ZOR& z) {
    return z.FaceSelectionMode || z.VertexSelection || z.FaceCreationMode || MAPPEREDIT_MANIA;
}

}  // namespace

// Averages the three bone indices in whole numbers and wraps the result into the table: 30, 31 and
// 35 average to 32, which picks row 8. Different triples can share a colour.
const float* BoneEdgeColour(unsigned b0, unsigned b1, unsigned b2) { return nodescolors[((b0 + b1 + b2) / 3) % 24]; }

// Builds a line list of three edges per face, two vertices each, so an edge shared by two faces
// appears twice. Positions are the untransformed ones, hence the mesh's world matrix must be
// loaded when it is drawn. The caller owns the buffer; null means there was no face to outline.
CVertexBuffer* MakeBoneEdges(const CObject3D* o) {
    if (!o || o->nFaces <= 0) return nullptr;
    const int F = o->nFaces;
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_GL | VB_COLORS | VB_POSITIONS;
    vb->Init(6 * F, 3);
    vb->LockVertices();
    for (int f = 0; f < F; f++) {
        const CFace& face = o->Faces[f];
        const CVertex* v[3] = {face.p0, face.p1, face.p2};
        // Each corner contributes its first bone index. A face lacking a corner falls back to row
        // 0, and below its missing ends are put at the origin so that the buffer stays completely
        // filled.
        const float* c = v[0] && v[1] && v[2] ? BoneEdgeColour(v[0]->Index[0], v[1]->Index[0], v[2]->Index[0])
                                             : nodescolors[0];
        for (int e = 0; e < 3; e++)
            for (int end = 0; end < 2; end++) {
                // Six slots per face, two per edge: face 2, edge 1, second end is slot 15 and
                // takes corner 2. The modulo closes the triangle, edge 2 ending at corner 0.
                const int k = 6 * f + 2 * e + end;
                const CVertex* p = v[(e + end) % 3];
                vb->SetVertex(k, p ? p->Stok : vmake(0, 0, 0));
                vb->SetColor(k, c[0], c[1], c[2], 1);
            }
    }
    vb->UnlockVertices();
    vb->nVerticesActif = 6 * F;
    return vb;
}

void do_aff_wo(int index) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    if (index < 0 || index >= z.NbWorldObjects || !z.WorldObjects[index]) return;
    CObject3D* o = z.WorldObjects[index];
    const bool selected = index == z.CurrentWorldObject && !TOGGLE_ADDED;
    // Comes before the layer and visibility tests, so the current object's frustum can show even
    // when the object itself is hidden.
    if (TabKeys[330] && selected && !BRUSH_MANIA) ShowFrustumOfInterest(o);
    if (!LayerShown(z, o, true)) return;
    if (z.WorldVisible && !z.WorldVisible[index]) return;
    R.SetParams(18, 65);
    const CMatrix m = PlacementMatrix(o);
    R.LoadWorldMatrix(m);
    R.SetParams(10, 0);
    R.SetParams(6, 1);
    if (o->nFaces == 0) {
        pointCloud(z, index, o);
    } else {
        // The selected skinned mesh is posed by its tree (its markers and nodes follow the pose),
        // a deformable's by its bodies; every other object is placed by its own position and
        // rotation.
        const int c = z.CurrentWorldObject;
        const bool posed = c >= 0 && c < z.NbWorldObjects && z.WorldObjects[c] && z.WorldTrees && z.WorldTrees[c];
        if (posed) AltDOFrame(c);
        // posed speaks of the current object, not of the one being drawn. When they are the same,
        // Calculate must not run, or the plain placement would replace the pose just made.
        if (!posed || c != index) {
            if (TreeFollowsBodies(index)) AltDOFrame(index);
            else o->Calculate();
        }
    }
    const int nodes = nodeCount(z, index);
    // Black edges and the coloured bone edges below exclude each other: a mesh with nodes gets
    // black ones only under one of these three toggles, a mesh without nodes whenever an edit mode
    // is on.
    if (selected && anyEditMode(z) && (TOGGLE_GREEN || MAPPEREDIT_MANIA || SPRAY_MANIA || nodes == 0))
        DrawEdgesObj(o, 0, 0, 0);
    if (selected) {
        R.SetParams(5, 0);
        if (!TOGGLE_GREEN && !MAPPEREDIT_MANIA && !SPRAY_MANIA && nodes > 0) {
            // Made on first need and kept on the object; it is not rebuilt here when the mesh
            // changes.
            if (!o->BoneEdges) o->BoneEdges = MakeBoneEdges(o);
            if (o->BoneEdges) drawLineList(o->BoneEdges);
        }
        if (z.VertexSelection) {
            R.SetTexture(1023);
            R.SetParams(4, 5);
            vertexMarkers(o, 0, 0, 1);
        }
        R.SetParams(5, 1);
    }
    if (z.VertexSelection && index == z.PreviousWorldObject && index != z.CurrentWorldObject && !TOGGLE_ADDED) {
        R.SetTexture(1023);
        R.SetParams(4, 5);
        vertexMarkers(o, 1, 0, 1);
    }
    if (o->Status == KIND_MARKED) markedKindSpot(o, m);
    // Has to follow markedKindSpot, which leaves the winding at 5 for its own quad.
    R.SetParams(4, o->Status == KIND_EMPTY ? 5 : 4);
    CVertexBuffer* vb = z.WorldBonesVB[index];
    if (vb) {
        R.SetParams(1, 1);
        alphaTest(o);
        R.SetParams(11, 0);
        vb->RefPosition = Camera;
        R.SetVertexBuffer(vb);
        R.DrawVertexBuffer();
        R.SetParams(21, 265);
        // TMPSELWO is an index without its list; STATE_TOGGLE_ADDED says which list it belongs to,
        // so both entry points test the pair.
        if (TMPSELWO == index && STATE_TOGGLE_ADDED == 0) DrawCircle(o);
    }
    R.SetParams(11, 0);
    if (selected && nodes > 0) hoverNodes(z, index, o, m);
    if (o->Subdivision && o->Subdivided) {
        R.SetParams(1, 0);
        R.SetParams(6, 0);
        R.SetParams(11, 8);
        DrawEdgesObj(o->Subdivided, 0, 0, index == z.CurrentWorldObject ? 1.0f : 0.0f);
        R.SetParams(11, 0);
    }
}

namespace {

// The hover outline of a copy: its source's mesh where the copy stands, at the source's scale.
void copyOutline(ZOR& z, const CObject3D* o) {
    const int s = o->AddedReference;
    if (s < 0 || s >= z.NbAddedObjects || !z.AddedObjects[s]) return;
    // A temporary duplicate is moved instead of the source, whose own position and rotation stay
    // as they are. A reference outside the list, or to an empty slot, draws no outline.
    CObject3D* copy = z.AddedObjects[s]->Duplicate2();
    copy->Coo = o->Coo;
    copy->Rot = o->Rot;
    DrawCircle(copy);
    copy->Free();
    delete copy;
}

// The colour of an impostor copy's highlight: cyan in the multiple selection, else white.
CVector copyHighlight(int index) {
    return TOGGLE_SELECTION && WorldObjectSelected[index] ? vmake(0, 1, 1) : vmake(1, 1, 1);
}

void splatDraw(ZOR& z, int index, CObject3D* o, bool gaussian) {
    C3DAPI& R = Render;
    // The effect may be null. The draws are then skipped, but the parameter changes still happen,
    // so the caller's clean-up is the same in both cases.
    CVertexBuffer* e = z.SplatEffect(gaussian);
    const CMatrix m = PlacementMatrix(o);
    R.SetVertexBuffer(z.AddedVB[index]);
    R.SetParams(1, 1);
    if (gaussian) R.SetParams(1, 258);
    if (e) {
        e->setTexture("Noise", 999);
        e->setMatrixViewProj("VIEWPROJ");
        e->setMatrix("WORLD", m);
        if (gaussian) {
            e->setMatrix("VIEW", R.View);
            e->setRGB("Color", z.DaylightColor[0], z.DaylightColor[1], z.DaylightColor[2]);
            e->setRGB("Ambient", z.Ambient);
        }
    }
    if (gaussian) {
        R.SetParams(4, 0);
        R.SetEffect(e);
        if (e) R.DrawVertexBuffer();
        R.SetEffect(nullptr);
        return;
    }
    R.SetEffect(e);
    if (e) R.DrawVertexBuffer();
    // Plain splats are drawn twice, first in the winding the caller set and then in the opposite
    // one, after which the caller's value 5 is put back.
    R.SetParams(4, 4);
    if (e) R.DrawVertexBuffer();
    R.SetParams(4, 5);
    R.SetEffect(nullptr);
}

// The selected Gaussian-splat object's tagged faces: a dark square on each face's first vertex.
void splatFaceMarkers(CObject3D* o) {
    C3DAPI& R = Render;
    const float H = surfaceHeight();
    R.SetParams(6, 18);
    R.SetParams(11, 16);
    o->Calculate();
    for (int f = 0; f < o->nFaces; f++) {
        // Takes vertex 3 * f as the first corner of face f, which relies on splat vertices being
        // stored three per face in face order. The bound skips faces beyond the vertex array.
        if (!o->Faces[f].tag || 3 * f >= o->nVertices) continue;
        const WindowPoint p = ProjectToWindow(R, o->Vertices[3 * f].Calc, -0.1f);
        if (!p.front) continue;
        R.SetTexture(1027);
        R.QuadZ(p.depth, 1, p.x - H / 45, p.y - H / 45, H * 2 / 45, H * 2 / 45, 0, 0, 1, 1, 0.05f, 0.05f, 0, 0.6f);
    }
    R.SetParams(11, 0);
    R.SetParams(6, 1);
}

// Gives the same texture number whatever it is asked. It is installed for objects with Env set and
// removed after their draw.
int envmappingShadowMisc(int, int, int, int, int) { return 1022; }

}  // namespace

void do_aff_woadded(int index) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    if (index < 0 || index >= z.NbAddedObjects || !z.AddedObjects[index]) return;
    CObject3D* o = z.AddedObjects[index];
    if (!LayerShown(z, o, false)) return;
    if (z.RenderMode == 1 && !z.AddedVisible[index]) return;
    R.SetParams(18, 65);
    // While animation runs, an object placed by matrix uses its stored matrix; otherwise position
    // and rotation decide.
    R.LoadWorldMatrix(ANIM && o->Placed == PLACED_BY_MATRIX ? o->MatrixObj : PlacementMatrix(o));
    R.SetParams(10, 0);
    R.SetParams(6, 1);
    R.SetParams(4, 5);
    const bool selected = index == z.CurrentWorldObject && TOGGLE_ADDED;
    if (o->Status == KIND_GAUSSIAN_SPLATS) {
        splatDraw(z, index, o, true);
        R.SetParams(1, 259);
        R.SetParams(1, 0);
        R.SetParams(6, 1);
        R.SetParams(4, 1);
        R.SetParams(4, 5);
        if (selected && z.FaceSelectionMode) splatFaceMarkers(o);
        R.SetParams(1, 1);
        if (selected && z.VertexSelection) {
            o->Calculate();
            vertexMarkers(o, 0, 0, 1);
        }
        return;
    }
    if (o->Status == KIND_SPLATS) {
        splatDraw(z, index, o, false);
        R.SetParams(1, 1);
        R.SetParams(6, 1);
        if (selected && z.VertexSelection) vertexMarkers(o, 0, 0, 1);
        return;
    }
    if (selected && TOGGLE_ADDED == 1) {
        R.SetParams(5, 0);
        if (anyEditMode(z)) DrawEdgesObj(o, 0, 0, 0);
        if (z.VertexSelection) vertexMarkers(o, 0, 0, 1);
        R.SetParams(5, 1);
    }
    if (index == z.PreviousWorldObject && index != z.CurrentWorldObject && TOGGLE_ADDED == 1 && z.VertexSelection)
        vertexMarkers(o, 1, 0, 1);
    CVertexBuffer* vb = z.AddedVB[index];
    // Leaves before the ambient light and texture callback are touched, so neither is left changed
    // for the next object.
    if (!vb) return;
    if (o->Env) {
        R.SetAmbient(0, 0, 0);
        R.SetFixedContextParameters(0, envmappingShadowMisc);
    }
    const int s = o->AddedReference;
    // A copy's highlight is its source's buffer drawn in one flat colour under the copy's world
    // matrix, ahead of the copy's own buffer. A source that is gone or has no buffer gives no
    // highlight.
    if (s >= 0 && !TAG_DONTDRAWIMP) {
        R.SetParams(6, 0);
        R.SetParams(21, 265);
        CObject3D* source = s < z.NbAddedObjects ? z.AddedObjects[s] : nullptr;
        if (CVertexBuffer* B = source ? z.AddedVB[s] : nullptr) {
            B->RefPosition = Camera;
            R.SetParams(21, 264);
            R.SetParams(21, 16);
            CVertexBuffer* e = source->Env ? eff_sel_addedN : eff_sel_added;
            if (e) {
                e->setMatrixViewProj("VIEWPROJ");
                e->setMatrixWorld("WORLD");
                const CVector c = copyHighlight(index);
                e->setRGB("COLOR", c.x, c.y, c.z);
                R.SetEffect(e);
                R.SetVertexBuffer(B);
                R.DrawVertexBuffer();
                R.SetEffect(nullptr);
            }
            R.SetParams(21, 265);
            R.SetParams(6, 1);
        }
    }
    // Must come after the highlight block, which ends with the alpha test off.
    alphaTest(o);
    R.SetParams(1, 1);
    R.SetParams(11, 0);
    vb->RefPosition = Camera;
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetParams(21, 265);
    R.SetFixedContextParameters(0, nullptr);
    if (TMPSELWO == index && STATE_TOGGLE_ADDED == 1) {
        if (o->AddedReference < 0)
            DrawCircle(o);
        else
            copyOutline(z, o);
    }
}
