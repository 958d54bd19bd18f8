#include <metal_stdlib>
#include <simd/simd.h>
using namespace metal;

// VERTEXBUFFER FORMAT :  XYZ DIFFUSE TEX0

struct constants_t
{
  simd::float4x4 PROJ;
};

struct constants_ps
{
  simd::float4 Tint;
};



constant float4  Half = { 0.50000000,0.50000000,0.50000000,1.00000000 };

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
  float4 p0 [[position]];
  float4 v0;
} VS_OUTPUT1;



typedef struct
{
  packed_float3 v0;
  packed_float4 v5;
  packed_float2 v7;
} VS_INPUT;


vertex VS_OUTPUT0 RenderPassVS0(const device VS_INPUT* vertices [[buffer(0)]], constant constants_t& cst [[buffer(1)]], uint vid [[vertex_id]])
{
  VS_INPUT indexed = vertices[vid];
  VS_OUTPUT0 o = {};
  o.p0 = cst.PROJ * float4(float3(indexed.v0),1.0);
  o.v0 = float4(indexed.v5);
  o.t0.xy = float2(indexed.v7).xy;
  return o;
}

float4 dim(float4 a)
{
  float4 r0;
  r0 = a * Half;
  return r0;
}


fragment PS_OUTPUT RenderPassPS0(VS_OUTPUT0 pixel [[stage_in]], constant constants_ps& cps [[buffer(0)]], texture2d<float> Tex [[texture(0)]], sampler smp [[sampler(0)]])
{
  PS_OUTPUT o = {};
  float4 r0;
  r0 = Tex.sample(smp, float2(pixel.t0));
  r0 = dim(r0);
  if (r0.a<0.5f)
  {
    discard_fragment();
  }
  o.Out = r0 * pixel.v0;
  o.Out =  mix( o.Out , cps.Tint , 0.5f  );
  return o;
}


vertex VS_OUTPUT1 RenderPassVS1(const device VS_INPUT* vertices [[buffer(0)]], constant constants_t& cst [[buffer(1)]], uint vid [[vertex_id]])
{
  VS_INPUT indexed = vertices[vid];
  VS_OUTPUT1 o = {};
  o.p0 = cst.PROJ * float4(float3(indexed.v0),1.0);
  o.v0 = float4(indexed.v5);
  return o;
}


fragment PS_OUTPUT RenderPassPS1(VS_OUTPUT1 pixel [[stage_in]], constant constants_ps& cps [[buffer(0)]], texture2d<float> Tex [[texture(0)]], sampler smp [[sampler(0)]])
{
  PS_OUTPUT o = {};
  float4 r0;
  o.Out = pixel.v0 * cps.Tint;
  return o;
}


