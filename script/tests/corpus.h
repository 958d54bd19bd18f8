// Seeds of the script readers' fuzzing: small programs that touch every reader form.
#pragma once

// Each entry is one whole script, built from adjacent string literals that the compiler joins, so
// the commas alone separate programs and a lost comma would merge two of them. The texts carry no
// outer braces, which the fuzz target and the test helpers add themselves before reading. Some
// entries combine many declarations and statements, while others stay small, such as the one on
// block comments and conditional lines, which assigns x and y without declaring them. No null
// entry closes the array, so a loop over it must take its count from the array's size.
static const char* const SCRIPT_SEEDS[] = {
    "#define N 4\n#define NAME hello\n#class Obj 3\n#ifdef N\nint guarded;\n#endif\nint t[N] = {1,2,3,4};\n"
    "float f = 2.5;\nstring s = \"a\" \"b\";\nvector v = {1,2,3};\nint a, b = 2, c;\nchar buf[8];\n"
    "struct point\n{\nfloat x,y;\nvector d;\nint k[3];\nchar n[5];\n}\nstruct point p[2][3];\n"
    "int f2(int n, float q, vector w, string z)\n{\nint loc[auto] = {1,2,n};\nif (n > 0) return f2(n-1, q, w, z) + 1;\n"
    "else if (n < -5) {\nreturn 0;\n}\nreturn n;\n}\n"
    "parallel job()\n{\nObj.run(1, 2);\n}\n"
    "void OPEN()\n{\nint i;\nfor (i = 0; i < 10; i++) {\nt[i % 4] += i;\n}\n}\n"
    "void LOOP()\n{\nint k = 'A';\nswitch (k) {\ncase 65: k = 1;\nbreak;\n}\nwhile (k < 5) k++;\nif (a) if (b) c = 1; else c = 2;\n}\n"
    "void CLOSE()\n{\nf2(3, 1.5, v, \"x\");\n}\n",
    "void LOOP()\n{\n/* block\ncomment */ x = $text$; // line\n#ifdef 0\nskipped;\n#elseif\ny = 1;\n#endif\n}\n",
    "struct a\n{\nfloat x;\n}\nstruct b\n{\na inner;\nint n;\n}\nvoid LOOP()\n{\nstruct b q[3];\nq[1].inner.x = 2;\n}\n",
    // statements for the compiler: every loop form, switches, calls, coded and tree assignments
    "int g;\nint t[8];\nfloat f;\nfloat u[4];\nchar c[6];\nstruct pnt\n{\nfloat x,y;\nint k;\n}\nstruct pnt P[2];\n"
    "int fib(int n)\n{\nif (n < 2) return n;\nreturn fib(n-1) + fib(n-2);\n}\n"
    "void rec(int n)\n{\nif (n > 0) rec(n-1);\n}\nparallel job()\n{\ng++;\n}\n"
    "void OPEN()\n{\nint i;\nfor (i = 0; i < g; i++)\n{\nt[i % 8] += i * 2;\n}\n}\n"
    "void LOOP()\n{\nint i, j = 3;\nfor (i = 0; i <= 5; i += 2)\n{\nif (i == j) break;\nu[i % 4] = sin(i) * f - t[j] / 2;\n}\n"
    "while (j > 0)\n{\nj--;\nc[j] = 'a' + j;\n}\nswitch (g % 3)\n{\ncase 0:\nf = f + 1.5;\nbreak;\ncase 1:\n"
    "P[1].x = P[0].k * 2;\n}\nif (f > 2 && g != 1 || t[2] >= 4)\n{\ng = fib(5) + print(g);\n}\nelse\n{\nrec(3);\n}\n"
    "job();\nprint(t[1] % 3);\n}\nvoid CLOSE()\n{\ng = g * 4;\n}\n",
    // whole values, methods and texts
    "vector a = {1,2,3};\nvector b;\nmatrix m;\npixel p;\nchar s[16];\nchar* d;\nint n;\nfloat f;\n"
    "struct rec\n{\nvector pos;\nmatrix rot;\nchar tag[8];\n}\nstruct rec r[2];\n"
    "void OPEN()\n{\nd = malloc(12);\nm.Id();\n}\n"
    "void LOOP()\n{\nb = a * m + a ^ b;\nf = a | b;\np = p - a * 2;\nm.MulRotation(1,2,3);\nr[1].pos.Init(f,2,3);\n"
    "r[n].rot = m * m;\nr[0].tag[1] += 3;\nsprintf(s, \"%d %s %v %.2f\", n, d, a, f);\nsscanf(s, \"%d\", n);\n"
    "strncpy(d, s, 4, \"xy\", 2);\nn = strlen(s) + strcmp(s, d);\nb.Zero();\np.Init(1,2);\n}\n"
    "void CLOSE()\n{\nfree(d);\n}\n",
};
