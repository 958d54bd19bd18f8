#include <metal_stdlib>
#include <simd/simd.h>
using namespace metal;

// VERTEXBUFFER FORMAT :  XYZ NORMAL DIFFUSE TEX0

struct constants_t
{
  simd::float4x4 WORLD;
  simd::float4x4 VIEWPROJ;
  simd::float4 Light;
  simd::float4 Tint;
};

struct constants_ps
{
  simd::float4 Gain;
};




typedef struct
{
  float4 Out[[color(0)]];
} PS_OUTPUT;

typedef struct
{
  float4 p0 [[position]];
  float4 v0;
  float4 t0;
} VS_OUTPUT0;



typedef struct
{
  packed_float3 v0;
  packed_float3 v3;
  packed_float4 v5;
  packed_float2 v7;
} VS_INPUT;


vertex VS_OUTPUT0 RenderPassVS0(const device VS_INPUT* vertices [[buffer(0)]], constant constants_t& cst [[buffer(1)]], uint vid [[vertex_id]])
{
  VS_INPUT indexed = vertices[vid];
  VS_OUTPUT0 o = {};
  float4 r0;
  float4 r1;
  float4 r2;
  float4 r3;
  float4 r4;
  r0 = cst.WORLD * float4(float3(indexed.v0),1.0);
  o.p0 = cst.VIEWPROJ * r0;
  r1 = float4(float3(indexed.v3).xyz,0.0);
  r1 = cst.WORLD  * r1;
  r1.w = 0.0;
  r1.xyz = normalize( r1.xyz );
  r1.w = 0.0;
  r4.x = dot(r1.xyz,cst.Light.xyz);
  r2 = r4.xxxx;
  r3 = r2 * cst.Tint;
  o.v0 = max( r3 , float4(indexed.v5) );
  o.t0.xy = float2(indexed.v7).xy;
  return o;
}


fragment PS_OUTPUT RenderPassPS0(VS_OUTPUT0 pixel [[stage_in]], constant constants_ps& cps [[buffer(0)]], sampler smp [[sampler(0)]])
{
  PS_OUTPUT o = {};
  float4 r0;
  o.Out = pixel.v0 * cps.Gain;
  return o;
}


