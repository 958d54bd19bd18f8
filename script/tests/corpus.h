// Seeds of the script readers' fuzzing: small programs that touch every reader form.
#pragma once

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
};
