// The upscaling (EASU) and sharpening (RCAS) texts of pixel programs: GLSL 1.10 ports of the
// published FidelityFX Super Resolution 1.0 filters, with the portability layer of its common
// header. The program assembly splits them into lines (empty lines dropped), so a function's
// braces stand alone at the start of their lines and every line is under 256 characters.
//
// Both portability layers are guarded by one macro: a pixel program that upscales and sharpens a
// destination as well gets the first layer only, and the sharpening texts are written to compile
// under either (integer positions go through AF2() before any arithmetic).
//
// 1.0/a stands for the published approximate reciprocals, which stay finite at 0; where a
// reciprocal of 0 would turn a flat image into NaN (0 * inf) its argument is kept off 0.
#include "shader/vertexprogram.h"

// The helpers both portability headers end with, after their own type definitions (the
// header's closing #endif among them).
const char* const shader_functions_FSR_shared = R"(AF1 ARcpF1(AF1 a)
{
return 1.0/a;
}
AF1 AMin3F1(AF1 x,AF1 y,AF1 z)
{
return min(x,min(y,z));
}
AF2 AMin3F2(AF2 x,AF2 y,AF2 z)
{
return min(x,min(y,z));
}
AF3 AMin3F3(AF3 x,AF3 y,AF3 z)
{
return min(x,min(y,z));
}
AF4 AMin3F4(AF4 x,AF4 y,AF4 z)
{
return min(x,min(y,z));
}
AF1 AMax3F1(AF1 x,AF1 y,AF1 z)
{
return max(x,max(y,z));
}
AF2 AMax3F2(AF2 x,AF2 y,AF2 z)
{
return max(x,max(y,z));
}
AF3 AMax3F3(AF3 x,AF3 y,AF3 z)
{
return max(x,max(y,z));
}
AF4 AMax3F4(AF4 x,AF4 y,AF4 z)
{
return max(x,max(y,z));
}
AF1 APrxLoSqrtF1(AF1 a)
{
return sqrt(a);
}
AF1 APrxLoRcpF1(AF1 a)
{
return 1.0/a;
}
AF1 APrxMedRcpF1(AF1 a)
{
return 1.0/a;
}
AF1 APrxLoRsqF1(AF1 a)
{
return 1.0/sqrt(a);
}
AF1 AMinF1(AF1 a,AF1 b)
{
return min(a,b);
}
AF1 AMaxF1(AF1 a,AF1 b)
{
return max(a,b);
}
AF1 ASatF1(AF1 x)
{
return clamp(x,0.0,1.0);
}
AF2 ASatF2(AF2 x)
{
return clamp(x,0.0,1.0);
}
AF3 ASatF3(AF3 x)
{
return clamp(x,0.0,1.0);
}
AF4 ASatF4(AF4 x)
{
return clamp(x,0.0,1.0);
}
#endif
)";

// The opening of both headers (guard and float types; the two differ only in the integer types
// that follow it) and the casts and argument forms they share.
#define FSR_HEADER_OPENING \
    "#ifndef FSR_PORTABILITY\n" \
    "#define FSR_PORTABILITY 1\n" \
    "#define AF1 float\n" \
    "#define AF2 vec2\n" \
    "#define AF3 vec3\n" \
    "#define AF4 vec4\n" \
    "#define AU1 float\n" \
    "#define AU2 vec2\n" \
    "#define AU3 vec3\n" \
    "#define AU4 vec4\n"
