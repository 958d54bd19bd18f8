// Mapping transforms: mirror, quarter turns, free turns and scales of the vertex mapping of the
// selected faces, in the unit square or within the selection's own bounds (the L forms).
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>

using namespace refine;

namespace {

// Every transform here except ScaleMappingCoordinate runs this first, because bounds and apply
// pick their vertices by the nonzero tag.
void select(CObject3D* o)
{
    selectFaces(o);
    markSelectedVertices(o);
}

struct MapBounds {
    float umin = 10000000.0f, vmin = 10000000.0f, umax = -10000000.0f, vmax = -10000000.0f;
};

// With no tagged vertex the inverted start values come back; apply then visits nothing either, so
// they are never used.
MapBounds bounds(CObject3D* o)
{
    MapBounds b;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag == 0) continue;
        if (v.Map.x < b.umin) b.umin = v.Map.x;
        if (v.Map.y < b.vmin) b.vmin = v.Map.y;
        if (v.Map.x > b.umax) b.umax = v.Map.x;
        if (v.Map.y > b.vmax) b.vmax = v.Map.y;
    }
    return b;
}

// Position within a range of width d; a selection without spread along that axis stands at 0.
inline float within(float x, float d) { return d != 0.0f ? x / d : 0.0f; }

// Walks vertices rather than faces, so a vertex shared by several selected faces is transformed
// once.
template <class F>
void apply(CObject3D* o, F f)
{
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag != 0) f(o->Vertices[i].Map);
}

}  // namespace

void CObject3D::InvertXMap()
{
    select(this);
    apply(this, [](CVector2& m) { m.x = 1.0f - m.x; });
}

void CObject3D::InvertYMap()
{
    select(this);
    apply(this, [](CVector2& m) { m.y = 1.0f - m.y; });
}

// (u, v) becomes (v, 1 - u): (0.2, 0.3) goes to (0.3, 0.8), and RotateRightMap takes it back.
void CObject3D::RotateLeftMap()
{
    select(this);
    apply(this, [](CVector2& m) { m.Init(m.y, 1.0f - m.x); });
}

void CObject3D::RotateRightMap()
{
    select(this);
    apply(this, [](CVector2& m) { m.Init(1.0f - m.y, m.x); });
}

// Scales about the mapping origin (0, 0), so a selection away from it also moves.
void CObject3D::MappingScale(float a, float b)
{
    select(this);
    apply(this, [a, b](CVector2& m) { m.Init(a * m.x, b * m.y); });
}

// Ignores the selection: every vertex is scaled and the tags are left as they were.
void CObject3D::ScaleMappingCoordinate(float a, float b)
{
    for (int i = 0; i < nVertices; i++) Vertices[i].Map.Init(a * Vertices[i].Map.x, b * Vertices[i].Map.y);
}

// The largest u lands on 0 and the smallest on the width: 0.2 to 0.6 becomes 0.4 to 0.
void CObject3D::InvertXMapL()
{
    select(this);
    float umax = bounds(this).umax;
    apply(this, [umax](CVector2& m) { m.x = umax - m.x; });
}

void CObject3D::InvertYMapL()
{
    select(this);
    float vmax = bounds(this).vmax;
    apply(this, [vmax](CVector2& m) { m.y = vmax - m.y; });
}

// Turns in coordinates relative to the bounds, so the result fills the same rectangle, stretched
// if it is not square. With u in 0..0.5 and v in 0..1, (0.5, 0.25) has s = 1, t = 0.25 and goes to
// (0.125, 0).
void CObject3D::RotateLeftMapL()
{
    select(this);
    MapBounds b = bounds(this);
    float du = b.umax - b.umin, dv = b.vmax - b.vmin;
    apply(this, [&](CVector2& m) {
        float s = within(m.x - b.umin, du), t = within(m.y - b.vmin, dv);
        m.Init(b.umin + t * du, b.vmin + (1.0f - s) * dv);
    });
}

void CObject3D::RotateRightMapL()
{
    select(this);
    MapBounds b = bounds(this);
    float du = b.umax - b.umin, dv = b.vmax - b.vmin;
    apply(this, [&](CVector2& m) {
        float s = within(m.x - b.umin, du), t = within(m.y - b.vmin, dv);
        m.Init(b.umin + (1.0f - t) * du, b.vmin + s * dv);
    });
}

// Positive angles turn the same way as RotateLeftMapL.
void CObject3D::RotateMapL(float degrees)
{
    select(this);
    MapBounds b = bounds(this);
    float du = b.umax - b.umin, dv = b.vmax - b.vmin;
    float cu = (b.umin + b.umax) * 0.5f, cv = (b.vmin + b.vmax) * 0.5f;
    float a = degrees * 0.0174532924f;
    float c = std::cos(a), s = std::sin(a);
    apply(this, [&](CVector2& m) {
        float sg = within(m.x - cu, du), ta = within(m.y - cv, dv);
        // The factor 1/sqrt(2) keeps a turned corner inside the bounds: (0.5, 0.5) at 45 degrees
        // reaches 0.707, scaled back to 0.5. It applies at every angle, so even 0 degrees shrinks
        // the mapping, and repeated calls shrink it further.
        m.Init(cu + (sg * c + ta * s) * du * 0.707106769f, cv + (ta * c - sg * s) * dv * 0.707106769f);
    });
}
