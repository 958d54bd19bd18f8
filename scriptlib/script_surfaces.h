// Implicit surfaces whose field is a function of the running script, and flat meshes from grey
// images by marching squares. The field function sets the float FXYZ from X, Y and Z (the scene
// table's VAR_X, VAR_Y, VAR_Z and VAR_F); the global polygoniser CSS samples it on a cubic grid of
// its box (the shared marching tetrahedra of procedural/polygoniser.h, bisection along the
// crossed edges, vertices shared within the newest ones) and builds the formula surfaces' mesh
// (procedural/surfaces.h). Main thread.
#pragma once

#include "mesh/object3d.h"
#include "procedural/polygoniser.h"

class Fonction;
class Variable;

class CSurfacesScript : public CTetraPolygoniser {
public:
    // Past these the mesh stops growing (the rest of the grid gives no faces) with a message.
    static constexpr int MAX_VERTICES = 300000;
    static constexpr int MAX_FACES = 100000;

    CVector mini = {-4, -4, -4}, maxi = {4, 4, 4};
    CObject3D Object;
    int Built = 0;
    Fonction* fonction = nullptr;
    int ifonction = -1;
    bool stopped = false;  // the last Calculate reached a limit

    CSurfacesScript();
    ~CSurfacesScript() override;
    CSurfacesScript(const CSurfacesScript&) = delete;
    CSurfacesScript& operator=(const CSurfacesScript&) = delete;

    void SetEquipotentielle(float level, float precision);
    // The field at p: X, Y, Z set, the function run, FXYZ read.
    float Potentiel(CVector* p);
    // Polygonises the field into Object (name "Surfaces", placed at its vertices' mean; an empty
    // result at the origin); the number of cells. Without a function, or once the function has
    // raised a run-time error, the mesh is empty.
    int Calculate();
    void Free();

    float Field(const CVector& p) override;
    void Slab(int i) override;

private:
    int slabStart = 0;
};

extern CSurfacesScript CSS;
extern float TAG_MARCHING2D_BASEMENT;  // the basement depth of marching meshes, 0 none
extern int POST_MARCHING;              // their finishing (modelling/groupalter.h), 0 none

// Sinks the border of a flat mesh by depth along the faces' normals: the vertex opposite each
// edge without a neighbour moves by minus the normal times depth. Below 1e-5 nothing moves.
void DoBasement(CObject3D* obj, float depth);

int script_new_nurbs(Variable* a);
int script_bornesup(Variable* a);
int script_borneinf(Variable* a);
int script_modify_nurbs(Variable* a);
int script_new_marching(Variable* a);
int script_update_marching(Variable* a);
int script_set_marching(Variable* a);
int script_set_marching_option(Variable* a);