// The AU types of the opening are float types, so the casts between AF and AU can hand their
// argument back unchanged: the constants set up by FsrEasuCon and FsrRcasCon are kept as plain
// floats, not as bit patterns. The joined names such as inoutAF3 put qualifier and type in one
// word, as the parameter lists of FsrEasuTapF and FsrEasuSetF use them. Every piece must end in a
// newline, because a GLSL directive takes up a whole line and adjacent literals are simply run
// together.
#define FSR_HEADER_CASTS \
    "#define AP1 bool\n" \
    "#define AF1_AU1(x) (x)\n" \
    "#define AF2_AU2(x) (x)\n" \
    "#define AF3_AU3(x) (x)\n" \
    "#define AF4_AU4(x) (x)\n" \
    "#define AU1_AF1(x) (x)\n" \
    "#define AU2_AF2(x) (x)\n" \
    "#define AU3_AF3(x) (x)\n" \
    "#define AU4_AF4(x) (x)\n" \
    "#define inAF1 in AF1\n" \
    "#define inAF2 in AF2\n" \
    "#define inAF3 in AF3\n" \
    "#define inAF4 in AF4\n" \
    "#define inoutAF1 inout AF1\n" \
    "#define inoutAF2 inout AF2\n" \
    "#define inoutAF3 inout AF3\n" \
    "#define inoutAF4 inout AF4\n" \
    "#define outAF1 out AF1\n" \
    "#define outAF2 out AF2\n" \
    "#define outAF3 out AF3\n" \
    "#define outAF4 out AF4\n"

// The layer with integer positions: ASU2 is ivec2, so ASU2(ip) cuts off a fraction and 3.5 becomes
// 3. The spreading helpers are real functions taking one float, AF2_(0.5) giving (0.5, 0.5); GLSL
// 1.10 does not convert int to float by itself, so their arguments need a decimal point. The
// #ifndef of the opening is still open at the end of this text. shader_functions_FSR_shared has to
// follow, as it brings the closing #endif and the helpers, such as ARcpF1, that the filters call.
const char* const shader_functions_FSR_header = FSR_HEADER_OPENING R"(#define ASU1 int
#define ASU2 ivec2
#define ASU3 ivec3
#define ASU4 ivec4
)" FSR_HEADER_CASTS R"(AF1 AF1_(AF1 a)
{
return a;
}
AF2 AF2_(AF1 a)
{
return AF2(a,a);
}
AF3 AF3_(AF1 a)
{
return AF3(a,a,a);
}
AF4 AF4_(AF1 a)
{
return AF4(a,a,a,a);
}
AU2 AU2_(AU1 a)
{
return AU2(a,a);
}
AU3 AU3_(AU1 a)
{
return AU3(a,a,a);
}
AU4 AU4_(AU1 a)
{
return AU4(a,a,a,a);
}
)";

