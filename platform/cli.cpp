/*
 * Runs the program's command line from one constant table that pairs each command name with a
 * usage text and a function. The usage text does three jobs: it is printed as help, matched
 * against typed words to pick the relevant help, and measured to find missing arguments. Control
 * enters at cli_dispatch, which answers the version and help flags first, then looks the command
 * up, checks its arguments and runs it, turning standard exceptions that escape into a message and
 * an exit status. Usage texts are split again on each request, so no parsed form is kept between
 * calls. A strict float parser and a rate-limited progress reporter with a replaceable clock are
 * defined here too.
 */
#include "platform/cli.h"

#include "core/version.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

// Declared ahead of its body because the table below stores its address, while the body itself
// walks the table; one of the two has to be named before it is defined.
static int cli_help(int, char**);

// The usage text is parsed, so its layout matters. A newline separates forms, and the first tab in
// a form separates the usage line from its description. On the usage line, words are split at
// spaces: one starting with a capital or '[' stands for an argument, any other is literal, and a|b
// lists alternatives. A "..." anywhere on the usage line turns off the missing-argument check for
// that form. Lookup takes the first entry of a given name, help prints in table order, and the row
// of null pointers at the end stops both loops, so it has to stay last.
const CliCommand CLI_COMMANDS[] = {
    {"help",
     "kestomar help\tlists the commands (`kestomar help COMMAND`, `kestomar COMMAND --help`: its forms); reads and writes nothing",
     cli_help},
    {"edit",
     "kestomar edit [SCENE] [--module NAME] [--menu TITLE>TITLE...] [--shot OUT.png] [--size WxH]\treads SCENE and the program's data folder, opens the editor in its window (writes the user data folder: the copies of the data folders) and loads SCENE first; --module starts the module NAME of the user data folder's Modules folder as its menu does (an unknown NAME: exit status 1); --menu opens that menu of the menu bar and its submenus down the path before the first frame (a path the bar lacks: exit status 1); with --shot it needs no display: draws one frame of the editor headless at WxH (default 1280x800), writes it to the RGB PNG OUT.png, prints size W H and ends",
     cli_edit},
    {"macro",
     "kestomar macro run SCENE MACRO [OUT] [--shot OUT.png] [--size WxH]\treads the scene file SCENE (- for an empty scene), the macro file MACRO and the program's data folder, starts the editor headless (writes the user data folder), runs MACRO's lines as typed on the command line and its @ directives (@command, @keys, @answer, @menu, @context, @module, @select, @texture, @set NAME VALUE, @panel, @cancel, @type TEXT, @mouse X Y, @button [left|right] down|up, @click X Y, @camera, @frame N, @shot, @print, @log, @fresh, @digest), printing what the editor shows (line N: message|tooltip|refused|failed: TEXT), then the counts (lines, failed, world, added, vertices, faces, lights, textures, log, undo); writes the scene to OUT (saved PATH bytes N, PATH: OUT in full) and, with --shot, one drawn frame to the RGB PNG OUT.png (shot PATH W H); the frames (--shot's and @shot's pictures too) are WxH (default 1280x800); exit status 1 when a line failed",
     cli_macro},
    {"version", "kestomar version\tprints the version (also `--version` after any command); reads and writes nothing",
     cli_version},
    {"image",
     "kestomar image convert IN OUT\treads the image IN by its extension and writes it to OUT in the format of OUT's extension\n"
     "kestomar image info FILE\treads the image FILE and prints its width, height, alpha and grey flags; writes nothing\n"
     "kestomar image resize IN W H OUT\treads the image IN and writes it bilinearly resampled to W x H (1 to 8192; the corners on the corners, each step truncated) to the PNG file OUT; prints size W H\n"
     "kestomar image upscale IN OUT fsr|plain\treads the image IN (at most 4096 x 4096) and writes it at twice its width and height to the PNG file OUT: fsr, the edge-adaptive filter then sharpening; plain, colours doubled with their luminance from a stroke-pattern matcher, then a gamma of 1.2; prints size W H\n"
     "kestomar image bump IN OUT normal|low|mini\treads the image IN and writes its height map, grey, to the PNG file OUT: s = 3 R + 6 G + B, then s / 10 (normal), s / 40 + 64 (low) or s / 100 + 64 (mini); prints size W H\n"
     "kestomar image reduce IN COLORS OUT\treads the image IN and writes it with at most COLORS colours (1 to 4096: similar colours gathered into a palette, the closest pairs merged, every pixel painted with its nearest entry, alpha kept) to the PNG file OUT; prints colors N, the distinct colours written\n"
     "kestomar image preview IN OUT\treads the image IN and writes its 512 x 512 preview to the PNG file OUT: fitted on one scale and centred on light grey, transparent pixels over a checkerboard of 32-pixel squares; prints size 512 512",
     cli_image},
    {"mesh",
     "kestomar mesh info FILE\treads the object record FILE and prints its name, counts, bounds and edge counts; writes nothing\n"
     "kestomar mesh boolean union|subtract|intersect A B OUT\treads the object records A and B and writes their union, difference or intersection to OUT (prints empty, writing nothing, when it has no face)\n"
     "kestomar mesh primitive NAME ARGS... OUT\treads nothing; builds the primitive NAME from its arguments and writes it to OUT as an object record (without NAME: lists the primitives and their arguments)\n"
     "kestomar mesh generate SCRIPT OUT [OBJ1 [OBJ2 [OBJ3 [OBJ4]]]]\treads the generator script SCRIPT and the object records OBJ1 to OBJ4, runs the script on copies of them and writes what it builds to OUT as an object record; prints its vertex and face counts, or empty (writing nothing)\n"
     "kestomar mesh artist SCRIPT OUT [STROKE]\treads the mesh script SCRIPT and the stroke STROKE (x y a line, screen pixels; none: an empty stroke), runs the script as the artist stroke does and writes the last world object it made to OUT as an object record; prints vertices N and faces N, or empty (writing nothing)\n"
     "kestomar mesh weld FILE POSITION MAPPING OUT\treads the object record FILE, welds its vertices that lie within POSITION of each other with mapping within MAPPING (any mapping closer than 1000 when negative) and writes the result to OUT; prints the vertex and face counts before and after, or empty (writing nothing) when no face is left\n"
     "kestomar mesh clean degen|buggy|edges|normals|unseen FILE OUT\treads the object record FILE, removes degenerate faces (welding and re-triangulating), repeated and wrongly wound faces, dangling faces (until none is left), small, folded and crossing faces or the faces no view from around it sees and writes the result to OUT; prints the face counts before and after and the open edges, or empty (writing nothing)\n"
     "kestomar mesh map FILE MODE OUT\treads the object record FILE, maps it by MODE (world, relax, pack, parts, sphere-x|y|z, organic-x|y|z, cylinder, groups) and writes it to OUT; prints vertices before -> after and the u and v ranges\n"
     "kestomar mesh atlas FILE OUT PNG [six]\treads the object record FILE, cuts it into a patch atlas (one cell per patch; six: one cell per direction) and writes the mapped object to OUT and the atlas picture to PNG; prints the patch count and the image size\n"
     "kestomar mesh split FILE A B C D OUT_A OUT_B\treads the object record FILE, cuts it by the plane Ax + By + Cz + D = 0 (local units) into two closed parts and writes the side where the plane value is 0 or less to OUT_A and the other to OUT_B, welded (corners shared); prints their vertex, face and open edge counts, or missed (writing nothing) when the plane misses\n"
     "kestomar mesh fracture FILE ITERATIONS OUT_PREFIX\treads the object record FILE, breaks it by ITERATIONS + 1 passes of plane cuts (ITERATIONS 0 to 9, the later passes on one worker per processor) and writes the pieces, welded, to OUT_PREFIX-0000.rec and on in piece order; prints the worker count, the piece count and how many pieces are closed\n"
     "kestomar mesh parts FILE OUT_PREFIX\treads the object record FILE, welds it and writes each connected element, welded, to OUT_PREFIX-0000.rec, OUT_PREFIX-0001.rec, ... (named ELEMENTS); prints the number of parts\n"
     "kestomar mesh close FILE OUT\treads the object record FILE, closes every open border loop that passes no point twice with a cap (triangulated across the loop's mean plane, every border point kept) and writes the result to OUT; prints the loops found, the loops closed, each loop left open and why, the face counts before and after and the open edges left\n"
     "kestomar mesh exterior FILE OUT\treads the object record FILE, selects the faces seen from outside and writes only those to OUT; prints the face counts before and after, or empty (writing nothing)\n"
     "kestomar mesh smooth FILE nine|four OUT\treads the object record FILE, splits every face in nine (thirds of its edges and its centre) or four (edge midpoints), welds the pieces, moves every interior vertex twice to the mean of its neighbours and writes the result to OUT; prints the face and vertex counts before and after\n"
     "kestomar mesh reduce FILE PERCENT OUT [aggressive|edges]\treads the object record FILE, reduces it by quadric edge collapses to about PERCENT % of its faces (0 to 100; faces on open borders kept unless edges, aggressive: a faster rising error threshold) keeping texture seams, and writes the result to OUT; prints the face counts before and after and the open edges\n"
     "kestomar mesh thicken FILE x|y|z OUT\treads the object record FILE (an open surface), gives it a back side pushed along the axis by depths grown inward from its open border, welds and smooths the closed shell and writes it to OUT; prints the face counts before and after and the open edges\n"
     "kestomar mesh seams FILE THRESHOLD OUT PNG\treads the object record FILE, cuts it into groups of faces whose neighbouring normals agree beyond THRESHOLD (0.95 keeps faces within about 18 degrees together), maps each group planar or around its axis from its oriented box, packs one checkerboard tile per group into a new texture and writes the mapped object to OUT and the texture to the PNG file PNG; prints groups N and texture W H\n"
     "kestomar mesh trim FILE CUTTER OUT\treads the object records FILE and CUTTER, cuts every face of FILE that passes through a face of CUTTER along that face's plane, keeps the pieces in front of the planes that cut them and writes the result to OUT; prints the face counts before and after\n"
     "kestomar mesh impostors FILE star|vertical|quad LEVEL OUT\treads the object record FILE, subdivides it LEVEL times (0, 1 or 2) and writes to OUT one object holding a shape on every vertex: three crossed double-sided squares (star), two crossed upright ones (vertical) or a quad collapsed on the vertex (quad), squares as wide as the mean longest face edge; prints vertices V and faces F\n"
     "kestomar mesh junction A B [C] OUT\treads the object records A, B and C, placed as stored, joins their facing open borders (`JunctionEdgesClose2`, or `JunctionEdgesClose3` for three) and writes the junction, named JUNCTION, to OUT as an object record; prints faces N and open edges E\n"
     "kestomar mesh tile IN OUT [--fit]\treads the object record IN, a height-field grid, makes its borders tileable (`FlattenEdgesRaccordable`, or with --fit `BordersDetect` at 1.0 without replacing edges) and writes it to OUT as an object record; prints vertices A -> B and extent X Z\n"
     "kestomar mesh remesh FILE OUT delaunay|voxel|voxelcolor|voxelplain N\treads the mesh FILE (.off or an object record) and rebuilds it: delaunay samples its surface into a grid of at most N cells across its thinnest extent (1 to 4096) and joins one vertex per occupied cell by a growing front (a mesh it cannot rebuild comes out welded); voxel (quality N, 0 to 3: 50 to 200 voxels a side), voxelcolor (mode N, 0 to 3) and voxelplain (N voxels a side, 2 to 400) voxelise it by rays along the three axes and take the smoothed iso-surface, closed, carrying its texture coordinates (voxel), painting a new colour texture from it (voxelcolor) or untextured (voxelplain); writes the result to OUT; prints vertices A -> B, faces A -> B, the open edges (counted on positions for the voxel methods) rms X (the source vertices' distances to the nearest new face) and rms back Y (the new vertices' distances to the nearest source face); an unknown METHOD or N out of range: exit status 1\n"
     "kestomar mesh bake TARGET REFERENCE IMAGE OUT_PREFIX [RES]\treads the meshes TARGET and REFERENCE (.off or object records, in one frame) and the image IMAGE, which becomes the texture of every reference face, and paints a new texture for TARGET from what REFERENCE looks like at its surface: without RES by near-flat patches painted on worker threads (2 per processor, at most 64), with RES (1 to 4096) by planar face groups at that resolution; the patches are packed into one atlas (at most 16,384 a side) and every face mapped into it; writes TARGET so mapped to OUT_PREFIX.rec and the atlas to OUT_PREFIX.png and prints patches N, atlas W H and error E (the mean absolute channel difference, 0 to 255, between the baked colour and the reference's at 10,000 seeded points spread over TARGET by area); a bad file or image, or a target no texture can be made for: stderr, exit status 1",
     cli_mesh},
    {"gen",
     "kestomar gen metaballs LEVEL CELL OUT ITEM...\treads nothing; polygonises at LEVEL, on a grid of CELL, the field of the ITEMs (ball X Y Z R adds radius / squared distance, hole X Y Z R subtracts it, tube AX AY AZ BX BY BZ RA RB adds a segment's, its radius going from RA to RB) and writes the mesh to OUT as an object record; prints cells N, vertices V, faces F and open edges E (writes nothing when no face)\n"
     "kestomar gen volume FILE N LEVEL STEP OUT\treads FILE, N x N x N bytes (x fastest, then y, then z), polygonises where their trilinear value crosses LEVEL on a grid of STEP voxels and writes the mesh, in voxel units, to OUT as an object record; prints cells N, vertices V, faces F and open edges E (writes nothing when no face)\n"
     "kestomar gen surface FORMULA LEVEL CELL OUT\treads nothing; polygonises where the formula in x, y and z (the formula language: + - * /, PI, exp, log, pow, floor, fract, mod, ...) crosses LEVEL inside the cube from -16 to 16 on a grid of CELL (at most 2^27 grid points: CELL from about 0.0626) and writes the mesh to OUT as an object record; prints cells N, vertices V, faces F and open edges E (writes nothing when no face), or the compiler's messages when the formula does not compile\n"
     "kestomar gen outline MASK.png GRID TYPE OUT\treads the PNG image MASK.png and covers the pixels whose first byte is not 0 with a flat mesh, 8 units across in the XZ plane, sampled every GRID pixels and cut on the pixel boundary, lifted by the relief TYPE (0 flat, 1 cone, 2 and 3 ridges, 4 dome, 5 and 6 vaults, 7 the image's own), and writes it to OUT as an object record; prints vertices V, faces F and open edges E, or empty (writing nothing) when nothing is covered or GRID is below 1 or above the image's width or height\n"
     "kestomar gen terrain HEIGHTS.png OUT [COLOUR.png]\treads the grey PNG image HEIGHTS.png (the first byte of each pixel a height; at most 4096 x 4096, 1024 x 1024 with COLOUR.png), erodes it with random rain stamps and meshes it with an adaptive quadtree, half a unit a pixel, a quarter unit a grey level towards -y, and writes the terrain to OUT as an object record; faces take texture 0, 1 or 2 by altitude (under 30, under 80, above), or all texture 0 with the colour map painted from the heights, eight times larger, written to COLOUR.png; prints vertices V, faces F and open edges E\n"
     "kestomar gen populate TARGET COPY OUT\treads the object records TARGET and COPY, stands copies of COPY on the highest point of TARGET under a jittered grid of 0.4 times COPY's width and depth (turned along the face normal there, the fixed random table from its start) and writes them, merged into one object named POPULATED, to OUT; prints copies N and faces F\n"
     "kestomar gen probe PROBE.png OUT [panorama]\treads the probe image PROBE.png, the six faces of a cube as a vertical (3 x 4 faces) or horizontal (4 x 3) cross, and writes the faces to OUT-0.png ... OUT-5.png with the inward box of 100 units that shows them to OUT.rec (named PROBE), or with panorama the 2048 x 1536 latitude-longitude panorama, its top row looking up, to OUT.png; prints layout vertical|horizontal and face F, or Sizes not matching for Probe Image Load",
     cli_gen},
    {"sound",
     "kestomar sound info FILE\treads the sound or module FILE and prints its format, channels, rate or module layout and length; writes nothing\n"
     "kestomar sound render FILE OUT.wav SECONDS\treads the module FILE and writes its first SECONDS (1 to 600) to OUT.wav as 16-bit stereo; prints frames, peak and rms\n"
     "kestomar sound split FILE [THRESHOLD LENGTH]\treads the WAV file FILE as a script's loadWavMemory(0, FILE, 1) does (resampled to 44100 Hz) and cuts it at its silences: runs of at least LENGTH samples (default 1024) without three samples in a row louder than THRESHOLD (default 16); prints samples N (in the file), rate R (the file's), pieces K, then piece I START END (sample indices at 44100 Hz, END included) for each; writes nothing\n"
     "kestomar sound export tri|swf|pack MESH OUT [W H] [--spin N]\treads the object record MESH, makes it world object 0 of a new scene seen as render shot sees it (from -z; tri and swf: 10 units across) and writes its animation to OUT, W x H pixels (1 to 4096, default 320 x 200): tri the triangle-animation file, swf an SWF movie of filled triangles, pack a video pack of raytraced JPEG 2000 frames; without --spin the still view, with --spin N (2 to 1000) N keys of one turn about y at speed 100; prints frames F, triangles T (over all frames; pack 0) and bytes B (OUT's size)",
     cli_sound},
    {"physics",
     "kestomar physics drop SHAPE STEPS\tdrops a sphere, box, cylinder, boxtree, spheretree or mesh onto a floor for STEPS steps (0 to 100000 of 0.035 s) and prints where it rests; reads and writes nothing",
     cli_physics},
    {"movie",
     "kestomar movie make OUT IMAGE...\treads the images (all of one size) and writes them to OUT as a movie of JPEG 2000 frames\n"
     "kestomar movie info FILE\treads the movie FILE and prints its stored and counted frames and its size; writes nothing\n"
     "kestomar movie frame FILE N OUT.png [W H]\treads frame N of the movie FILE and writes it to OUT.png, resampled to W x H when given",
     cli_movie},
    {"apk",
     "kestomar apk build --name APP --company CO --start SCENE [--version-code N] [--version-name TEXT] [--portrait] [--icon IMG] [--splash IMG] FILE...\treads the scene files SCENE and FILE..., the pictures IMG and the user data folder's Android kit, and makes the Android player package of the game as the export dialog does, under the same setting; writes the user data folder's GenerateAPK/ tree and the package; prints apk PATH; refused input (a FILE the package cannot place, as another of its name from another folder, is named), the kit disabled or a failed step: the message on stderr, exit status 1",
     cli_apk},
    {"shader",
     "kestomar shader read FILE\treads the effect FILE and prints its techniques, passes, vertex format, slots and GLSL declarations; writes nothing\n"
     "kestomar shader statement FILE [--vertex] TEXT\treads the effect FILE, translates the statements TEXT as its first pass's pixel body (with --vertex: its position body) and prints the GLSL lines and the registers they use; writes nothing\n"
     "kestomar shader compile FILE OUT_DIR [--kind static|morph|skinned] [--strict] [--link] [--target glsl|arb|asm|hlsl|hlsl10|metal|cpu]\treads the effect FILE, compiles it for the target (default glsl; for the animation kind; --strict: unused variables fail it) and writes its texts to OUT_DIR: glsl passN.vert and passN.frag, arb passN.vp and passN.fp, asm effect.fx, hlsl effect.hlsl, hlsl10 also passN.vs.hlsl and passN.ps.hlsl, metal effect.metal, cpu passN.cpu (one instruction a line); prints the passes and the lines of each file; --link (glsl, arb) also compiles and links, or loads, each pass on a headless context. Statement families the register targets lack: arb and asm translate assignments of the operators, rcp, rsq, rsqrt, dot, min, max, normalize, norm, inv and the morph interpolations only (no conditions, loops, sampling, user functions or other built-ins; asm no numbers); cpu also translates numbers, tgt, sge, slt, floor, exp2, log2, lit and frc, and compiles the vertex sections only (no pixel program). Anything else is refused naming its line\n"
     "kestomar shader builtins METHOD OUT_DIR\treads no file; on a headless context, a new scene with the shadow method METHOD (0 to 3) builds its built-in effects; prints one line per effect built, in creation order, LOGNAME NUMBER ok|failed (- for no number), writes each effect's programs as OUT_DIR/LOGNAME.passN.vert and .frag, and ends with built N failed F; exit status 1 when F > 0",
     cli_shader},
    {"script",
     "kestomar script check FILE\treads the scene script FILE (text, or packed zzz or zzw) and compiles it as the editor does; prints each compile message (at most 100, each limit of the whole program once, then N more messages not shown), exit status 1 when there is any; its #include files come from FILE's folder, regular files whose real path lies there (a link leading out, a pipe or a device: Error include file); writes nothing\n"
     "kestomar script run FILE [--frames N] [--native] [--allow-dir DIR]... [--allow-network]\treads and compiles the scene script FILE, then runs OPEN once, LOOP N times (default 1) and CLOSE, headless, as bytecode, or with --native as x86-64 machine code (refused on a processor without SSE3); prints run-time errors, exit status 1 after any error; a quit signal (SIGINT, SIGTERM, SIGHUP) stops the script at its next statement with the run-time error Script stopped. (a second one ends the process); the script's file built-ins read and write FILE's folder and each DIR alone (elsewhere: Access denied: PATH.; a file they write keeps no execute bit); --allow-dir: scripts may also use files in DIR; --allow-network: scripts may use the network (off without it), and the session appends its log to TCP_LOG.TXT in the working folder; a DIR that is no folder: exit status 2; writes nothing else\n"
     "kestomar script play SCENE [--script FILE] [--frames N] [--save OUT] [--shot OUT.png] [--size WxH] [--allow-dir DIR]... [--allow-network]\treads the scene file SCENE (- for a new empty scene) and, with --script, the script FILE, which replaces the scene's main script as if typed; starts as edit --shot does, compiles the script as the editor's play does, plays N frames (0 to 100000, default 60) on the stepping clock and stops; with --save writes the scene to OUT after the stop; with --shot writes the last presented frame, W x H (default 1280x800, as edit --shot), to the RGB PNG OUT.png and prints size W H after frames N; prints error: line L: TEXT per error-list entry, compiled yes|no, variables V structures S functions F, the script's own output, frames N, runtime error: line L: MESSAGE and restored yes|no (the scene's saved bytes after the stop against before play); exit status 1 after a compile or run-time error, restored no, refused input or a failed save (OUT untouched); a quit signal (SIGINT, SIGTERM, SIGHUP) ends the play after its frame, and a script held in a frame for a second is stopped at its next loop turn with the run-time error Script stopped. (exit status 1); the script's file built-ins read and write SCENE's folder, the script's own data folder (fileTemporary NAME: the folder NAME beside the user data folder) and each DIR, and read the user data folder, where they write nothing (nor in SCENE's folder when it lies there, as a new scene's does; elsewhere: Access denied: PATH.; a file they write keeps no execute bit); --allow-dir: scripts may also use files in DIR; --allow-network: scripts may use the network (off without it), and the session appends its log to TCP_LOG.TXT in the user data folder; a DIR that is no folder: exit status 2\n"
     "kestomar script outline FILE [--calls NAME]\treads the scene script FILE (text) into the script editor's text model as the editor does and prints one line per function, function NAME PARAMS FIRST LAST, then one per section, section DEPTH LABEL FIRST LAST, then lines N; with --calls, the call path from an entry function to NAME, path OPEN > f > NAME, or path none; writes nothing; an unreadable FILE: kestomar: cannot read FILE, exit status 1"
     "\nkestomar script builtins [--missing]\treads nothing; prints ROW NAME SUBSYSTEM built|pending|unspecified per procedure row, then rows N built B pending P unspecified U; with --missing only the unbuilt names a call reaches, NAME pending|unspecified a line, then missing M; writes nothing",
     cli_script},
    {"render",
     "kestomar render shot MESHFILE OUT.png [--from x|-x|y|-y|z|-z]\treads the object record MESHFILE, draws it vertex-lit on a 512 x 512 headless OpenGL window, seen from the side given (default -z), and writes the window to OUT.png; prints size, triangles, the effect drawn with and the pixels the mesh covers (visible N)\n"
     "kestomar render soft MESHFILE OUT.png\treads the object record MESHFILE and draws the scene of render shot (seen from -z) with the processor rasteriser, vertex colours lit on the processor as the vertex-lit effect lights them, nearer surfaces winning, and writes it to OUT.png; needs no OpenGL context; prints size 512 512, triangles N, drawn D (faces facing the camera in front of it) and covered C (pixels not of the clear colour)\n"
     "kestomar render ray MESHFILE OUT.png [color|flat|depth|normals|mapping] [THREADS]\treads the object record MESHFILE and raytraces the scene of render shot (seen from -z; the object smooth and white, light 0 white at the camera, ambient 0.2, no daylight) on THREADS workers (1 to 32, default the processors) in one mode: color (lit, shadowed, supersampled 2 x 2), flat (texture colour), depth (grey, nearest lightest), normals or mapping (u, v, texture), and writes OUT.png; prints size 512 512, mode M, threads T, rays R, hits H (camera rays that met the object) and seconds S\n"
     "kestomar render pvs BASE OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ]\treads the object records of the OBJECTs (room=FILE, plain=FILE, ext=FILE: world objects of kind 0, 1, 2 placed as stored, a room wound inwards, the others outwards; added=FILE@X,Y,Z), builds on a headless context the links, partition, shadow trees of the white lights and the day light, the potentially visible set and the shadowing grid, writes them to BASE.pvs and, when there is a shadowing grid, BASE.shd and reads them back; prints world N links L, pvs N visible V, grid NX NY NZ (or grid none) and wrote FILE for each file written\n"
     "kestomar render lightmaps OUTDIR OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ] [--threads N] [--size S]\tbuilds the scene as render pvs does and bakes its lightmaps (S x S texels, 2 to 256, default 16) on N worker threads (default the processors, at most 32; 0 serially), reads every chart lightmap back from the atlases and writes it as OUTDIR/lmNNNN.png; prints world W charts C lightmaps L, threads N and pages P\n"
     "kestomar render scene OUT.png OBJECT... [--light X,Y,Z,RANGE]... [--sun DX,DY,DZ] [--eye X,Y,Z] [--target X,Y,Z] [--size W,H] [--method M] [--no-shadows] [--carry K,RANGE]... [--spot K,RANGE]...\treads the OBJECTs' records and builds the scene as render pvs does, with its buffers and shadow volumes, draws one view pass headless (W x H, 16 to 4096, default 512 x 512; the camera by default above and behind the world's centre): the exterior reflection when an exterior object in view has a reflection plane, then the frame of method M (0 stencil shadows, the default; 1 single shadow maps marked in the stencil; 2 directional maps; 3 soft maps; --no-shadows: none), then the lights carried by added objects (--carry: added object K, from 0 in the order given, carries a white point light of range RANGE, --spot: a spot along its local y axis; always on, half a unit above the object, at most two per object), one pass each with shadows of the method's kind (stencil volumes with 0, shadow maps with 1 to 3: a spot lights its cone alone only with its map), and the flat objects; writes the window to OUT.png; prints size W H, world W added A lights L, method M, drawn world W added A, then light N shadowed S per light pass in draw order (-666 the day light; S 1 when its volumes or maps held a caster: an added object, a clone, a boned object or a secondary scene's object; world objects' shadows are not counted) and dynamic K shadowed S per carried light drawn\n"
     "kestomar render probe SCENE X Y Z OUT.png [--reflection DX DY DZ] [--cross CROSS.png]\treads the scene file SCENE on a headless window through the editor's scene loader and makes the probe texture seen from the point (X, Y, Z), or with --reflection the reflection texture along the direction, as the editor's probe capture does; writes it to OUT.png and, with --cross, the capture cross to CROSS.png; prints cross W H (probes) and size W H",
     cli_render},
    {"cloud",
     "kestomar cloud register A B [point|plane] [--trim K]\treads the clouds A and B (.xyz: x y z [nx ny nz] a line; .off: the vertices of an OFF or COFF file) and fits A onto B from the identity by point-to-point (default) or point-to-plane ICP, with --trim leaving out in each step the pairs farther than K (1 to 1000) times the median pair distance; prints points NA NB, the 4 x 4 matrix carrying A onto B (rows R t, then 0 0 0 1), pairs N (the A points the last step used) rms X (the moved A points' nearest-B distances) and rms pairs Y (those of the pairs the fit uses); writes nothing\n"
     "kestomar cloud reconstruct IN OUT METHOD [N]\treads the cloud IN (.xyz, .off, .pwn: points and their normals) or an object record and meshes it by METHOD: grid (the grid front over N cells across its thinnest extent, default 45), bpa (ball pivoting over the cell vertices) bpa-refine (ball pivoting with isolated cells dropped and the vertices pulled toward their cell centres) or mc (marching cubes over N^3 voxels, N the quality 0 to 5 for 30, 60, 80, 110, 150 or 200 voxels a side, default 1); writes OUT as an object record and prints points N, vertices V, faces F, open edges E, rms X (the input points' distances to the nearest face) and diagonal D (of the input box); a cloud that cannot be meshed: \"The Point Cloud is not enough defined.\" on stderr, nothing written, exit status 1\n"
     "kestomar cloud normals IN OUT.xyz METHOD\treads the cloud IN (.xyz: x y z [nx ny nz] a line) and computes or orients its normals by METHOD: voxel (estimated from the 5 nearest points, then oriented along the surface over the graph of every point and its 8 nearest, turned outward), orient (IN's normals oriented along the surface, each part keeping the side most of them had), mesh1 or mesh2 (the voxel result, then four passes orienting them against a marching-cubes remesh at level 1 or 2); writes OUT as x y z nx ny nz lines and prints points N, flipped K (normals the orientation passes negated, counted per pass) and, when IN had normals, agree P (the percentage of output normals on the side of IN's); bad input or an unknown METHOD: stderr, exit status 1\n"
     "kestomar cloud align METHOD OUT_PREFIX SCAN...\treads the scans (.off meshes at the origin, or object records) and registers them, all selected, in argument order, by METHOD: greedy (translation fits of every vertex, the largest scan placed first and the most overlapping one fitted onto a placed one next), frustum (the same on the faces inside each other's view), full (rigid fits, rotations too), average (five passes moving every scan but the first by the mean half-shift of translation fits of its whole reduced copy with its nearest neighbours, on up to 8 worker threads; placements end baked into the vertices) or chain (the scans as a ring, each fitted 13 % of the way onto its predecessor, the faces repeating the predecessor removed and the new borders welded onto it; placements baked); writes each scan as OUT_PREFIX-K.rec (K from 0) and prints per scan scan K position X Y Z rotation A B C faces F; fewer than two scans, a bad file or an unknown METHOD: stderr, exit status 1",
     cli_cloud},
    {"font",
     "kestomar font row FONT OUT.png [SIZE]\treads the font file FONT (rendered as the editor's font: white, bold, a shadow; SIZE 1 to 256 pixels, default 48) or the font description script FONT (which names its font file and gives its own size and colours), renders the characters 33 to 255 into one RGBA row of glyphs separated by empty columns and writes it to OUT.png; prints glyphs N (the characters a bitmap font cuts from the row), height H and width W",
     cli_font},
    {"skeleton",
     "kestomar skeleton info FILE\treads the bone tree FILE (one tree in the current stored layout) and prints nodes N, skinned 0|1 and one line per node id: node ID PARENT CHILDREN NAME (PARENT -1 for the root); writes nothing",
     cli_skeleton},
    {"model",
     "kestomar model info FILE\treads the model FILE through the import front end (by its extension; an extension no reader knows is refused) and prints meshes N, vertices V, faces F, materials M, bones B and animations A; a file that gives no mesh fails; writes nothing\n"
     "kestomar model convert IN OUT [--textures]\treads the model IN as model info does, imports its meshes as world objects of a new scene (one merged object for a format that writes one object; --textures: with their textures, on a headless OpenGL context) and exports the scene by OUT's extension (rec: the object record the mesh commands read, zor: the scene itself as a scene file the scene commands and the editor open, saved with the default options, 3d, asc, 3ds, pcb, erl, tri, swf, txt, x, xml, mesh, scn, stl, agam (with OUT.raw of the lightmaps), gltf, fbx, ply, obj with an MTL file and PNG textures), replacing OUT whole or not at all and no other file (a file beside OUT that it would write and did not write in this run is kept and the conversion refused, writing nothing); prints objects N and wrote PATH",
     cli_model},
    {"scene",
     "kestomar scene info FILE\treads the scene file FILE whole, without a render device, and prints lights N, frames N (the keyframe frames, 0 without keyframes), keys N (frames tagged as key frames), world N and added N (objects), vertices N and faces N (over both), trees N (world objects with a bone tree), bones N (the nodes of their trees), plants N, lightmaps N, textures N and bumps N (slots in use) and files N (embedded files); refuses a damaged file or one holding blocks this version does not read; writes nothing\n"
     "kestomar scene resave IN OUT\treads the scene file IN on a headless render device and writes it to OUT (through a temporary file) with the save options its header implies and fast packing; prints bytes N; OUT is untouched when IN is refused\n"
     "kestomar scene extract FILE OBJNAME OUT.rec\treads the scene file FILE without a render device and writes its first world object, else added object, named OBJNAME as the object record OUT.rec; prints world INDEX or added INDEX, vertices N, faces N and keys N (morph keys); no such object: exit status 1\n"
     "kestomar scene dump FILE DIR\treads the scene file FILE without a render device and writes each file embedded in it into the folder DIR under its file name (each through a temporary file); prints NAME SIZE per file written, then N files dumped. with the count written; a name that cannot name a file in a folder (empty, ., .., with a slash) or a file that cannot be written is named and gives exit status 1\n"
     "kestomar scene light IN OUT [--workers N] [--plain]\treads the scene file IN on a headless render device and bakes its illumination as the editor's calculate dialog does (the shadow trees of the day light and of every light, the lightmaps, the world objects' lit copies on N workers, 1 to 32, 0 on the main thread, default the processors, at least 2; --plain: the shadows go into the lightmaps and the copies are plain; then every object's buffers), writes the scene with its lightmaps to OUT through a temporary file and prints lights L, world W, lightmaps M, buffers B, result TEXT (Correct processing ! or Bugs in trangularisation...) and failed I for each world object whose re-triangulation failed; an unreadable or refused IN or a failed save: stderr, exit status 1, OUT untouched\n"
     "kestomar scene report SCENE [--release] [--frames N]\treads the scene file SCENE on a headless window through the editor's scene loader, plays its script N frames first when given (as script play does; the secondary scenes it loads are reported), writes the scene report SCENE.txt and the list of the files it names SCENE.files.txt beside SCENE and, with --release, the folder Release beside it holding gameprod.zor and every file the scene and its scripts name (never read or written through a link: a refused name is said with its reason); prints Do not forget to play the script before Release. (with --release), then report PATH, includes PATH and copied N; an unreadable SCENE or a report or copy that cannot be written: stderr, exit status 1",
     cli_scene},
    {"fx",
     "kestomar fx shot EFFECT COUNT STEPS SEED OUT.png\treads no file: makes one particle system of the EFFECT (fire, rain: falling drops, chaos: drifting flames, groove: pulsing specks, clouds: a static layer of puffs, thunder: bolts hanging across the view, up to 512; balls: quick balls rising in a column, drawn as one surface, up to 65,536), emits COUNT records (0 to 1,000,000) in front of a camera at the origin looking along +z, runs STEPS steps of 1 (0 to 100,000), each on a worker awaited before the next, with every random choice drawn from SEED (0 to 4294967295), draws one frame on a 512 x 512 headless OpenGL window and writes it to OUT.png; prints effect E, alive A (live records), checksum C (64-bit FNV-1a of their positions, 16 hex digits) and pixels P (pixels not of the clear colour)",
     cli_fx},
    {"nav",
     "kestomar nav build MESH OUT METHOD [RES]\treads MESH (an OFF mesh or an object record) as world object 0 of an empty scene and builds its navigation mesh or hull by METHOD: box (the box of its vertices), walk (the oriented box of its walkable faces, 80 % of their extent), voxel or hvoxel (blocky hulls of cells, RES from 4 to 48 cells across its thinnest extent, on its principal axes or level), pob0, pob1 (four or up to sixteen oriented boxes round its walkable faces), meta (a smooth surface grown along those boxes); walkable faces: those with a non-zero second tag, every face when none has one; writes the result to OUT as an object record and prints name NAME, vertices V, faces F and open edges E; a refused build (a flat mesh for the voxel hulls, a grid over 2^27 cells) says why, writes nothing, exit status 1\n"
     "kestomar nav path MESH X0 Y0 Z0 X1 Y1 Z1\treads MESH (an OFF mesh or an object record) and makes a waypoint graph over its walkable faces: a point at each face's centroid and at the midpoint of each edge two of them share, each centroid linked to its face's midpoints; solves from the point nearest to (X0, Y0, Z0) to the point nearest to (X1, Y1, Z1) and prints points N, links L, a line waypoint X Y Z per point from start to goal and length D (both ends at one point: that point, length 0); writes nothing; no way: no path, exit status 1; over 4,194,304 points or 8,388,608 links: graph too large, exit status 1",
     cli_nav},
    {"texture",
     "kestomar texture atlas MESH OUT TEX.png...\treads the object record MESH and the images TEX.png (into texture slots 0, 1, ... in order; each face's texture number picks its image), packs the images the faces use into one atlas and moves the mapping into it; writes the object to OUT.rec and the atlas to OUT.png; prints textures N and atlas W H; a mesh with no face on a given image: \"There is nothing to do with your selection.\", exit status 1\n"
     "kestomar texture bake MESH FORMULA SIZE OUT\treads the object record MESH, welds it and bakes the texture formula FORMULA (text defining int Color() and int Bump() over x, y, z and u, v) over it: faces grouped by direction, each group drawn seen along its normal at a size grown from SIZE (16 to 4096; at most 2048 a group), packed into one atlas and one height map; writes the mapped object to OUT.rec, the atlas to OUT.png and the heights to OUT-bump.png; prints groups G and atlas W H; a formula that does not compile: \"Script is incorrect.\", exit status 1",
     cli_texture},
    {nullptr, nullptr, nullptr},
};

