// CGAL's surface mesher, the reference of the implicit surface benchmark, behind plain arrays in
// peer_cgalsurface.cpp (its headers are slow to compile).
#pragma once

#include <benchmark/benchmark.h>

// Times CGAL 5.5's make_surface_mesh of the unit sphere's implicit function x^2 + y^2 + z^2 - 1
// (bounding sphere of radius 2) with the default criteria: angle 30 degrees, Delaunay ball radius
// and centre distance both size; counters "faces" and "vertices".
void CgalSphereSurface(benchmark::State& state, double size);