// FsrEasuCon must run before FsrEasuF, which reads con0 to con3; the FSRGather functions must be
// declared earlier. Going from 960 to 1920 wide, con0.x is 0.5 and con0.z is -0.25, so output
// pixel 0 maps to -0.25: texel -1, fraction 0.75. Four gathers supply twelve taps. FsrEasuSetF
// sums edge direction and strength with bilinear weights, and these shape the kernel. For len 0,
// lob is 0.5 and clp 2, so wA and the weight reach 0 exactly at the cut. The last line clamps to
// the four nearest texels, which removes ringing.
const char* const shader_functions_FSR_EASU = R"(AF4 FsrEasuRF(AF2 p)
{
return FSRGatherRed(p);
}
AF4 FsrEasuGF(AF2 p)
{
return FSRGatherGreen(p);
}
AF4 FsrEasuBF(AF2 p)
{
return FSRGatherBlue(p);
}
AU4 con0;
AU4 con1;
AU4 con2;
AU4 con3;
void FsrEasuCon(AF1 inputViewportX,AF1 inputViewportY,AF1 inputSizeX,AF1 inputSizeY,AF1 outputSizeX,AF1 outputSizeY)
{
con0.x=AU1_AF1(inputViewportX*ARcpF1(outputSizeX));
con0.y=AU1_AF1(inputViewportY*ARcpF1(outputSizeY));
con0.z=AU1_AF1(AF1_(0.5)*inputViewportX*ARcpF1(outputSizeX)-AF1_(0.5));
con0.w=AU1_AF1(AF1_(0.5)*inputViewportY*ARcpF1(outputSizeY)-AF1_(0.5));
con1.x=AU1_AF1(ARcpF1(inputSizeX));
con1.y=AU1_AF1(ARcpF1(inputSizeY));
con1.z=AU1_AF1(AF1_(1.0)*ARcpF1(inputSizeX));
con1.w=AU1_AF1(AF1_(-1.0)*ARcpF1(inputSizeY));
con2.x=AU1_AF1(AF1_(-1.0)*ARcpF1(inputSizeX));
con2.y=AU1_AF1(AF1_(2.0)*ARcpF1(inputSizeY));
con2.z=AU1_AF1(AF1_(1.0)*ARcpF1(inputSizeX));
con2.w=AU1_AF1(AF1_(2.0)*ARcpF1(inputSizeY));
con3.x=AU1_AF1(AF1_(0.0)*ARcpF1(inputSizeX));
con3.y=AU1_AF1(AF1_(4.0)*ARcpF1(inputSizeY));
con3.z=0.0;
con3.w=0.0;
}
void FsrEasuTapF(inoutAF3 aC,inoutAF1 aW,AF2 off,AF2 dir,AF2 len,AF1 lob,AF1 clp,AF3 c)
{
AF2 v;
v.x=(off.x*(dir.x))+(off.y*dir.y);
v.y=(off.x*(-dir.y))+(off.y*dir.x);
v*=len;
AF1 d2=v.x*v.x+v.y*v.y;
d2=min(d2,clp);
AF1 wB=AF1_(2.0/5.0)*d2+AF1_(-1.0);
AF1 wA=lob*d2+AF1_(-1.0);
wB*=wB;
wA*=wA;
wB=AF1_(25.0/16.0)*wB+AF1_(-(25.0/16.0-1.0));
AF1 w=wB*wA;
aC+=c*w;
aW+=w;
}
void FsrEasuSetF(inoutAF2 dir,inoutAF1 len,AF2 pp,AP1 biS,AP1 biT,AP1 biU,AP1 biV,AF1 lA,AF1 lB,AF1 lC,AF1 lD,AF1 lE)
{
AF1 w=AF1_(0.0);
if(biS)w=(AF1_(1.0)-pp.x)*(AF1_(1.0)-pp.y);
if(biT)w=pp.x*(AF1_(1.0)-pp.y);
if(biU)w=(AF1_(1.0)-pp.x)*pp.y;
if(biV)w=pp.x*pp.y;
AF1 dc=lD-lC;
AF1 cb=lC-lB;
AF1 lenX=max(abs(dc),abs(cb));
lenX=APrxLoRcpF1(max(lenX,1.0e-30));
AF1 dirX=lD-lB;
dir.x+=dirX*w;
lenX=ASatF1(abs(dirX)*lenX);
lenX*=lenX;
len+=lenX*w;
AF1 ec=lE-lC;
AF1 ca=lC-lA;
AF1 lenY=max(abs(ec),abs(ca));
lenY=APrxLoRcpF1(max(lenY,1.0e-30));
AF1 dirY=lE-lA;
dir.y+=dirY*w;
lenY=ASatF1(abs(dirY)*lenY);
lenY*=lenY;
len+=lenY*w;
}
AF3 FsrEasuF(AU2 ip)
{
AF2 pp=AF2(ip)*AF2_AU2(con0.xy)+AF2_AU2(con0.zw);
AF2 fp=floor(pp);
pp-=fp;
AF2 p0=fp*AF2_AU2(con1.xy)+AF2_AU2(con1.zw);
AF2 p1=p0+AF2_AU2(con2.xy);
AF2 p2=p0+AF2_AU2(con2.zw);
AF2 p3=p0+AF2_AU2(con3.xy);
AF4 bczzR=FsrEasuRF(p0);
AF4 bczzG=FsrEasuGF(p0);
AF4 bczzB=FsrEasuBF(p0);
AF4 ijfeR=FsrEasuRF(p1);
AF4 ijfeG=FsrEasuGF(p1);
AF4 ijfeB=FsrEasuBF(p1);
AF4 klhgR=FsrEasuRF(p2);
AF4 klhgG=FsrEasuGF(p2);
AF4 klhgB=FsrEasuBF(p2);
AF4 zzonR=FsrEasuRF(p3);
AF4 zzonG=FsrEasuGF(p3);
AF4 zzonB=FsrEasuBF(p3);
AF4 bczzL=bczzB*AF4_(0.5)+(bczzR*AF4_(0.5)+bczzG);
AF4 ijfeL=ijfeB*AF4_(0.5)+(ijfeR*AF4_(0.5)+ijfeG);
AF4 klhgL=klhgB*AF4_(0.5)+(klhgR*AF4_(0.5)+klhgG);
AF4 zzonL=zzonB*AF4_(0.5)+(zzonR*AF4_(0.5)+zzonG);
AF1 bL=bczzL.x;
AF1 cL=bczzL.y;
AF1 iL=ijfeL.x;
AF1 jL=ijfeL.y;
AF1 fL=ijfeL.z;
AF1 eL=ijfeL.w;
AF1 kL=klhgL.x;
AF1 lL=klhgL.y;
AF1 hL=klhgL.z;
AF1 gL=klhgL.w;
AF1 oL=zzonL.z;
AF1 nL=zzonL.w;
AF2 dir=AF2_(0.0);
AF1 len=AF1_(0.0);
FsrEasuSetF(dir,len,pp,true,false,false,false,bL,eL,fL,gL,jL);
FsrEasuSetF(dir,len,pp,false,true,false,false,cL,fL,gL,hL,kL);
FsrEasuSetF(dir,len,pp,false,false,true,false,fL,iL,jL,kL,nL);
FsrEasuSetF(dir,len,pp,false,false,false,true,gL,jL,kL,lL,oL);
AF2 dir2=dir*dir;
AF1 dirR=dir2.x+dir2.y;
AP1 zro=dirR<AF1_(1.0/32768.0);
dirR=APrxLoRsqF1(max(dirR,1.0e-30));
dirR=zro?AF1_(1.0):dirR;
dir.x=zro?AF1_(1.0):dir.x;
dir*=AF2_(dirR);
len=len*AF1_(0.5);
len*=len;
AF1 stretch=(dir.x*dir.x+dir.y*dir.y)*APrxLoRcpF1(max(abs(dir.x),abs(dir.y)));
AF2 len2=AF2(AF1_(1.0)+(stretch-AF1_(1.0))*len,AF1_(1.0)+AF1_(-0.5)*len);
AF1 lob=AF1_(0.5)+AF1_((1.0/4.0-0.04)-0.5)*len;
AF1 clp=APrxLoRcpF1(lob);
AF3 min4=min(AMin3F3(AF3(ijfeR.z,ijfeG.z,ijfeB.z),AF3(klhgR.w,klhgG.w,klhgB.w),AF3(ijfeR.y,ijfeG.y,ijfeB.y)),AF3(klhgR.x,klhgG.x,klhgB.x));
AF3 max4=max(AMax3F3(AF3(ijfeR.z,ijfeG.z,ijfeB.z),AF3(klhgR.w,klhgG.w,klhgB.w),AF3(ijfeR.y,ijfeG.y,ijfeB.y)),AF3(klhgR.x,klhgG.x,klhgB.x));
AF3 aC=AF3_(0.0);
AF1 aW=AF1_(0.0);
FsrEasuTapF(aC,aW,AF2(0.0,-1.0)-pp,dir,len2,lob,clp,AF3(bczzR.x,bczzG.x,bczzB.x));
FsrEasuTapF(aC,aW,AF2(1.0,-1.0)-pp,dir,len2,lob,clp,AF3(bczzR.y,bczzG.y,bczzB.y));
FsrEasuTapF(aC,aW,AF2(-1.0,1.0)-pp,dir,len2,lob,clp,AF3(ijfeR.x,ijfeG.x,ijfeB.x));
FsrEasuTapF(aC,aW,AF2(0.0,1.0)-pp,dir,len2,lob,clp,AF3(ijfeR.y,ijfeG.y,ijfeB.y));
FsrEasuTapF(aC,aW,AF2(0.0,0.0)-pp,dir,len2,lob,clp,AF3(ijfeR.z,ijfeG.z,ijfeB.z));
FsrEasuTapF(aC,aW,AF2(-1.0,0.0)-pp,dir,len2,lob,clp,AF3(ijfeR.w,ijfeG.w,ijfeB.w));
FsrEasuTapF(aC,aW,AF2(1.0,1.0)-pp,dir,len2,lob,clp,AF3(klhgR.x,klhgG.x,klhgB.x));
FsrEasuTapF(aC,aW,AF2(2.0,1.0)-pp,dir,len2,lob,clp,AF3(klhgR.y,klhgG.y,klhgB.y));
FsrEasuTapF(aC,aW,AF2(2.0,0.0)-pp,dir,len2,lob,clp,AF3(klhgR.z,klhgG.z,klhgB.z));
FsrEasuTapF(aC,aW,AF2(1.0,0.0)-pp,dir,len2,lob,clp,AF3(klhgR.w,klhgG.w,klhgB.w));
FsrEasuTapF(aC,aW,AF2(1.0,2.0)-pp,dir,len2,lob,clp,AF3(zzonR.z,zzonG.z,zzonB.z));
FsrEasuTapF(aC,aW,AF2(0.0,2.0)-pp,dir,len2,lob,clp,AF3(zzonR.w,zzonG.w,zzonB.w));
return min(max4,max(min4,aC*AF3_(ARcpF1(aW))));
}
)";