// Parses the whole of text as one number and stores it only on success; on false *value keeps what
// it held, so a caller may preset a default. Text has to be a valid string, since strtod reads it
// without a null test. Blanks before the number are accepted, as strtod skips them; blanks after
// it are not.
bool cli_parse_float(const char* text, float* value) {
    // strtod sets this to the first character it did not use, which is how both "no number at all"
    // and "something after the number" are told apart from a full match.
    char* end = nullptr;
    // Parsed as a double so that the range can be tested before narrowing; a value too large even
    // for a double comes back as infinity and is refused by the finite test.
    const double v = std::strtod(text, &end);
    // Each test stops a different input: end == text an empty string or "abc", *end "1.5x",
    // isfinite "nan", "inf" and "1e999", and the last one magnitudes a float might not hold. The
    // bound sits a little under the largest float, about 3.4e38, so "3.2e38" is refused as well,
    // while "-2.9e38" passes.
    if (end == text || *end != 0 || !std::isfinite(v) || std::fabs(v) >= 3.0e38) return false;
    *value = (float)v;
    // Reached only with *value written, so true means that the stored number is finite.
    return true;
}

namespace {

// Seconds on the monotonic clock, which does not jump when the system time is set. Its starting
// point is arbitrary, so a single reading means nothing and only the difference of two readings
// can be used.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The constructor and step read time only through this pointer, so replacing it drives the
// progress lines with a made-up time and no waiting. Change it before a CliProgress is
// constructed: start_ and last_ hold readings of the clock that was set then, and differences
// against another clock would be meaningless.
double (*CLI_PROGRESS_CLOCK)() = steadySeconds;

// Keeps the pointer to the label, not a copy of the text, so the string has to live as long as the
// object; a literal does. last_ copies start_ instead of reading the clock again, which relies on
// the class declaring start_ before last_, as members are initialised in the order of their
// declaration. The total is only printed, never compared with the steps done.
CliProgress::CliProgress(const char* what, long total)
    : what_(what), total_(total), start_(CLI_PROGRESS_CLOCK()), last_(start_) {}

// Meant to be called as often as the work likes: a call prints nothing until the run has lasted
// CLI_PROGRESS_AFTER seconds, and after that at most one line a second. There is no timer, so
// lines appear only when a call comes, and the last step gets no line of its own if it falls
// inside the quiet second. last_ is updated without a lock, so calls on one object must not
// overlap.
void CliProgress::step(long done) {
    // One reading serves both tests and the new last_, so the three agree on what the time is.
    const double now = CLI_PROGRESS_CLOCK();
    // Both conditions have to be met. Because last_ begins equal to start_, the first line waits
    // for the longer of CLI_PROGRESS_AFTER and one second. Later, with calls every 0.4 s after a
    // line at time t, those at t + 0.4 and t + 0.8 return here and the one at t + 1.2 prints.
    if (now - start_ < CLI_PROGRESS_AFTER || now - last_ < 1.0) return;
    // Set to the present time, not moved on by one second, so a long gap between calls is followed
    // by one line and not by a burst that catches up.
    last_ = now;
    // Goes to stderr so that a command's results on stdout can be piped or compared without
    // progress lines mixed in.
    std::fprintf(stderr, "%s: step %ld of %ld\n", what_, done, total_);
}

// Has the signature of a table function but reads neither parameter, which is why the --version
// flag can call it with 0 and a null pointer.
int cli_version(int, char**) {
    // Printed on stdout, as the text is the requested result and not a diagnostic.
    std::printf("kestomar %s\n", kestomar_version());
    return 0;
}

namespace {

// The forms of a command's usage text: the usage line and its description.
struct Form {
    // usage keeps the program name as its first word, so the word at position i typed after the
    // program name is compared with the usage word at i + 1. description is empty when the form
    // has no tab. Both are copies, independent of the table's text.
    std::string usage, description;
};

// Cuts the text at each newline and every piece at its first tab. For example "a X\tdoes a\nb"
// gives {"a X", "does a"} and {"b", ""}. The entry needs a non-null usage, so the closing row of
// the table must not be passed in.
std::vector<Form> forms_of(const CliCommand* c) {
    std::vector<Form> forms;
    // p marks the start of the next form inside the table's own string, which is only read; the
    // pieces are copied out of it.
    const char* p = c->usage;
    // Testing for the terminator here means that an empty text gives no forms and that a newline
    // at the very end adds no blank one.
    while (*p) {
        // Null for the last form, which has no newline after it; the two conditional expressions
        // below that test end deal with that case.
        const char* end = std::strchr(p, '\n');
        std::string line = end ? std::string(p, end) : std::string(p);
        // Only the first tab splits, so a later tab in the same form would stay in the
        // description.
        size_t tab = line.find('\t');
        // Without a tab, tab is npos and substr(0, npos) takes the entire line as usage. The
        // description needs the explicit test, because npos + 1 wraps to 0 and would repeat the
        // usage line as its own description.
        forms.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
        // Steps over the newline, or onto the terminator after the last form, which ends the loop.
        // Adding line.size() is exact because line was copied from p unchanged.
        p = end ? end + 1 : p + line.size();
    }
    return forms;
}

// Splits at spaces only and drops empty pieces, so a doubled space does not shift the positions
// that the matching code counts. "mesh  tile" gives "mesh" and "tile": the first space is found at
// 4, the second at 5 where the piece is empty, and the last word starts at 6. Brackets and bars
// stay attached to their words.
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        // Looks from the current start, so when the text has another space at i itself, j equals i
        // and the piece is empty.
        size_t j = s.find(' ', i);
        // The last word has no space after it; the end of the text takes the place of the
        // separator.
        if (j == std::string::npos) j = s.size();
        // Skips the empty piece found at a leading or repeated space.
        if (j > i) words.push_back(s.substr(i, j - i));
        // Moves past the separator. After the last word this is size() + 1, which still ends the
        // loop.
        i = j + 1;
    }
    return words;
}

