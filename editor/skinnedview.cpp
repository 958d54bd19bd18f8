// Skinned world objects, their clones and their skeletons in the 3D view.
#include "editor/skinnedview.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/hoveroutline.h"
#include "editor/overlays.h"
#include "editor/posing.h"
#include "editor/renderscene.h"
#include "editor/viewframe.h"
#include "gui/fonte.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/viewpoints.h"
#include "scene/zor.h"
#include "scriptlib/deformables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// One effect serves all skinned objects and clones. makeEffect creates it on first use and
// effectParameters refills it before each draw.
CVertexBuffer* shader_tree = nullptr;
int TOGGLE_SHOWBONESANDJOINTS = 1;
int STATE_TOGGLE_ADDED = 0;

// Blends each vertex and normal over four palette matrices by weight. The names Tex, PALETTE,
// VIEWPROJ, Light and Color are looked up as strings by makeEffect and effectParameters, so a
// rename has to be made in both places. Light has a floor of 0.2, the same as in processorSkin.
const char* script_tree = R"EFFECT([VERTEXFORMAT]
	XYZ NORMAL BLEND TEX0
[DEFINES]
	TEXTURE Tex;
	MATRIX VIEWPROJ;
	MATRIX PALETTE[192];
	VECTOR Light;
	VECTOR Color;
[TECHNIQUE] Model3
[PASS0]
	[POSITION]
		tmp = iWeights.xxxx*iPos*4PALETTE[iWIndices.x] + iWeights.yyyy*iPos*4PALETTE[iWIndices.y];
		tmp2 = iWeights.zzzz*iPos*4PALETTE[iWIndices.z] + iWeights.wwww*iPos*4PALETTE[iWIndices.w];
		N = iWeights.xxxx*iNorm*3PALETTE[iWIndices.x]  + iWeights.yyyy*iNorm*3PALETTE[iWIndices.y];
		N2 = iWeights.zzzz*iNorm*3PALETTE[iWIndices.z]  + iWeights.wwww*iNorm*3PALETTE[iWIndices.w];
		tmp+=tmp2;
		N+=N2;
		N = normalise(N);
		oPos = tmp *4 VIEWPROJ;
	[DIFFUSE]
		u.x = (Light | N);
		u.x = max( u.x , 0.2 );
		u.x = min( u.x , 1.0 );
		oDiffuse.rgb = u.xxx * Color.rgb;
		oDiffuse.w = 1.0;
	[MAPPING0]
		oTexture0.xy = iTexture0.xy;
	[SHADER]
		Out = sample(0,Tex0);
		Out.rgb = Out.rgb * Diffuse.rgb;
	[RENDER_STATE]
		Blend False
		Texture[0] Tex
		ZBuffer True
		ZBufferWrite True
		Mip[0] Linear
		Min[0] Linear
		Mag[0] Linear
		TextureCoordinate[0] TexCoo0
		AlphaTest True
		AlphaRef 0x0F
		AlphaFunc Greater
[END]
)EFFECT";