// FsrRcasCon must run first, as FsrRcasF scales by con.x: sharpness 0 gives 1, full strength, and
// each further step halves it. The lobe is the negative weight of the four neighbours, limited to
// -0.1875 up to 0, so with con.x at most 1 the divisor 4*lobe+1 stays at 0.25 or above. If all
// five texels are 0.5, both hit terms come to -0.25, the lobe is held at -0.1875, and
// (-0.375+0.5)/0.25 returns 0.5: flat areas do not change. FSRSample and SIZEDEST must be declared
// before this text.
const char* const shader_functions_FSR_RCAS = R"(AF3 FsrRcasLoadF(ASU2 p)
{
return FSRSample((AF2(p)+AF2_(0.5))*SIZEDEST.zw).rgb;
}
#ifndef AExp2F1
#define AExp2F1(a) exp2(a)
#endif
AU4 con;
void FsrRcasCon(AF1 sharpness)
{
sharpness=AExp2F1(-sharpness);
con.x=AU1_AF1(sharpness);
con.y=AU1_AF1(sharpness);
con.z=0.0;
con.w=0.0;
}
#ifndef FSR_RCAS_LIMIT
#define FSR_RCAS_LIMIT (0.25-(1.0/16.0))
#endif
AF3 FsrRcasF(AU2 ip)
{
ASU2 sp=ASU2(ip);
AF3 b=FsrRcasLoadF(sp+ASU2(0,-1)).rgb;
AF3 d=FsrRcasLoadF(sp+ASU2(-1,0)).rgb;
AF3 e=FsrRcasLoadF(sp).rgb;
AF3 f=FsrRcasLoadF(sp+ASU2(1,0)).rgb;
AF3 h=FsrRcasLoadF(sp+ASU2(0,1)).rgb;
AF1 bR=b.r;
AF1 bG=b.g;
AF1 bB=b.b;
AF1 dR=d.r;
AF1 dG=d.g;
AF1 dB=d.b;
AF1 eR=e.r;
AF1 eG=e.g;
AF1 eB=e.b;
AF1 fR=f.r;
AF1 fG=f.g;
AF1 fB=f.b;
AF1 hR=h.r;
AF1 hG=h.g;
AF1 hB=h.b;
AF1 bL=bB*AF1_(0.5)+(bR*AF1_(0.5)+bG);
AF1 dL=dB*AF1_(0.5)+(dR*AF1_(0.5)+dG);
AF1 eL=eB*AF1_(0.5)+(eR*AF1_(0.5)+eG);
AF1 fL=fB*AF1_(0.5)+(fR*AF1_(0.5)+fG);
AF1 hL=hB*AF1_(0.5)+(hR*AF1_(0.5)+hG);
AF1 nz=AF1_(0.25)*bL+AF1_(0.25)*dL+AF1_(0.25)*fL+AF1_(0.25)*hL-eL;
nz=ASatF1(abs(nz)*APrxMedRcpF1(max(AMax3F1(AMax3F1(bL,dL,eL),fL,hL)-AMin3F1(AMin3F1(bL,dL,eL),fL,hL),1.0e-30)));
nz=AF1_(-0.5)*nz+AF1_(1.0);
AF1 mn4R=min(AMin3F1(bR,dR,fR),hR);
AF1 mn4G=min(AMin3F1(bG,dG,fG),hG);
AF1 mn4B=min(AMin3F1(bB,dB,fB),hB);
AF1 mx4R=max(AMax3F1(bR,dR,fR),hR);
AF1 mx4G=max(AMax3F1(bG,dG,fG),hG);
AF1 mx4B=max(AMax3F1(bB,dB,fB),hB);
AF2 peakC=AF2(1.0,-1.0*4.0);
AF1 hitMinR=min(mn4R,eR)*ARcpF1(max(AF1_(4.0)*mx4R,1.0e-30));
AF1 hitMinG=min(mn4G,eG)*ARcpF1(max(AF1_(4.0)*mx4G,1.0e-30));
AF1 hitMinB=min(mn4B,eB)*ARcpF1(max(AF1_(4.0)*mx4B,1.0e-30));
AF1 hitMaxR=(peakC.x-max(mx4R,eR))*ARcpF1(min(AF1_(4.0)*mn4R+peakC.y,-1.0e-30));
AF1 hitMaxG=(peakC.x-max(mx4G,eG))*ARcpF1(min(AF1_(4.0)*mn4G+peakC.y,-1.0e-30));
AF1 hitMaxB=(peakC.x-max(mx4B,eB))*ARcpF1(min(AF1_(4.0)*mn4B+peakC.y,-1.0e-30));
AF1 lobeR=max(-hitMinR,hitMaxR);
AF1 lobeG=max(-hitMinG,hitMaxG);
AF1 lobeB=max(-hitMinB,hitMaxB);
AF1 lobe=max(AF1_(-FSR_RCAS_LIMIT),min(AMax3F1(lobeR,lobeG,lobeB),AF1_(0.0)))*AF1_AU1(con.x);
AF1 rcpL=APrxMedRcpF1(AF1_(4.0)*lobe+AF1_(1.0));
return AF3((lobe*bR+lobe*dR+lobe*hR+lobe*fR+eR)*rcpL,(lobe*bG+lobe*dG+lobe*hG+lobe*fG+eG)*rcpL,(lobe*bB+lobe*dB+lobe*hB+lobe*fB+eB)*rcpL);
}
)";

