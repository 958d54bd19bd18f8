// Helpers of the physics tests: vectors, bodies of each shape and a world set up as a script's
// new world (gravity 9.81 along +y, rest thresholds 0.03, steps of 0.035 s in 10 sub-steps).
#pragma once

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "physics/physic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace phys_test {

inline CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

inline CVector unitOf(const CVector& v)
{
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return V(v.x / l, v.y / l, v.z / l);
}

// Whether p lies in face i of o seen from above (the x, z plane), on its world positions.
inline bool insideTriangle(const CObject3D* o, int i, const CVector& p)
{
    const CFace& f = o->Faces[i];
    const CVector& a = o->Vertices[f.v0].Calc;
    const CVector& b = o->Vertices[f.v1].Calc;
    const CVector& c = o->Vertices[f.v2].Calc;
    auto cross = [](const CVector& u, const CVector& v, const CVector& w) {
        return (v.x - u.x) * (w.z - u.z) - (v.z - u.z) * (w.x - u.x);
    };
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

inline void expectNear(const CVector& a, const CVector& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A world and the bodies it steps, released together.
struct TestWorld {
    std::unique_ptr<CPhysic> w{new CPhysic};
    std::vector<std::unique_ptr<CPhysicObject>> bodies;

    // threads: 0 steps inline, otherwise a pool of that many workers.
    explicit TestWorld(int threads = 0)
    {
        PhysicMultithreadToggle = threads > 0 ? 1 : 0;
        w->nThreads = threads > 0 ? threads : -1;
        if (threads > 0) w->PoolWork = 0;  // every pass of a pooled world on the pool, however small
        w->Reset();
        w->SetIterations(10);
        w->SetGravity(9.81f);
        w->setStaticDeterminationMethod(1);
        w->SetTimeInterval(0.035f);
        CONSTANT_STATIC_VELOCITY = 0.03f;
        CONSTANT_STATIC_TORQUE = 0.03f;
    }
    ~TestWorld()
    {
        w->Free();
        w->KillTHs();
        bodies.clear();
        for (CObject3D* o : meshes) {
            o->Free();
            delete o;
        }
        PhysicMultithreadToggle = 1;
    }

    CPhysicObject* add(CPhysicObject* b, float mass, const CVector& p)
    {
        bodies.emplace_back(b);
        b->SetMass(mass);
        b->Position = p;
        b->Q.Id();
        b->Reset();
        b->InertiaTensor();
        w->addTemporary(b);
        return b;
    }
    // Awake under its weight, as the script library makes a body dynamic.
    static void dynamic(CPhysicObject* b, float g = 9.81f)
    {
        b->Force = V(0, g * b->Mass, 0);
        b->PushPoint = b->Position;
        b->Sleeping = false;
        b->AwakeCount = 1;
    }
    CPhysicObject* sphere(float r, const CVector& p, float mass = 1.0f)
    {
        CPhysicObject* b = new CPhysicObject;
        b->IsASphere();
        b->InitRadius(r);
        return add(b, mass, p);
    }
    CPhysicObject* box(float hx, float hy, float hz, const CVector& p, float mass = 1.0f)
    {
        CPhysicObject* b = new CPhysicObject;
        b->IsACube();
        b->InitCube_x(hx, V(1, 0, 0));
        b->InitCube_y(hy, V(0, 1, 0));
        b->InitCube_z(hz, V(0, 0, 1));
        b->InitRadius(std::sqrt(hx * hx + hy * hy + hz * hz));
        return add(b, mass, p);
    }
    CPhysicObject* cylinder(float r, float len, const CVector& axis, const CVector& p, float mass = 1.0f)
    {
        CPhysicObject* b = new CPhysicObject;
        b->IsACylinder();
        b->InitCylinder(r, len, axis);
        return add(b, mass, p);
    }
    // A 2a x 2b x 2c box made of faces, as the bodies of meshes are made.
    std::vector<CObject3D*> meshes;
    CObject3D* cubeMesh(float a, float b, float c)
    {
        CObject3D* o = new CObject3D;
        o->Cube2(2 * a, 2 * b, 2 * c);
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
        meshes.push_back(o);
        return o;
    }
    static CPOB* treeOf(CObject3D* o)
    {
        CPOBGenerator g;
        return g.POBFrom2(o, 0, 0);
    }
    CPhysicObject* boxTree(float a, float b, float c, const CVector& p, float mass = 1.0f)
    {
        CObject3D* o = cubeMesh(a, b, c);
        CPhysicObject* body = new CPhysicObject;
        body->IsAPob();
        body->Pob = treeOf(o);
        body->InitRadius(o->CalculateRadius());
        return add(body, mass, p);
    }
    // The sphere tree of a cube of half size 1 (built once: the sampling takes a moment), scaled.
    static const CSphereTree& unitCubeTree()
    {
        static CSphereTree* tree = nullptr;
        if (!tree) {
            CObject3D o;
            o.Cube2(2, 2, 2);
            tree = o.CalculateSphereTree();
            o.Free();
        }
        return *tree;
    }
    CPhysicObject* sphereTree(float a, const CVector& p, float mass = 1.0f)
    {
        CObject3D* o = cubeMesh(a, a, a);
        CPhysicObject* body = new CPhysicObject;
        CSphereTree* tree = body->IsASphereTree();
        const CSphereTree& unit = unitCubeTree();
        tree->nNodes = tree->nMax = unit.nNodes;
        tree->nLevels = unit.nLevels;
        tree->nodes = (CSphereTreeNode*)std::malloc(sizeof(CSphereTreeNode) * (size_t)(unit.nNodes > 0 ? unit.nNodes : 1));
        for (int i = 0; i < unit.nNodes; i++) {
            tree->nodes[i] = unit.nodes[i];
            tree->nodes[i].pos = V(unit.nodes[i].pos.x * a, unit.nodes[i].pos.y * a, unit.nodes[i].pos.z * a);
            tree->nodes[i].radius = unit.nodes[i].radius * a;
        }
        body->Pob = treeOf(o);
        body->InitRadius(o->CalculateRadius());
        return add(body, mass, p);
    }
    CPhysicObject* meshBody(float a, const CVector& p, bool full = false, float mass = 1.0f)
    {
        CObject3D* o = cubeMesh(a, a, a);
        CPhysicObject* body = new CPhysicObject;
        if (full) body->IsAFullMesh();
        else body->IsAMesh();
        o->CalculateSphereFaceOnCoef1();
        body->Mesh = o;
        body->Pob = treeOf(o);
        body->Partition = o->CreateSpherePartition(3);
        body->InitRadius(o->CalculateRadius());
        return add(body, mass, p);
    }
    // A static collision mesh: a square of side `side` at height y (faces up, toward -y).
    CCollisionMesh* floorMesh(float side, float y, float restitution = 0.3f, float friction = 0.3f)
    {
        CObject3D* o = new CObject3D;
        o->Plane(side);
        meshes.push_back(o);
        o->Coo = V(0, y, 0);
        CCollisionMesh* m = w->AddMesh(o, restitution, friction, 4);
        m->Static = 1;
        return m;
    }

    // A static collision mesh: a grid of nx x nz square cells of side `cell` centred under the
    // origin at height y, two triangles a cell, facing up (toward -y).
    CCollisionMesh* gridMesh(int nx, int nz, float cell, float y, float restitution = 0.3f, float friction = 0.3f)
    {
        CObject3D* o = new CObject3D;
        o->Init((nx + 1) * (nz + 1), 2 * nx * nz);
        auto id = [&](int i, int j) { return j * (nx + 1) + i; };
        for (int j = 0; j <= nz; j++)
            for (int i = 0; i <= nx; i++) {
                o->Vertices[id(i, j)].Stok = V(((float)i - 0.5f * (float)nx) * cell, 0, ((float)j - 0.5f * (float)nz) * cell);
                o->Vertices[id(i, j)].Map.Init(0, 0);
            }
        int f = 0;
        for (int j = 0; j < nz; j++)
            for (int i = 0; i < nx; i++) {
                const int p00 = id(i, j), p10 = id(i + 1, j), p11 = id(i + 1, j + 1), p01 = id(i, j + 1);
                o->Faces[f++].Init(p01, p11, p10);
                o->Faces[f++].Init(p01, p10, p00);
            }
        for (int k = 0; k < o->nFaces; k++) {
            o->Faces[k].tag = 0;
            o->Faces[k].nT = 0;
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        o->Coo = V(0, y, 0);
        meshes.push_back(o);
        CCollisionMesh* m = w->AddMesh(o, restitution, friction, 6);
        m->Static = 1;
        return m;
    }

    void step(int n = 1)
    {
        for (int i = 0; i < n; i++) w->CalculateScene();
    }
};

}  // namespace phys_test
