// Drawings for the recognition tests: runs of segments, a gap between one segment's end and the
// next one's start being a pen lift.
#pragma once

#include "ai/recognition.h"

#include <cmath>
#include <vector>

struct Drawing {
    std::vector<CVector> s, e;
    void add(float x1, float y1, float x2, float y2)
    {
        CVector a, b;
        a.Init(x1, y1, 0);
        b.Init(x2, y2, 0);
        s.push_back(a);
        e.push_back(b);
    }
    // A stored sample at its stored coordinates, moved by (dx, dy).
    void add(const RecgSample& a, float dx = 0, float dy = 0)
    {
        for (int i = 0; i < a.count; i++)
            add(a.segments[i][0] + dx, a.segments[i][1] + dy, a.segments[i][2] + dx, a.segments[i][3] + dy);
    }
    // A closed polygon of k sides round (cx, cy), radius r, drawn as one stroke.
    void ring(float cx, float cy, float r, int k)
    {
        for (int i = 0; i < k; i++) {
            const float a0 = 6.2831853f * i / k, a1 = 6.2831853f * (i + 1) / k;
            add(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1));
        }
    }
    int n() const { return (int)s.size(); }
    RecgDrawing view() const { return {s.data(), e.data(), n()}; }
};