// The layer with float positions: ASU2 is vec2, so ASU2(ip) keeps a fraction and 3.5 stays 3.5,
// while ASU2(0,-1) still works because the constructor converts the integers. The spreading
// helpers are macros over constructors here, AF3_(0.5) becoming vec3(0.5), so they also take
// whatever else the constructor accepts. They carry the same names as the functions of the other
// layer, which lets one filter text serve both. This text too leaves its guard open and needs
// shader_functions_FSR_shared behind it for the #endif.
const char* const shader_functions_FSR_header_01 = FSR_HEADER_OPENING R"(#define ASU1 float
#define ASU2 vec2
#define ASU3 vec3
#define ASU4 vec4
)" FSR_HEADER_CASTS R"(#define AF1_(a) AF1(a)
#define AF2_(a) AF2(a)
#define AF3_(a) AF3(a)
#define AF4_(a) AF4(a)
#define AU2_(a) AU2(a)
#define AU3_(a) AU3(a)
#define AU4_(a) AU4(a)
)";

// The four-channel filter of sharpening slot N (its sampler function and size vector).
#define FSR_RCAS_SLOT(N)                                                                                         \
    "AF4 FsrRcasLoadF" #N "(ASU2 p)\n{\nreturn FSRSample" #N "((AF2(p)+AF2_(0.5))*SIZEDEST" #N ".zw);\n}\n"      \
    "#ifndef AExp2F1\n#define AExp2F1(a) exp2(a)\n#endif\n"                                                      \
    "#ifndef FSR_RCAS_LIMIT\n#define FSR_RCAS_LIMIT (0.25-(1.0/16.0))\n#endif\n"                               \
    "AF4 FsrRcasF" #N "(AU2 ip,AF1 sharpness)\n{\n"                                                              \
    "ASU2 sp=ASU2(ip);\n"                                                                                      \
    "AF4 b=FsrRcasLoadF" #N "(sp+ASU2(0,-1));\n"                                                               \
    "AF4 d=FsrRcasLoadF" #N "(sp+ASU2(-1,0));\n"                                                               \
    "AF4 e=FsrRcasLoadF" #N "(sp);\n"                                                                          \
    "AF4 f=FsrRcasLoadF" #N "(sp+ASU2(1,0));\n"                                                                \
    "AF4 h=FsrRcasLoadF" #N "(sp+ASU2(0,1));\n"                                                                \
    "AF4 mn4=min(AMin3F4(b,d,f),h);\n"                                                                         \
    "AF4 mx4=max(AMax3F4(b,d,f),h);\n"                                                                         \
    "AF2 peakC=AF2(1.0,-1.0*4.0);\n"                                                                           \
    "AF4 hitMin=min(mn4,e)/max(AF4_(4.0)*mx4,AF4_(1.0e-30));\n"                                                \
    "AF4 hitMax=(AF4_(peakC.x)-max(mx4,e))/min(AF4_(4.0)*mn4+AF4_(peakC.y),AF4_(-1.0e-30));\n"                 \
    "AF4 lobes=max(-hitMin,hitMax);\n"                                                                         \
    "AF1 lobe=max(AF1_(-FSR_RCAS_LIMIT),min(AMax3F1(lobes.r,lobes.g,lobes.b),AF1_(0.0)))*AExp2F1(-sharpness);\n" \
    "AF1 rcpL=APrxMedRcpF1(AF1_(4.0)*lobe+AF1_(1.0));\n"                                                       \
    "return (AF4_(lobe)*(b+d+h+f)+e)*AF4_(rcpL);\n}\n"