// True when the given words (after the program name) begin the form: each is the form's word,
// one of its alternatives (a|b), or stands for an argument (OUT, ARGS...).
bool form_begins_with(const Form& f, char** words, int n) {
    // Split on every call, as forms carry only text. The usage lines are short and a run needs few
    // of them, so nothing is cached.
    std::vector<std::string> tokens = split_words(f.usage);
    // The form needs its program name plus n more words. Typing more words than the usage line has
    // therefore never matches, while n = 0 matches a form with at least one word.
    if ((int)tokens.size() < n + 1) return false;
    for (int i = 0; i < n; i++) {
        // The + 1 skips the program name, which the typed words do not contain.
        const std::string& t = tokens[i + 1];
        // An argument's place accepts whatever was typed: "image resize a.png" begins the form
        // "image resize IN W H OUT" because IN is a capitalised word. The cast is needed because
        // isupper is undefined for negative values, which a plain char may hold.
        if (std::isupper((unsigned char)t[0]) || t[0] == '[') continue;
        // Bars at both ends let one search cover a single word and a list alike, and force whole
        // words to match. For "union|subtract|intersect" the search for "|subtract|" succeeds,
        // while "|sub|" finds nothing although "sub" occurs in the text.
        std::string alts = "|" + t + "|";
        // The comparison is case-sensitive, and one literal word that differs rules the form out.
        // An empty typed word becomes "||", which a list without empty alternatives does not
        // contain.
        if (alts.find("|" + std::string(words[i]) + "|") == std::string::npos) return false;
    }
    // Words of the form beyond the n given are not looked at, so true means a prefix matches and
    // not that the command line is complete.
    return true;
}

