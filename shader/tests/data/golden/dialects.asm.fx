
PASS P0
{
  
  
  VertexShaderConstant4[0] = <WORLD>;
  VertexShaderConstant4[4] = <VIEWPROJ>;
  VertexShaderConstant1[8] = <Light>;
  VertexShaderConstant1[9] = <Tint>;
  VertexShaderConstant1[10] = { 3.14159274,0.15915494,6.28318548,4.71238899 };
  VertexShaderConstant1[11] = { 0.00000000,1.57079637,1.00000000,3.14159274 };
  VertexShaderConstant1[12] = { 0.16666667,0.00833333,0.00019841,0.50000000 };
  VertexShaderConstant1[13] = { 0.33333334,0.13333334,0.05396825,0.10000000 };
  VertexShaderConstant1[14] = { -0.33333334,0.20000000,-0.14285715,0.25000000 };
  
  VertexShader =
  decl
  {
    float v0[3];
    float v3[3];
    d3dcolor v5[1];
    float v7[2];
  }
  asm
  {
    vs.1.1
    m4x4 r0,v0,c0
    m4x4 oPos,r0,c4
    m3x3 r1,v3,c0
    dp3 r4.w,r1,r1
    rsq r4.w,r4.w
    mul r1,r1,r4.w
    dp3 r2,r1,c8
    mul r3,r2,c9
    max oD0,r3,v5
    mov oT0.xy,v7.xy
  };
  
  PixelShader =
  asm
  {
    ps.1.4
    
    
    mul r0,v0,c0
  };
  
}