namespace {

// What DrawSingleNode returns when it draws nothing.
constexpr float MISSED = -666.0f;
// Includes the 0x8000 bit, which PLAIN_FORMAT lacks; the drawing code tests that bit to tell which
// kind of buffer an object has.
constexpr unsigned SKINNED_FORMAT = 0x20808D;  // positions, normals, mapping, bone weights and indices
constexpr unsigned PLAIN_FORMAT = 0x2087;      // positions, colours, mapping, the mesh vertex of each
// False until a compile succeeds. onEffect reads it, so a failure sends every object to
// processorSkin.
bool effectUsable = false;

// Called at the start of every skinned draw and normally returns at once. A failed compile leaves
// shader_tree set with effectUsable false, which also returns, so a script that does not compile
// is not tried again each frame.
void makeEffect() {
    // An effect whose program was released since is made again.
    if (shader_tree && (shader_tree->Program || shader_tree->SharesProgram || !effectUsable)) return;
    if (!shader_tree) shader_tree = new CVertexBuffer;
    effectUsable = false;
    shader_tree->SetAPI(&Render);
    shader_tree->BasicEffect();
    if (char* error = shader_tree->SetVertexProgram(script_tree)) {
        // Every tree is then skinned on the processor.
        std::fprintf(stderr, "kestomar: the skinning effect does not compile: %s\n", error);
        // The message belongs to the caller and is released with free, not delete.
        std::free(error);
    } else {
        effectUsable = true;
    }
    shader_tree->resetAssignation();
    shader_tree->setTextureAssociation("Tex", 1);
}

// The walk behind this count leaves the tree's nodes marked as visited, so code that relies on
// those marks has to call ResetFlags afterwards.
int entries(CTree* tree) {
    int count = 0;
    tree->GetNbEntries(tree->Root, &count);
    return count;
}

// Trees with more bones than the effect's limit are skinned on the processor even when the effect
// works.
bool onEffect(int count) { return effectUsable && count <= SKIN_EFFECT_BONES; }

// Takes the rotation in degrees and applies it before the translation, so the object turns about
// its own origin.
CMatrix placement(const CVector& rotation, const CVector& position) {
    CMatrix M;
    M.Id();
    M.RotationDegre(rotation.x, rotation.y, rotation.z);
    M.Translation(position.x, position.y, position.z);
    return M;
}

// The format is chosen once, when the buffer is made, and stays until releaseSkinnedBuffers drops
// it. A tree that follows bodies keeps the palette it already has.
void buildBuffer(ZOR& z, int n, CObject3D* o, CTree* tree) {
    z.CalcApproxCubes(tree, Mobj, o, 1.0f);
    const int count = entries(tree);
    if (!TreeFollowsBodies(n)) tree->MatrixPalette();
    z.WorldBonesVB[n] = Render.CreateMultiGroupFrom(o, onEffect(count) ? SKINNED_FORMAT : PLAIN_FORMAT);
}

// The effect's parameters: the first count palette entries, never past the effect's palette.
void effectParameters(CTree* tree, int count, const CVector& light, const CVector& colour) {
    const int k = std::min(count, SKIN_EFFECT_BONES);
    for (int i = 0; i < k; i++) shader_tree->setMatrixArrayElement("PALETTE", i, tree->Palette[i]);
    shader_tree->setMatrixViewProj("VIEWPROJ");
    shader_tree->setVector("Light", light);
    shader_tree->setVector("Color", colour);
    // Set after the parameters; drawBuffer removes the effect again once the buffer is drawn.
    Render.SetEffect(shader_tree);
}

// The posed vertices (AltDOFrame) written into the plain buffer with their lighting.
void processorSkin(CVertexBuffer* vb, CObject3D* o, const CVector& light, bool marked, bool tinted) {
    vb->LockVertices();
    for (int i = 0; i < vb->nVertices; i++) {
        // The buffer can hold several copies of one mesh vertex, and EdgeVertexMap gives the mesh
        // vertex behind each. Without a map the two numberings are the same.
        const int m = vb->EdgeVertexMap ? vb->EdgeVertexMap[i] : i;
        if (m < 0 || m >= o->nVertices) continue;
        const CVertex& v = o->Vertices[m];
        vb->SetVertex(i, v.Calc);
        // Faces turned away from the light keep a fifth of the brightness: a dot product of -0.4
        // becomes 0.2. A marked object at 0.5 gets the colour (0.15, 0.4, 0.5).
        const float s = std::max(vdot(light, v.NormCalc), 0.2f);
        if (tinted && marked)
            vb->SetColor(i, 0.3f * s, 0.8f * s, s, 1.0f);
        else
            vb->SetColor(i, s, s, s, 1.0f);
    }
    vb->UnlockVertices();
}

void drawBuffer(CVertexBuffer* vb) {
    C3DAPIBASE& R = Render;
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetVertexBuffer(vb);
    R.DrawVertexBuffer();
    R.SetEffect(nullptr);
    R.SetParams(21, 265);
}

// Only buffers of objects with a tree are dropped. The null pointer makes the next draw build the
// buffer again, choosing its format afresh.
void releaseSkinnedBuffers(ZOR& z) {
    for (int i = 0; i < z.NbWorldObjects; i++) {
        if (!z.WorldTrees[i] || !z.WorldBonesVB[i]) continue;
        z.WorldBonesVB[i]->Release();
        delete z.WorldBonesVB[i];
        z.WorldBonesVB[i] = nullptr;
    }
}

// A point through MATRIXWORLDVIEW: its view depth, and its screen point when in front.
struct Projected {
    float x, y;
    bool front;
};
// Uses MATRIXWORLDVIEW and MATRIXPROJVIEWPORT as they stand, so they must be current before the
// call.
Projected project(const CVector& p) {
    const CVector4 v = ThroughMatrix(CVector4{p.x, p.y, p.z, 1}, MATRIXWORLDVIEW);
    // Written as a negation so that a depth that is not a number also counts as not in front.
    if (!(v.z > 0)) return {0, 0, false};
    const CVector4 s = ThroughMatrix(v, MATRIXPROJVIEWPORT);
    return {s.x, s.y, true};
}

// The link from a node to a child as five screen lines: blue outer rows, the inner pair in inner,
// white in the middle.
void link(const Projected& a, const Projected& c, float ir, float ig, float ib) {
    C3DAPIBASE& R = Render;
    // The rows are shifted vertically whatever the link's direction. From (100, 50) to (200, 50)
    // the outer rows run at heights 48 and 52, from x 102 to 198, leaving the ends clear for the
    // joints.
    R.Line(a.x + 2, a.y - 2, c.x - 2, c.y - 2, 0, 0, 1);
    R.Line(a.x + 2, a.y + 2, c.x - 2, c.y + 2, 0, 0, 1);
    R.Line(a.x + 1, a.y - 1, c.x - 1, c.y - 1, ir, ig, ib);
    R.Line(a.x + 1, a.y + 1, c.x - 1, c.y + 1, ir, ig, ib);
    R.Line(a.x, a.y, c.x, c.y, 1, 1, 1);
}

void cross(const CVector& p, float d) {
    // Three segments along the axes, each reaching d to both sides of p.
    const CVector axes[3] = {vmake(d, 0, 0), vmake(0, d, 0), vmake(0, 0, d)};
    for (const CVector& a : axes) DrawLine2(vsub(p, a), vadd(p, a), 1, 0, 0, 0.3f);
}

// The skeleton walk of DrawNode (old: DrawNodeOld), on an explicit stack: tree depths come from
// files.
void skeleton(CTree* tree, CNode* start, float size, bool old) {
    if (!tree || !start || !TOGGLE_SHOWBONESANDJOINTS || !tree->Palette) return;
    C3DAPIBASE& R = Render;
    // Counted first: the count's walk marks the nodes visited.
    const int count = entries(tree);
    // Starting at the root clears the marks left by the count, without which the loop below would
    // skip the nodes, and takes the matrices that project relies on from the current world, view,
    // projection and viewport.
    if (start == tree->Root) {
        tree->ResetFlags();
        MATRIXWORLDVIEW = R.World * R.View;
        MATRIXPROJVIEWPORT = R.Projection * R.Viewport;
    }
    // The pivot of a node through its palette matrix; ids past the palette are not drawn.
    auto pivot = [&](const CNode* n, CVector* p) {
        // Two limits apply: count guards the palette, and TREE_VISITED guards the Visited array
        // used in the loop.
        if (n->Id < 0 || n->Id >= count || n->Id >= TREE_VISITED) return false;
        *p = vmulPoint(n->Pivot, tree->Palette[n->Id]);
        return true;
    };
    std::vector<CNode*> stack{start};
    while (!stack.empty()) {
        CNode* node = stack.back();
        stack.pop_back();
        if (!node) continue;
        CVector p;
        // A node is drawn once even if it is reached by two parents or by a loop in the sons,
        // which is also what makes the walk end.
        if (!pivot(node, &p) || tree->Visited[node->Id]) continue;
        tree->Visited[node->Id] = 1;
        const bool selected = node->Id == SELECTED_PIVOT, previous = node->Id == PREV_SELECTED_PIVOT;
        // Sizes are fractions of size, the object's radius when called from do_aff_objtree. The
        // selected node gets three circles; in the old style the previously selected one does too.
        if (selected || (old && previous)) {
            for (float k : {0.0375f, 0.01875f, 0.1125f}) Scene.DrawCircle(p, k * size, 1, 0, 0, 0.3f);
        } else if (previous) {
            Scene.DrawCircle(p, 0.0375f * size, 1, 0, 0, 0.3f);
        } else {
            Scene.DrawCircle(p, 0.01875f * size, 1, 1, 0, 0.3f);
        }
        const Projected s = project(p);
        if (s.front) {
            if (!old) {
                if (TabKeys[336]) {
                    R.SetParams(4, 5);
                    R.SetParams(6, 1);
                    Rfont.AffString2(s.x - 16, s.y, node->Name, 0.3f, 1, 1, 0.7f);
                    R.SetParams(6, 0);
                    R.SetParams(1, 1);
                }
                if (selected) cross(p, 0.0375f * size);
            }
            // Bounded by NODE_SONS as well as NbSons, so a count larger than the array is not
            // followed. A link is drawn only when both its ends are in front of the viewer.
            for (int k = 0; k < node->NbSons && k < NODE_SONS; k++) {
                CNode* child = node->Sons[k];
                CVector q;
                if (!child || !pivot(child, &q)) continue;
                const Projected c = project(q);
                if (!c.front) continue;
                if (old)
                    R.Line(s.x, s.y, c.x, c.y, 0.75f, 0.75f, 0.75f);
                else if (selected)
                    link(s, c, 1, 0, 1);
                else
                    link(s, c, 0, 1, 1);
            }
        }
        // The children in their order, whether or not this node was in front of the viewer.
        for (int k = std::min(node->NbSons, NODE_SONS) - 1; k >= 0; k--)
            if (node->Sons[k] && node->Sons[k] != tree->Root) stack.push_back(node->Sons[k]);
    }
}

}  // namespace

