// The border junction commands: 15767 "Junction Edges Closing" (the junction of the selected border
// vertices of the current and the previous object, or of two or three selected objects) and 16214
// "Only Edges from Selected" (the vertex selection reduced to the mesh's border).
#include "editor/commands.h"

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/borders.h"
#include "modelling/junction.h"
#include "scene/zor.h"

#include <utility>
#include <vector>

namespace {

const char* const NO_JUNCTION = "Can not apply the junction edges function.";

// The marks the junction works with (vertex selection and work marks, face tags and second tags)
// are its scratch: the objects keep their own, so that the command's only change is the object it
// appends, which its undo record takes back.
class KeptMarks {
public:
    explicit KeptMarks(const std::vector<CObject3D*>& objects) : objects_(objects)
    {
        for (CObject3D* o : objects_) {
            std::vector<int> m;
            for (int i = 0; i < o->nVertices; i++) m.push_back(o->Vertices[i].tag), m.push_back(o->Vertices[i].tag2);
            for (int f = 0; f < o->nFaces; f++) m.push_back(o->Faces[f].tag), m.push_back(o->Faces[f].tag2);
            marks_.push_back(std::move(m));
        }
    }
    ~KeptMarks()
    {
        for (size_t k = 0; k < objects_.size(); k++) {
            CObject3D* o = objects_[k];
            const std::vector<int>& m = marks_[k];
            size_t at = 0;
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = m[at++], o->Vertices[i].tag2 = m[at++];
            for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = m[at++], o->Faces[f].tag2 = (short)m[at++];
        }
    }

private:
    std::vector<CObject3D*> objects_;
    std::vector<std::vector<int>> marks_;
};

// 15767.
void junctionEdges(int, int)
{
    CObject3D* R = nullptr;
    if (TOGGLE_SELECTION) {
        std::vector<CObject3D*> chosen;
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            if (WorldObjectSelected[i] && Scene.WorldObjects[i]) chosen.push_back(Scene.WorldObjects[i]);
        if (chosen.size() > 3) {
            meshedit::message("Can not apply the junction fucntion with more than 3 selected objects.");
            return;
        }
        meshedit::busy();
        {
            const KeptMarks kept(chosen);
            if (chosen.size() == 3) R = JunctionEdgesClose3(chosen[0], chosen[1], chosen[2]);
            else if (chosen.size() == 2) R = JunctionEdgesClose2(chosen[0], chosen[1]);
        }
        // The three-object form ends silently.
        if (!R && chosen.size() == 3) return;
    } else {
        if (!Scene.VertexSelection) {
            meshedit::message("You must have vertex selection activated.");
            return;
        }
        int n = 0;
        CObject3D** l = meshedit::list(n);
        const int a = Scene.CurrentWorldObject, b = Scene.PreviousWorldObject;
        if (a < 0 || b < 0 || a >= n || b >= n || a == b || !l[a] || !l[b]) {
            meshedit::message("You must have vertex selected between two different objects.");
            return;
        }
        meshedit::busy();
        // The junction's second operand is the scene's second selected object: here the previous one.
        const int second = Scene.SecondSelectedObject;
        Scene.SecondSelectedObject = b;
        {
            const KeptMarks kept({l[a], l[b]});
            R = JunctionEdgesClose();
        }
        Scene.SecondSelectedObject = second;
    }
    if (!R) {
        meshedit::message(NO_JUNCTION);
        return;
    }
    const bool added = TOGGLE_ADDED != 0;
    if (!meshedit::room(added)) {
        ReleaseObject(R);
        return;
    }
    R->Coo = vadd(R->Coo, R->BoundingCentered());
    backup_undo(3666777, 0);
    meshedit::append(added, R);
    TooltipMessageEditor("JUNCTION EDGES CLOSE");
}

// 16214.
void onlyEdges(int, int)
{
    if (TOGGLE_SELECTION) {
        meshedit::nothing();
        return;
    }
    CObject3D* o = meshedit::current();
    if (!o) return;
    meshedit::busy();
    UnselectNonEdgesNear(o);
}

const CommandRow JUNCTIONS[] = {
    {15767, junctionEdges, false},
    {16214, onlyEdges, false},
};

}  // namespace

const CommandRow* JunctionCommands(int& count) { return meshedit::rows(JUNCTIONS, count); }
