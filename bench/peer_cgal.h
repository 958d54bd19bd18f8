// CGAL's side of the boolean and plane-split benchmarks, behind plain arrays: its headers take
// minutes to compile, so they stay in peer_cgal.cpp, which no change to the engine recompiles.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

// A triangle mesh as the engine winds it (clockwise seen from outside); vertices at one position
// are joined when it is handed to CGAL.
struct PeerSoup {
    std::vector<float> xyz;
    std::vector<int> tri;
};

// Times CGAL's corefinement of a and b (op: 0 union, 1 difference, 2 intersection) on fresh copies;
// counters "faces" (input), "faces_out", "volume" and "peak_kb".
void CgalBoolean(benchmark::State& state, const PeerSoup& a, const PeerSoup& b, int op);

// Times CGAL's clip of s by the plane ax + by + cz + d = 0 (one side kept, closed) on fresh
// copies; counters "faces" and "faces_out".
void CgalClip(benchmark::State& state, const PeerSoup& s, const double plane[4]);

// Times CGAL's clip of a fresh copy of s by each closed clipper in turn (the part of s inside it
// kept, the surface only), as the cut by the prisms over tagged faces makes one piece per prism;
// counters "faces", "clippers" and "faces_out" (summed over the clippers).
void CgalClipByClosedMeshes(benchmark::State& state, const PeerSoup& s, const std::vector<PeerSoup>& clippers);

// Times one step of CGAL's Loop subdivision of s on fresh copies; counters "faces" and "faces_out".
void CgalLoop(benchmark::State& state, const PeerSoup& s);

// Times CGAL's split of s by the surface of splitter (s refined along the intersection, its
// connected pieces cut apart) on fresh copies; counters "faces" and "faces_out".
void CgalSplit(benchmark::State& state, const PeerSoup& s, const PeerSoup& splitter);