// Draws world object n posed by its tree, then its skeleton if it is the current or second
// selected object, then squares on its tagged vertices. Objects without a tree are ignored.
void do_aff_objtree(int n) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    if (n < 0 || n >= z.NbWorldObjects || !z.WorldObjects[n] || !z.WorldTrees || !z.WorldTrees[n]) return;
    makeEffect();
    CObject3D* o = z.WorldObjects[n];
    CTree* tree = z.WorldTrees[n];
    const bool marked = !TOGGLE_ADDED && TOGGLE_SELECTION && WorldObjectSelected[n];
    R.SetParams(4, 4);
    // SUPERRENDU remembers the render mode of the last draw. A change drops the skinned buffers of
    // all world objects, not just this one, and any mode other than 0 draws nothing here.
    if (SUPERRENDU != z.RenderMode) {
        releaseSkinnedBuffers(z);
        SUPERRENDU = z.RenderMode;
    }
    if (SUPERRENDU) return;
    if (tree->Skinned == 1 && tree->Root && tree->Palette) {
        // The tree's placement (its turn, then its position): the frame of its bone boxes.
        Mobj = placement(tree->Shift, tree->Position);
        if (!z.WorldBonesVB[n]) buildBuffer(z, n, o, tree);
        const int count = entries(tree);
        // A deformable's palette was mapped from its bodies this frame: its pose gives none.
        const bool bodies = TreeFollowsBodies(n);
        if (!bodies) tree->MatrixPalette();
        if (CVertexBuffer* vb = z.WorldBonesVB[n]) {
            // Both tests are needed: the buffer's format was fixed when it was made, while
            // onEffect reflects the present state, and the effect can only read a buffer that
            // carries weights.
            const bool effect = onEffect(count) && (vb->Type & 0x8000);
            if (effect) {
                // The processor pose is made on this path too, because the tagged-vertex squares
                // further down read Calc.
                AltDOFrame(n);
                CMatrix M = placement(o->Rot, o->Coo);
                tree->ResetFlags();
                // The effect applies only the palette and VIEWPROJ, so the object's own rotation
                // and position have to enter through M.
                if (!bodies) tree->CalcMatrix(M, tree->Root);
                effectParameters(tree, count, z.DaylightPosition,
                                 marked ? vmake(0.1f, 0.7f, 1.0f) : vmake(1, 1, 1));
            } else {
                if (!bodies) tree->MatrixPalette();
                AltDOFrame(n);
                processorSkin(vb, o, z.DaylightPosition, marked, true);
                // The posed vertices are drawn with an identity world matrix, since they already
                // stand where they belong; the object's placement is loaded again after the draw.
                R.LoadWorldMatrixId();
            }
            drawBuffer(vb);
            if (!effect) R.LoadWorldMatrix(placement(o->Rot, o->Coo));
        }
        if (n == TMPSELWO && STATE_TOGGLE_ADDED == 0 && !marked) DrawCircleTree(o, 0);
    }
    if (!ANIM && (n == z.CurrentWorldObject || n == z.SecondSelectedObject)) {
        R.SetTexture(1023);
        R.SetParams(6, 0);
        R.SetParams(10, 0);
        R.SetParams(1, 0);
        // DrawNode and DrawNodeOld place the joints through this palette, so it is computed again
        // from the pose before they run.
        tree->MatrixPalette();
        // A negative Radius is treated as not yet known and is computed instead.
        const float radius = o->Radius >= 0 ? o->Radius : o->CalculateRadius();
        if (!marked) {
            if (n == z.CurrentWorldObject)
                DrawNode(tree, tree->Root, radius);
            else
                DrawNodeOld(tree, tree->Root, radius);
        }
        R.SetParams(1, 1);
    }
    if (z.VertexSelection && !TOGGLE_ADDED) {
        R.SetTexture(1023);
        R.SetParams(4, 5);
        // Squares are sized by viewport height: at 900 pixels each is 5 wide, shifted by 2.5 to
        // centre it on the vertex.
        const float H = (float)(R.ViewportBottom - R.ViewportTop);
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            if (!v.tag) continue;
            CVector4 view = ThroughMatrix(CVector4{v.Calc.x, v.Calc.y, v.Calc.z, 1}, R.View);
            if (!(view.z > 0)) continue;
            const CVector4 s = ThroughMatrix(ThroughMatrix(view, R.Projection), R.Viewport);
            // The depth is taken from a point 0.1 nearer the viewer, so the square is not hidden
            // by the surface it lies on. The screen position was computed before this shift and
            // stays exact.
            view.z -= 0.1f;
            const float depth = ThroughMatrix(ThroughMatrix(view, R.Projection), R.Viewport).z;
            R.QuadZ(depth, 1, s.x - H / 360, s.y - H / 360, H / 180, H / 180, 0, 0, 1, 1, 0, 0, 1);
        }
    }
}

