// Helpers of the physics tests: vectors, bodies of each shape and a world set up as a script's
// new world (gravity 9.81 along +y, rest thresholds 0.03, steps of 0.035 s in 10 sub-steps).
#pragma once

#include "physics/physic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace phys_test {

inline CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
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
    void step(int n = 1)
    {
        for (int i = 0; i < n; i++) w->CalculateScene();
    }
};

}  // namespace phys_test
