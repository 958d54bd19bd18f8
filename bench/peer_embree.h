// Embree 3, the reference of the raytracer's benchmark, behind plain arrays in peer_embree.cpp:
// one scene of triangles, and rtcIntersect1 on given rays spread over worker threads.
#pragma once

struct PeerRayScene;

// A scene of nt triangles (3 vertex indices each) over nv vertices (3 floats each); null when
// Embree refuses it.
PeerRayScene* PeerRaySceneOf(const float* vertices, int nv, const int* triangles, int nt);
void PeerRaySceneFree(PeerRayScene* s);
// Casts n rays (origins and directions, 3 floats each, t from 0 to tfar) with rtcIntersect1 on
// `threads` workers, rays dealt out in rows of `width`; returns the rays that hit.
long PeerRayCast(PeerRayScene* s, const float* origins, const float* directions, int n, int width, float tfar,
                 int threads);
