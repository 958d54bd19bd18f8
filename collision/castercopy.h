// The shadow casters of the light trees: a world object of many faces casts through a reduced
// copy of itself. The trees are made one per group of at most six coplanar faces turned away from
// the light, so a curved mesh made one tree per face or two (tens of thousands for a scanned
// figure of 75,000 faces), and every tree is baked into every mesh it shades; beyond the
// generator's room the faces were dropped, and the shadow of the rest of the mesh with them. The
// copy keeps the shape within the size of its collapsed edges, and its shadows within that of the
// full mesh's.
#pragma once

#include "mesh/generator.h"
#include "mesh/object3d.h"

// The most faces a caster gives the trees.
constexpr int kCasterFaces = 2000;

// A copy of obj in world positions (its Calc) with at most maxFaces faces where the collapses
// allow, made by collapsing its edges the least error first (each vertex's error the squared
// distances to the planes of the faces it stands for, its open borders held by planes across
// them; a collapse that would turn a face over or join two faces' edges into more than two is
// refused); the vertices are welded by position first. The copy's Stok and Calc are the world
// positions, its placement none, its normals made. The caller frees it.
CObject3D* ReducedCaster(const CObject3D* obj, int maxFaces);

// Appends obj (placed: its Calc and NormCalc made) to the generator, or its reduced copy when it
// has more than kCasterFaces faces.
void AddCaster(CGenerator* g, CObject3D* obj);