// Writes to stdout with the description indented under its usage line, the shape shared by the
// full list and the help of one command.
void print_form(const Form& f) {
    // Both texts are passed as %s arguments and not as the format, since descriptions contain
    // percent signs ("80 % of their extent") that printf would try to interpret.
    std::printf("%s\n", f.usage.c_str());
    if (!f.description.empty()) std::printf("    %s\n", f.description.c_str());
}

// Exact, case-sensitive search from the top; abbreviations are not accepted. The loop tests the
// name for null before strcmp sees it, which is what makes the closing row work as an end mark.
// The result points into the table and stays valid for the whole run.
const CliCommand* find_command(const char* name) {
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c)
        if (std::strcmp(c->name, name) == 0) return c;
    // Null stands for an unknown name, and both callers test for it before using the entry.
    return nullptr;
}

// Returns the exit status along with printing, so callers can pass it straight on. Status 2 stands
// for a command line that was not understood, as it does for missing arguments, while the fallback
// for an exception that ends a command is 1.
int unknown_command(const char* name) {
    std::fprintf(stderr, "kestomar: unknown command '%s' (see 'kestomar help')\n", name);
    return 2;
}

// The forms of command words[0] that begin with the n words given (all of them when none does).
int command_help(char** words, int n) {
    // The first word has to be there, so n is at least 1; callers reach this only with something
    // typed before the help flag or after "help".
    const CliCommand* c = find_command(words[0]);
    if (!c) return unknown_command(words[0]);
    // Kept in a variable because the forms are walked twice: whether one matches has to be known
    // before the first is printed.
    std::vector<Form> forms = forms_of(c);
    bool any = false;
    // Decides between the narrow and the full listing. "mesh tile" matches only the tile form, so
    // only that is printed; "mesh nosuch" matches none, any stays false and all the forms of mesh
    // follow. "mesh" alone begins every one of them, with the same full result.
    for (const Form& f : forms) any = any || form_begins_with(f, words, n);
    for (const Form& f : forms)
        if (!any || form_begins_with(f, words, n)) print_form(f);
    // Success even when the later words matched no form, since help was still printed; only an
    // unknown command name gives a non-zero status here.
    return 0;
}