// Draws clone c with the mesh, tree and buffer of its source object, so nothing is stored per
// clone here. The vector argument is not used, and c must be a valid index into z.Clones.
void do_aff_objtree2(int c, CVector) {
    ZOR& z = Scene;
    C3DAPI& R = Render;
    if (c < 0 || !z.Clones) return;
    const InfoClone& clone = z.Clones[c];
    const int w = clone.WO;
    if (w < 0 || w >= z.NbWorldObjects || !z.WorldObjects[w] || !z.WorldTrees || !z.WorldTrees[w]) return;
    makeEffect();
    R.SetParams(4, 4);
    if (z.RenderMode) return;
    CObject3D* o = z.WorldObjects[w];
    CTree* tree = z.WorldTrees[w];
    if (tree->Skinned != 1 || !tree->Root || !tree->Palette) return;
    // The buffer is shared with the source object; whichever is drawn first builds it.
    if (!z.WorldBonesVB[w]) buildBuffer(z, w, o, tree);
    const int count = entries(tree);
    Mobj.Id();
    if (!clone.PivotMode || !clone.Pivots) {
        Mobj = placement(tree->Shift, tree->Position);
        tree->MatrixPalette();
    } else {
        R.LoadWorldMatrix(Mobj);
        // The clone's own matrices replace the shared tree's palette, so Pivots must hold at least
        // count of them. They stay there after the draw, and later users of the tree have to
        // compute their palette again.
        std::copy(clone.Pivots, clone.Pivots + count, tree->Palette);
    }
    CVertexBuffer* vb = z.WorldBonesVB[w];
    if (!vb) return;
    AltDOFrame(w);
    if (onEffect(count) && (vb->Type & 0x8000))
        effectParameters(tree, count, z.DaylightPosition, vmake(1, 1, 1));
    else
        processorSkin(vb, o, z.DaylightPosition, false, false);
    drawBuffer(vb);
}