// Needs FSRSample0 and SIZEDEST0 declared before it. Unlike FsrRcasF, the slot filter takes its
// sharpness as an argument, so there is no set-up call and no shared constant. The lobe is chosen
// from red, green and blue alone and then applied to all four channels, so alpha is filtered with
// the strength the colour allows.
const char* const shader_functions_FSR_RCAS_0 = FSR_RCAS_SLOT(0);

// A format string: the %s is to be replaced by the sharpness before the text is used as GLSL, so a
// literal percent sign added here would have to be doubled. The replacement has to be a float
// expression such as 0.5, since GLSL 1.10 does not turn an integer argument into a float.
// TiledSample0 scales a 0 to 1 coordinate to pixels, 0.25 on a width of 1920 giving 480, and calls
// FsrRcasF0, so it belongs after the text of slot 0.
const char* const shader_functions_FSR_RCAS_0_warp_samplebump = R"(AF4 TiledSample0(AF2 m)
{
AU2 gxy=AU2(m.xy*SIZEDEST0.xy);
return FsrRcasF0(AF2(gxy),%s);
}
)";

// The same filter under names ending in 1, reading FSRSample1 and SIZEDEST1. Both slots fit into
// one program because their function names differ and the #ifndef lines keep AExp2F1 and
// FSR_RCAS_LIMIT from being defined twice.
const char* const shader_functions_FSR_RCAS_1 = FSR_RCAS_SLOT(1);