// Compares whole arguments, so "--helpful" or a file called "x-h" is not taken for the flag.
bool is_help_flag(const char* a) { return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0; }

// A form whose words the arguments give but that lacks some of its arguments (a form ending in
// "ARGS..." counts its own): names the missing ones and returns true.
bool report_missing(const CliCommand* c, int argc, char** argv) {
    // Judges the forms in table order and reports the first that falls short. Two forms of one
    // command that share their leading words would be judged separately, and a valid call of the
    // shorter would be reported against the longer, so such forms need different leading words or
    // a "...". The vector returned by forms_of lives until the loop ends, which keeps f valid.
    for (const Form& f : forms_of(c)) {
        // For "kestomar image resize IN W H OUT" this gives 7 words, the example followed through
        // the steps below.
        std::vector<std::string> tokens = split_words(f.usage);
        size_t words = 1;  // after "kestomar": the command's words, then its arguments
        // Counts the literal words up to the first argument or bracket: the example stops at IN
        // with words = 3. A literal that comes after an argument, like nine|four in "mesh smooth
        // FILE nine|four OUT", ends up among the required arguments, so leaving it out is reported
        // too.
        while (words < tokens.size() && !std::isupper((unsigned char)tokens[words][0]) && tokens[words][0] != '[')
            words++;
        // Set when a "..." occurs in any word of the form, inside an optional part as well; the
        // number of arguments then has no fixed meaning to check.
        bool variable = false;
        // An index into tokens, not a count: required - words is the number of arguments the form
        // demands. The example has no bracket, so it runs to 7 and four are demanded. Required
        // arguments written after the first bracket are not counted.
        size_t required = words;  // arguments up to the first optional one, in brackets
        // A "..." after a closing bracket, as in "DIR]...", is found as well because the whole
        // word is searched.
        for (const std::string& t : tokens) variable = variable || t.find("...") != std::string::npos;
        while (required < tokens.size() && tokens[required][0] != '[') required++;
        // Such forms are left to the command itself, which sees its arguments and can judge them.
        if (variable) continue;
        // nWords leaves the program name out, to match argc and argv, which start at the command
        // name. For "image resize a.png", argc is 3 and nWords 2, so given is 1. It goes negative
        // when fewer words were typed than the form has: "mesh" alone against "mesh tile" gives 1
        // - 2 = -1.
        const int nWords = (int)words - 1, given = argc - nWords;
        // The sign test has to come first: with given below 0, form_begins_with would read argv
        // past its last argument. A form is also passed over when its words differ or when enough
        // arguments are there. Only their number counts, so surplus or badly formed arguments go
        // on to the command.
        if (given < 0 || !form_begins_with(f, argv, nWords) || given >= (int)(required - words)) continue;
        // Collects the names as a phrase: the first stands bare, the last is joined with " and ",
        // those between with a comma.
        std::string missing;
        // Starts at the first argument not given, as the given ones fill the places from the left.
        // In the example t runs from 3 + 1 = 4 to 6 and builds "W, H and OUT". The cast holds
        // because given is not negative here.
        for (size_t t = words + (size_t)given; t < required; t++)
            missing += (missing.empty() ? "" : t + 1 == required ? " and " : ", ") + tokens[t];
        // Built from the typed words and not from the form, so a list of alternatives shows the
        // one chosen: "mesh boolean subtract" and not "mesh boolean union|subtract|intersect".
        std::string name;
        for (int w = 0; w < nWords; w++) name += (w ? " " : "") + std::string(argv[w]);
        // The count left, required - words - given, picks the verb: 7 - 3 - 1 = 3 gives "W, H and
        // OUT are missing", whereas "image info" without its file gives 1 and "FILE is missing".
        // The whole usage line follows in brackets, so the user sees the order expected.
        std::fprintf(stderr, "kestomar %s: %s %s missing (%s)\n", name.c_str(), missing.c_str(),
                     required - words - (size_t)given > 1 ? "are" : "is", f.usage.c_str());
        // Stops at the first report, so one mistake gives one message.
        return true;
    }
    // Means only that no form was found short, not that the arguments are right; a word that no
    // form knows also ends here and is left to the command.
    return false;
}

}  // namespace