void DrawNode(CTree* tree, CNode* node, float size) { skeleton(tree, node, size, false); }

void DrawNodeOld(CTree* tree, CNode* node, float size) { skeleton(tree, node, size, true); }

// Draws one joint and its links from the raw Pivot positions, without the palette, so it shows the
// tree unposed. The return value is what DrawCircle gives for the joint, or MISSED for a null node
// or when bones are switched off.
float DrawSingleNode(CNode* node, float size, int highlight) {
    if (!node || !TOGGLE_SHOWBONESANDJOINTS) return MISSED;
    const CVector p = node->Pivot;
    float result;
    if (node->Id == SELECTED_TEMP_NODE) {
        result = DrawCircle(p, 0.01875f * size, 1, 0, 0, 0.3f);
        cross(p, 0.0375f * size);
    } else if (highlight) {
        result = DrawCircle(p, 0.01875f * size, 0, 0.4f, 1, 0.3f);
    } else {
        result = DrawCircle(p, 0.01875f * size, 1, 1, 0, 0.3f);
    }
    // The matrices are those already in MATRIXWORLDVIEW and MATRIXPROJVIEWPORT; unlike skeleton,
    // this function does not set them.
    const CVector4 v = ThroughMatrix(CVector4{p.x, p.y, p.z, 1}, MATRIXWORLDVIEW);
    const CVector4 s = ThroughMatrix(v, MATRIXPROJVIEWPORT);
    const Projected a = {s.x, s.y, true};
    for (int k = 0; k < node->NbSons && k < NODE_SONS; k++) {
        const CNode* child = node->Sons[k];
        if (!child) continue;
        const CVector4 cv = ThroughMatrix(CVector4{child->Pivot.x, child->Pivot.y, child->Pivot.z, 1}, MATRIXWORLDVIEW);
        const CVector4 cs = ThroughMatrix(cv, MATRIXPROJVIEWPORT);
        link(a, {cs.x, cs.y, true}, 0, 1, 1);
    }
    return result;
}