// Called from the table with argv[0] being "help", and from cli_dispatch with 0 and a null
// pointer. The count is tested before argv is used, so the null pointer is never read.
static int cli_help(int argc, char** argv) {
    // Drops the word "help", which makes "help mesh tile" the same request as "mesh tile --help".
    // An unknown name gives its status 2 through this return.
    if (argc >= 2) return command_help(argv + 1, argc - 1);
    std::printf("Kestomar %s: 3D scene editor and game engine.\nCommands:\n", kestomar_version());
    // Lists the forms of all commands in table order, so a new table entry shows up here without
    // further work.
    for (const CliCommand* c = CLI_COMMANDS; c->name; ++c)
        for (const Form& f : forms_of(c)) print_form(f);
    return 0;
}

// Returns the process's exit status, which main passes on. The order of the steps is part of the
// behaviour: flags are answered before the command is looked up, and the arguments are counted
// before the command runs, so a refused line has opened or written nothing.
int cli_dispatch(int argc, char** argv) {
    // With no argument: the editor on a display, the command list without one.
    if (argc < 2) {
        // An unset and an empty DISPLAY both count as having no display; getenv returns null for
        // the first, so the pointer is tested before its first character.
        const char* display = std::getenv("DISPLAY");
        // A count of 1 tells the editor that no argument follows its name; argv[0] is the
        // program's own name here, not "edit" as it is when called through the table.
        if (display && *display) return cli_edit(1, argv);
        // No word was typed, so the whole list is printed and the status is 0, not an error.
        return cli_help(0, nullptr);
    }
    // Looks at every argument, so the first of these flags wins wherever it stands, even after an
    // unknown command or in the place of a value. A command reached through the table therefore
    // never receives --version, --help or -h, and cannot give them a meaning of its own.
    for (int i = 1; i < argc; i++) {
        // Answered before any command lookup, so "nosuch --version" prints the version and returns
        // 0.
        if (std::strcmp(argv[i], "--version") == 0) return cli_version(0, nullptr);
        // Only the words before the flag choose the help. In "mesh tile --help x" the flag is at i
        // = 3, so i - 1 = 2 words, "mesh" and "tile", are passed on and "x" is ignored. At i = 1
        // there is no command word, which command_help needs, so the full list is printed.
        if (is_help_flag(argv[i])) return i == 1 ? cli_help(0, nullptr) : command_help(argv + 1, i - 1);
    }
    // argv[1] exists because fewer than two arguments returned earlier.
    const CliCommand* c = find_command(argv[1]);
    if (!c) return unknown_command(argv[1]);
    // Past a file-size limit a write fails (EFBIG), which the writers report and clean up after,
    // instead of the signal killing the program without a word, its temporary files left.
    std::signal(SIGXFSZ, SIG_IGN);
    // Both calls drop the program name, so the check counts exactly the arguments the command will
    // receive, with the command name at index 0. The message is already printed when this returns
    // 2.
    if (report_missing(c, argc - 1, argv + 1)) return 2;
    // The commands report their own failures; these are the ones no command can foresee.
    try {
        // The command's own return value becomes the exit status unchanged. The handler for
        // bad_alloc has to stand before the one for std::exception, its base class, which would
        // otherwise catch it first.
        return c->run(argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
        // A fixed text in place of what(), whose wording for bad_alloc depends on the library;
        // nothing is allocated here to put the message together.
        std::fprintf(stderr, "kestomar %s: out of memory\n", c->name);
    } catch (const std::exception& e) {
        // The command's name comes from the table entry, so the message says which command failed
        // even when the exception text does not.
        std::fprintf(stderr, "kestomar %s: %s\n", c->name, e.what());
    }
    // Reached only after one of the handlers. Status 1 marks a command that started and failed,
    // apart from the 2 of a command line refused before running.
    return 1;
}
