// The short ways through the evaluator must compute what the general way computes: names
// found through the tokens' caches after variables were made or destroyed, after the scope or
// the this-object changed and across recursion; lone names and literals as arguments and
// indices; assignments; and what all of them leave in the temporaries.
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

struct ScriptCase {
    const char* name;
    const char* script;  // sets r
    const char* expected;
};

template <size_t N>
void ExpectResults(const ScriptCase (&cases)[N])
{
    for (const ScriptCase& c : cases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("r"), c.expected) << c.name;
    }
}

const ScriptCase LookupCases[] = {
    {"local made after the token read the global",
     "x = 1; Function F(k) { if (k) Var x = 2; Return x; } r = F(0) * 10 + F(1);", "12"},
    {"local read before, global read after",
     "y = 1; Function F(k) { if (k) Var y = 5; Return y; } r = F(1) * 10 + F(0);", "51"},
    {"parameter read after nested calls",
     "Function S(n) { Var t = 0; if (n > 0) t = S(n - 1); Return n * 100 + t; } r = S(3);",
     "600"},
    {"variable destroyed at its block's end and made again",
     "r = 0; for (i = 0; i < 3; i++) { { a = 1 + i; r = r + a; } { b = 100; } }", "6"},
    {"member made after the token read the global",
     "g = 7; Function GetG() { Return g; } Function Obj() { This.Get = GetG; } "
     "p = New Obj(); r = p.Get() * 10; p.g = 3; r = r + p.Get();",
     "73"},
    {"same token for two this-objects",
     "Function GetV() { Return v; } Function Obj(v0) { This.v = v0; This.Get = GetV; } "
     "p = New Obj(4); q = New Obj(9); r = 0; for (i = 0; i < 2; i++) r = r * 100 + p.Get() * 10 + q.Get();",
     "4949"},
    {"function name called again after redefinition of its global",
     "Function F() { Return 1; } Function G() { Return 2; } r = 0; "
     "for (i = 0; i < 4; i++) { if (i == 2) F = G; r = r * 10 + F(); }",
     "1122"},
    {"global deleted with its loop and made again",
     "r = 0; for (i = 0; i < 3; i++) { j = 0; while (j < 1) { w = i * 10; r = r + w; j++; } }",
     "30"},
    {"other globals made and destroyed between reads",
     "r = 0; for (i = 0; i < 4; i++) { { t = i; } r = r * 10 + i; }", "123"},
    {"global destroyed and made again under the same name",
     "r = 0; for (i = 0; i < 3; i++) { { w = i; } { w = 10 + i; r = r + w; } }", "33"},
    {"member of a deleted object, then of a new one",
     "Function GetV() { Return v; } Function Obj(x) { This.v = x; This.Get = GetV; } "
     "r = 0; for (i = 1; i < 4; i++) { p = New Obj(i); r = r * 10 + p.Get(); Delete p; }",
     "123"},
    {"local made by a later pass shadows the global read before",
     "x = 1; r = 0; for (i = 0; i < 3; i++) { r = r * 10 + x; if (i == 1) Var x = 5; }", "115"},
    // A global block's lone variable keeps its record between passes, found by no look-up.
    {"block variable made again by the next block", "r = 0; for (i = 0; i < 3; i++) { { t = i; r = r * 10 + t; } { t = 5; r = r + t; } }",
     "567"},
    {"block variable made again deeper", "r = 0; for (i = 0; i < 3; i++) { { t = i; } { { t = i * 10; r = r + t; } } }", "30"},
    {"a call's local of a block variable's name between passes",
     "Function F(k) { t = k * 2; Return t; } r = 0; for (i = 0; i < 3; i++) { { t = i; r = r + t; } r = r + F(i); }", "9"},
    {"another block's variable ends after it",
     "r = 0; for (i = 0; i < 3; i++) { { t = i; } { u = i; r = r + u; } { t = 1; r = r + t; } }", "6"},
    {"block variable holding an object", "Function P() { This.v = 1; } r = 0; for (i = 0; i < 3; i++) { { o = New P(); r = r + o.v; } }",
     "3"},
    {"block variable made again holding a text", "r = ''; for (i = 0; i < 3; i++) { { t = 'x' + i; r = r + t; } }", "x0x1x2"},
    {"block variable holding a function, called through a function between passes",
     "Function F() { Return 1; } Function G() { Return 2; } Function C() { Return t(); } r = 0; "
     "for (i = 0; i < 3; i++) { { t = F; r = r * 10 + C(); } { t = G; r = r * 10 + C(); } }",
     "121212"},
    {"block variable's name read as unset between passes",
     "Function Get() { Return t; } r = 0; for (i = 0; i < 3; i++) { { t = i + 1; r = r * 10 + Get(); } if (i < 2) { Var t = 7; r = r * 10 + t; } }",
     "17273"},
    {"block variable made again by a compound statement's first assignment",
     "r = 0; for (i = 0; i < 3; i++) { { t = i; t = t * 2; r = r * 10 + t; } }", "24"},
    // A name that a look-up found past the scope and the this-object, read again in another call
    // scope or this-object, which may hold a variable of its name.
    {"global read in call scopes of which one has a local of its name",
     "q = 1; s = 0; Function G(k) { if (k == 1) Var q = 7; if (k == 1) G(0); s = s * 10 + q; } "
     "Function H(k) { G(k); } G(0); H(1); H(0); r = s;",
     "1171"},
    {"global read through this-objects of which one has a member of its name",
     "g = 1; Function Get() { Return g; } Function Obj(k) { if (k) This.g = 5; This.Get = Get; } "
     "a = New Obj(0); b = New Obj(1); c = New Obj(0); r = a.Get() * 100 + b.Get() * 10 + c.Get();",
     "151"},
    {"global function named in the constructors of several objects",
     "Function M() { Return 3; } Function Obj() { This.M = M; } a = New Obj(); b = New Obj(); r = a.M() + b.M();",
     "6"},
    {"member of the this-object read from another call scope",
     "g = 2; Function Get() { Return g; } Function Obj(v) { This.Get = Get; if (v) This.g = v; } "
     "o1 = New Obj(0); o2 = New Obj(9); Function Call(o) { Return o.Get(); } "
     "r = Call(o1) * 100 + o2.Get() * 10 + Call(o2);",
     "299"},
    // A call's locals are proved within the call alone.
    {"one token reads a call's local, then the global, in the same call",
     "x = 1; Function F() { s = 0; for (i = 0; i < 4; i++) { { if (i % 2 == 0) Var x = 10 + i; s = s * 100 + x; } } Return s; } r = F();",
     "10011201"},
    {"a call's local read in a loop around a recursive call",
     "Function S(n) { Var t = n * 2; acc = 0; for (i = 0; i < 2; i++) { acc = acc + t; if (n > 0 && i == 0) acc = acc + S(n - 1); } Return acc; } r = S(2);",
     "12"},
    {"a parameter declared again in a block of the call",
     "Function F(a) { s = 0; for (i = 0; i < 3; i++) { { if (i == 1) Var a = 7; s = s * 10 + a; } } Return s; } r = F(3);", "377"},
    {"a callee's local of the same name between reads",
     "Function G() { Var x = 9; Return x; } Function F() { x = 1; s = 0; for (i = 0; i < 3; i++) s = s * 10 + x + G() * 0; Return s; } r = F();",
     "111"},
    // Lone names and literals as arguments and indices take a short way.
    {"lone arguments of each kind",
     "Function F(a, b, c, d) { Return a * 1000 + b * 100 + c * 10 + d; } k = 2; x = 0.5; "
     "r = F(1, k, 0x3, x * 8);",
     "1234"},
    {"lone text argument", "Function F(x) { Return x + \"!\"; } t = \"hi\"; r = F(t);", "hi!"},
    {"lone double index truncates", "d = 2.7; a[2] = 5; r = a[d];", "5"},
    {"lone indices of a matrix", "i = 1; m[i, 2] = 7; r = m[1, i + 1];", "7"},
};

const ScriptCase AssignmentCases[] = {
    {"text result used", "r = (t = \"ab\") + \"c\" + t;", "abcab"},
    {"copies are independent", "a = \"x\"; b = a; b = b + \"y\"; a = a + \"z\"; r = a + \",\" + b;",
     "xz,xy"},
    {"text over an object", "Function P() { This.v = 1; } o = New P(); o = \"gone\"; r = o;", "gone"},
    {"text into an element and a member",
     "Function P() { This.v = 1; } o = New P(); r = (a[1] = \"m\") + (o.v = \"n\") + a[1] + o.v;",
     "mnmn"},
    {"text built in a loop", "s = \"\"; for (i = 0; i < 5; i++) s = s + i; r = s;", "01234"},
    {"compound on text", "s = \"a\"; t = (s += \"b\"); r = s + t;", "abab"},
    // A text appended to in its own room: the copies taken before keep what they were.
    {"copies of a text appended to in place",
     "s = \"\"; t = \"\"; a[0] = \"\"; for (i = 0; i < 6; i++) { s += \"ab\"; if (i == 1) t = s; if (i == 3) a[0] = s; } "
     "s += s; s += 7; u = s; u += \"!\"; r = t + \",\" + a[0] + \",\" + s + \",\" + u;",
     "abab,abababab,abababababababababababab7,abababababababababababab7!"},
    {"targets that held objects and texts",
     "Function Pt(v) { This.v = v; } a[0] = New Pt(1); a[1] = New Pt(2); q = a[0]; s = \"x\"; "
     "for (i = 0; i < 4; i++) { q = a[i % 2]; s = q.v; s = s + \"!\"; } w = q; q = \"done\"; r = w.v + s + q + a[0].v;",
     "22!done1"},
    {"sums stored back into their own text",
     "s = \"\"; t = \"\"; for (i = 0; i < 5; i++) { s = s + \"ab\"; if (i == 1) t = s; } s = s + s; s = s + 4; "
     "a[0] = \"e\"; a[0] = a[0] + 1.5; u = \"u\"; u = u + u + \"!\"; q = \"q\"; r = t + \",\" + s + \",\" + a[0] + \",\" + u + \",\" + (q = q + \"z\") + q;",
     "abab,abababababababababab4,e1.5,uu!,qzqz"},
    {"sum stored back while its right operand changes the text",
     "Function F() { s = \"new\"; Return \"+\"; } Function G() { s += \"g\"; Return \"-\"; } s = \"old\"; s = s + F(); "
     "w = s; s = s + G(); r = w + \",\" + s;",
     "old+,old+-"},
    {"compound append of a number and into an element", "b[0] = \"x\"; b[0] += 1; b[0] += 2.5; n = 3; n += \"y\"; r = b[0] + n;",
     "x12.53y"},
};

// Copies of a text share it until one of them changes: whichever side changes, in whatever
// place the text lies, the others keep what they had.
const ScriptCase SharedTextCases[] = {
    {"copy changed", "a = \"x\"; b = a; b += \"y\"; r = a + \",\" + b;", "x,xy"},
    {"original changed", "a = \"x\"; b = a; a += \"y\"; r = a + \",\" + b;", "xy,x"},
    {"copy removed from", "a = \"banana\"; b = a; b -= \"a\"; r = a + \",\" + b;", "banana,bnn"},
    {"assigned to itself", "a = \"ab\"; a = a; a = a + \"\"; r = a + a;", "abab"},
    {"added to itself", "s = \"ab\"; s = s + s; s += s; r = s;", "abababab"},
    {"argument changed in the callee",
     "Function F(p) { p = p + \"!\"; p -= \"a\"; Return p; } a = \"banana\"; b = F(a); r = a + \",\" + b;",
     "banana,bnn!"},
    {"argument appended to twice", "Function F(p) { p += \"y\"; Return p; } a = \"x\"; r = F(a) + F(a) + a;",
     "xyxyx"},
    {"element and variable", "a[0] = \"k\"; t = a[0]; a[0] = a[0] + \"1\"; t += \"2\"; r = a[0] + t;", "k1k2"},
    {"member and variable",
     "Function P() { This.v = \"m\"; } o = New P(); t = o.v; o.v += \"n\"; r = t + o.v;", "mmn"},
    {"copy taken while building",
     "s = \"\"; t = s; for (i = 0; i < 10; i++) { s = s + \"x\"; if (i == 4) t = s; } r = t + \",\" + s;",
     "xxxxx,xxxxxxxxxx"},
    {"chain with room then copied", "s = \"a\" + \"b\" + \"c\"; t = s; s = s + \"d\"; r = t + s;", "abcabcd"},
    {"assignment inside a chain", "r = (t = \"ab\" + \"c\") + \"d\" + t;", "abcdabc"},
    {"number text appended to", "x = 5; s = x + \"a\"; s = s + \"b\"; r = s + x;", "5ab5"},
    {"shared texts compared", "a = \"ab\"; b = a; r = (a == b) * 10 + (a < b + \"c\");", "11"},
    {"a name compared with a text literal",
     "a = \"pear\"; n = 5; r = (a == \"pear\") + (a != \"pear\") * 2 + (a < \"plum\") * 4 + (a > \"pea\") * 8 + "
     "(a <= \"\") * 16 + (a >= \"pear\") * 32 + (n == \"5\") * 64 + (n < \"6\") * 128;",
     "237"},
    // By unsigned bytes, an empty text first.
    {"texts compared every way",
     "a = \"ab\"; b = \"abc\"; e = \"\"; h = \"\xe9\"; r = (a < b) + (a <= b) * 2 + (a > b) * 4 + (a >= b) * 8 + "
     "(a == b) * 16 + (a != b) * 32 + (e < a) * 64 + (h > a) * 128 + (a == \"ab\") * 256 + (b >= \"abc\") * 512;",
     "995"},
    // Literals whose values are copied share the literal's text, which must stay as written.
    {"returned literal changed by the caller",
     "Function F() { Return \"ab\"; } a = F(); b = F(); a += \"c\"; b -= \"a\"; r = a + \",\" + b + \",\" + F();",
     "abc,b,ab"},
    {"returned literal appended to in a loop",
     "Function F() { Return \"x\"; } s = F(); for (i = 0; i < 3; i++) s += F(); r = s + F();", "xxxxx"},
    {"literal arguments changed in the callee",
     "Function F(p, q) { p += q; Return p; } F(\"a\", \"b\"); x = F(\"a\", \"b\"); r = x + F(\"a\", \"c\");", "abac"},
};

// Two quick operands around one operator that nothing continues take a short way; every other
// shape, and operands that are not both integers, go through the operator loop.
const ScriptCase ShortExpressionCases[] = {
    {"name minus literal", "a = 7; r = (a - 9);", "-2"},
    {"name times name", "a = 6; b = -7; r = (a * b);", "-42"},
    {"comparisons",
     "a = 3; b = 3; r = (a < b) + (a <= b) * 2 + (a == b) * 4 + (a != b) * 8 + (a > 2) * 16 + (a >= 4) * 32;",
     "22"},
    {"bit operators and shifts", "a = 12; b = 10; r = (a & b) * 10000 + (a | b) * 100 + (a ^ b);", "81406"},
    {"shift counts taken modulo 32", "a = 1; b = -8; r = (b >> 1) * 10 + (a << 33);", "-38"},
    {"sum wraps at 32 bits", "a = 2147483646; b = (a + 1); r = (b + 1);", "-2147483648"},
    {"product wraps at 32 bits", "a = 65536; r = (a * a);", "0"},
    {"literal on the left", "a = 5; r = (12 - a);", "7"},
    {"hexadecimal literal", "a = 1; r = (a + 0x10);", "17"},
    {"integer division goes to its handler", "a = -7; r = (a / 2);", "-3"},
    {"modulo goes to its handler", "a = 7; r = (a % 4);", "3"},
    {"assignment of a literal to a number", "r = 1; r = 40;", "40"},
    {"addition to a number", "r = 1; r += 41;", "42"},
    {"as a condition", "a = 2; r = 0; if (a > 1) r = 1; while (a != 0) a = (a - 1); r = r * 10 + a;", "10"},
    {"as arguments and indices",
     "Function F(x, y) { Return x * 10 + y; } a[3] = 4; i = 2; r = F(i + 1, a[i + 1]);", "34"},
    // Shapes the short way must leave to the loop.
    {"double on the left", "d = 1.5; r = (d * 2);", "3"},
    {"double on the right", "d = 0.25; a = 1; r = (a + d);", "1.25"},
    {"text on the left", "t = \"x\"; r = (t + 1);", "x1"},
    {"text on the right", "t = \"x\"; a = 1; r = (a + t);", "1x"},
    {"tighter operator after the right operand", "a = 5; r = (a - 1 * 2);", "3"},
    {"looser operator after the right operand", "a = 5; r = (a * 2 - 1);", "9"},
    {"logical and after a comparison", "a = 1; b = 2; c = 0; r = (a < b && c);", "0"},
    {"logical or after a comparison", "a = 3; b = 2; c = 1; r = (a < b || c);", "1"},
    {"choice after a comparison", "a = 1; b = 2; r = (a < b ? 10 : 20);", "10"},
    {"right operand is a call", "Function F() { Return 4; } a = 1; r = (a + F());", "5"},
    {"right operand is an element", "a = 1; e[0] = 8; r = (a + e[0]);", "9"},
    {"left operand not yet made", "n = 5; r = (m = n + 1) * 10 + m;", "66"},
};

// Operators on two integers or two doubles and compound assignments of integers, done without
// their handlers; mixed operands and divisions by zero go to the handlers.
const ScriptCase OperatorCases[] = {
    {"integer quotients and remainders keep the sign rules",
     "a = -7; b = 2; r = (a / b) * 100 + (a % b) * 10 + (7 % -2);", "-309"},
    {"quotient and remainder by -1", "a = 0x80000000; b = -1; r = (a / b) + (a % b);", "-2147483648"},
    {"logical operators on integers", "a = 2; b = 0; r = (a && b) * 1000 + (a || b) * 100 + (b || b) * 10 + (a && -1);",
     "101"},
    {"double arithmetic", "d = 1.5; e = 0.25; r = (d + e) * (d - e) / e;", "8.75"},
    {"double comparisons",
     "d = 1.5; e = 2.5; r = (d < e) + (d <= e) * 2 + (d == e) * 4 + (d != e) * 8 + (d > e) * 16 + (d >= e) * 32;",
     "11"},
    {"a double with an integer", "d = 2.5; a = 2; r = (d * a) * 10 + (a < d) + (d && a);", "52"},
    {"compound assignments of integers",
     "x = 6; x *= 7; y = 100; y /= -7; z = 100; z %= 7; w = 5; w <<= 3; w |= 3; w ^= 1; w &= 14; "
     "v = -64; v >>= 2; r = x * 1000000 + y * 10000 + z * 1000 + w * 10 + v;",
     "41862084"},
    {"compound assignments of an element", "a[0] = 9; a[0] *= 3; a[0] %= 5; r = a[0];", "2"},
    {"compound assignment of a double", "x = 3; x *= 0.5; r = x;", "1.5"},
    {"compound assignment read as an operand", "x = 6; r = (x *= 2) + x;", "24"},
    {"bit operators and shifts on integers",
     "a = 90; b = 3; r = ((a & 15) | (a ^ b)) * 100000 + (a << b) * 10 + (a >> 2) + (a & 7) + (a | 1) + (a ^ 255) + (-a >> 1) + (1 << 33);",
     "9107437"},
    {"integer operators with a literal on the right",
     "a = 17; r = (a / 5) * 1000 + (a % 5) * 100 + (a && 0) * 10 + (a || 0) + (a & 3) + (a | 8) + (a ^ 1) + (a << 2) + (a >> 1);",
     "3319"},
    {"integer operators on a double", "d = 7.5; r = (d / 2) * 10 + (d % 2) + (d && 0) + (d || 0) + (d & 3);", "43"},
};

// Two operands that are not numbers of different signs: the answer is the left one whichever way
// the operator is done (short or general, inline or by its handler, in any place of an
// expression), so that its text does not depend on how the code was compiled.
#define NOT_NUMBERS "p = 1e308 * 10.0; m = p - p; q = -m; "
const ScriptCase NotANumberCases[] = {
    {"the two of them", NOT_NUMBERS "r = m + \",\" + q;", "-1.#IND,1.#QNAN"},
    {"sums", NOT_NUMBERS "r = (q + m) + \",\" + (m + q);", "1.#QNAN,-1.#IND"},
    {"differences", NOT_NUMBERS "r = (q - m) + \",\" + (m - q);", "1.#QNAN,-1.#IND"},
    {"products", NOT_NUMBERS "r = (q * m) + \",\" + (m * q);", "1.#QNAN,-1.#IND"},
    {"quotients", NOT_NUMBERS "r = (q / m) + \",\" + (m / q);", "1.#QNAN,-1.#IND"},
    {"statements of two operands", NOT_NUMBERS "x = q * m; y = m + q; r = x + \",\" + y;", "1.#QNAN,-1.#IND"},
    {"inside a longer expression", NOT_NUMBERS "r = (1.0 * q * m) + \",\" + (0.0 + m - q);", "1.#QNAN,-1.#IND"},
    {"compound assignments", NOT_NUMBERS "x = q; x *= m; y = m; y += q; z = q; z -= m; r = x + \",\" + y + \",\" + z;",
     "1.#QNAN,-1.#IND,1.#QNAN"},
    {"element operands", NOT_NUMBERS "a[0] = q; a[1] = m; r = (a[0] * a[1]) + \",\" + (a[1] * a[0]);", "1.#QNAN,-1.#IND"},
    {"an integer with one of them", NOT_NUMBERS "r = (2 * m) + \",\" + (q - 1);", "-1.#IND,1.#QNAN"},
};
#undef NOT_NUMBERS

// Block variables among many globals are found at the end of the globals' list of them; those
// of every depth die with their block, and are made again on the next pass.
const ScriptCase ManyGlobalsCases[] = {
    {"nested block variables made again each pass",
     "g0 = 0; g1 = 0; g2 = 0; g3 = 0; g4 = 0; g5 = 0; g6 = 0; g7 = 0; g8 = 0; g9 = 0; "
     "h0 = 0; h1 = 0; h2 = 0; h3 = 0; h4 = 0; h5 = 0; h6 = 0; h7 = 0; h8 = 0; h9 = 0; "
     "r = 0; for (i = 0; i < 4; i++) { a1 = i; { b1 = a1 * 10; { c1 = b1 + 1; r = r + c1; } } }",
     "64"},
    {"a block variable made while the globals were few, then more globals",
     "r = 0; for (i = 0; i < 2; i++) { t = i; "
     "g0 = 0; g1 = 0; g2 = 0; g3 = 0; g4 = 0; g5 = 0; g6 = 0; g7 = 0; g8 = 0; g9 = 0; "
     "h0 = 0; h1 = 0; h2 = 0; h3 = 0; h4 = 0; h5 = 0; h6 = 0; h7 = 0; h8 = 0; h9 = 0; "
     "{ u = t + 1; r = r * 10 + u; } }",
     "12"},
};

// Expressions of several operators, run more than once (the first run of an expression and the
// later ones go different ways), with what they leave in the temporaries read back through a
// member that sets no result.
const ScriptCase LongExpressionCases[] = {
    {"precedence by token order", "r = 0; for (i = 0; i < 2; i++) r = r * 1000 + 2 + 3 * 4 - 6 / 2 % 4;", "11011"},
    {"brackets and unary operators",
     "r = 0; for (i = 0; i < 2; i++) r = r * 100 + -(i - 3) * (2 + ~i + !i) + +4;", "1004"},
    {"postfix steps", "a = 1; b = 5; c = 0; for (i = 0; i < 3; i++) { c = a++; b--; } r = a * 100 + b * 10 + c;",
     "423"},
    {"elements with computed indices",
     "a[0] = 0; for (i = 0; i < 10; i++) a[i] = i * i; r = 0; for (i = 0; i < 4; i++) r = r * 10 + a[a[i + 1] - a[i]] % 10;",
     "1959"},
    {"elements at a name plus or minus a literal",
     "a[0] = 0; for (i = 0; i < 5; i++) a[i + 1] = a[i] + i; r = 0; for (i = 1; i < 5; i++) r = r * 10 + a[i - 1] + a[i + 1] - a[i];",
     "1247"},
    {"matrix elements at a name plus a literal",
     "m[3, 3] = 0; for (i = 0; i < 3; i++) m[i, i + 1] = i + 5; r = m[0, 1] * 100 + m[1, 2] * 10 + m[2, 3];", "567"},
    {"elements of a matrix", "m[2, 2] = 0; for (i = 0; i < 3; i++) { m[i, 2 - i] = i + 1; } r = m[0, 2] * 100 + m[1, 1] * 10 + m[2, 0];",
     "123"},
    {"compound assignments of every kind",
     "x = 100; for (i = 1; i < 3; i++) { x += i * 3; x -= 1 + i; x *= 2 + 0; x /= 1 + 1; x %= 97 + i; x <<= 1 + 0; "
     "x >>= 0 + 1; x &= 255 + 0; x |= 1 + 0; x ^= 2 + 0; } r = x;", "7"},
    {"compound assignments of elements and texts",
     "a[1] = 5; t = 'a'; for (i = 0; i < 3; i++) { a[1] += i + 1; a[1]++; t += 'b' + i; } r = a[1] + ',' + t;",
     "14,ab0b1b2"},
    {"doubles and mixed operands",
     "x = 0.5; for (i = 0; i < 3; i++) x = x * 1.5 + i - 0.25 * 2; r = x;", "2.8125"},
    {"texts and literals", "r = ''; for (i = 0; i < 3; i++) r = r + 'x' + i + TRUE + ON * 2;", "x012x112x212"},
    {"comparisons of every kind",
     "r = 0; for (i = 0; i < 3; i++) r = r * 1000000 + (i < 1) * 100000 + (i <= 1) * 10000 + (i > 1) * 1000 + "
     "(i >= 1) * 100 + (i == 1) * 10 + (i != 1);",
     "-58036275"},
    {"a variable made by an element assignment", "r = 0; for (i = 0; i < 2; i++) { { b[i + 1] = i * 2 + 1; r = b[i + 1] + 0; } }",
     "3"},
    {"a name made in the expression that reads it", "r = 0; for (i = 0; i < 2; i++) { { r = (u = i + 4) * u; } }", "25"},
    {"temporaries after brackets",
     "x = 0; for (i = 0; i < 2; i++) { y = (i + 2) * (3 + i); } x = 0 + Program.SysDebug(); r = x;", "4"},
    {"temporaries after an element read",
     "a[2] = 8; a[3] = 9; x = 0; for (i = 0; i < 2; i++) { y = a[i + 2] + 1 - 1; } x = 0 + Program.SysDebug(); r = x;", "0"},
    // An integer literal or a name as the right operand of an operator, and a name as an
    // element's last index, taken with the step that uses them.
    {"literal right operands of each operator",
     "r = 0; x = 5; d = 2.5; for (i = 0; i < 2; i++) r = r * 100 + (x + 1) + (x - 2) * (x * 3) + (x < 9) + (x <= 5) + "
     "(x > 5) + (x >= 6) + (x == 5) + (x != 5) + (d < 3) + (d * 2 == 5) + (i - 1 + 1);",
     "5657"},
    {"name right operands: integers, doubles, mixed and texts",
     "a = 3; b = 4; d = 0.5; e = 1.5; t = '7'; r = ''; for (i = 0; i < 2; i++) r = r + (a + b) + (a - b) + (a * b) + "
     "(a < b) + (a <= b) + (a > b) + (a >= b) + (a == b) + (a != b) + ',' + (d + e) + (d * e) + (d < e) + (d - e) + "
     "(d == e) + ',' + (a + d) + (e * a) + (t + a) + (a + t) + ';';",
     "7-112110001,20.751-10,3.54.57337;7-112110001,20.751-10,3.54.57337;"},
    {"names as last indices",
     "a[0] = 0; m[1, 1] = 0; for (i = 0; i < 4; i++) { a[i] = i * 3; m[1, i] = i + a[i]; } j = 2; d = 1.5; "
     "r = a[j] * 100 + m[1, j] * 10 + a[d];",
     "683"},
    {"literal right operands of assignments",
     "x = 7; for (i = 0; i < 2; i++) { x *= 3; x %= 50; x += 10; x -= 4; x <<= 2; x = x % 97 + (x & 6); } "
     "a[0] = 1; a[1] = 2; a[1] = 5; b[2] = 0; r = x * 100 + a[1] * 10 + a[0] + b[2];",
     "1451"},
};

// Switch statements run in loops, so that the first run and the later ones both go: labels
// taken, missed, repeated and out of order, falling through, defaults in every place, labels
// that are not one integer literal, selectors that are not integers, and the temporary the
// labels leave, read back through a member that sets no result.
const ScriptCase SwitchCases[] = {
    {"each label, the default and fall-through",
     "r = 0; for (i = 0; i < 7; i++) { Switch (i % 5) { Case 0: r += 3; Break; Case 1: r -= 1; Break; "
     "Case 2: r += i & 7; Case 3: r ^= 5; Break; Default: r++; } }", "7"},
    {"labels out of order and repeated",
     "r = 0; for (i = 0; i < 6; i++) { Switch (i) { Case 4: r = r * 10 + 4; Break; Case 1: r = r * 10 + 1; Break; "
     "Case 4: r = r * 10 + 9; Break; Case 0x2: r = r * 10 + 2; } }", "124"},
    {"default first, labels after it",
     "r = 0; for (i = 0; i < 4; i++) { Switch (i) { Default: r = r * 10 + 7; Case 2: r = r * 10 + 2; Break; "
     "Case 3: r = r * 10 + 3; } }", "727223"},
    {"no label matches and no default",
     "r = 5; for (i = 0; i < 3; i++) { Switch (i + 10) { Case 1: r = 0; Break; Case 2: r = 0; } }", "5"},
    {"only a default", "r = 0; for (i = 0; i < 3; i++) { Switch (i) { Default: r = r + i; } }", "3"},
    {"no labels at all", "r = 1; for (i = 0; i < 3; i++) { Switch (i) { } r++; }", "4"},
    {"negative selectors and extreme labels",
     "r = 0; for (i = -2; i < 2; i++) { Switch (i * 1073741824) { Case 0: r = r * 10 + 1; Break; "
     "Case 0x80000000: r = r * 10 + 2; Break; Case 1073741824: r = r * 10 + 3; Break; Default: r = r * 10 + 4; } }",
     "2413"},
    {"a label that is an expression",
     "r = 0; k = 2; for (i = 0; i < 4; i++) { Switch (i) { Case 1: r = r * 10 + 1; Break; Case k: r = r * 10 + 2; "
     "Break; Case 1 + 2: r = r * 10 + 3; } }", "123"},
    {"a selector that is not always an integer",
     "r = ''; a[0] = 1; a[1] = '1'; a[2] = 1.0; a[3] = 'x'; for (i = 0; i < 4; i++) { Switch (a[i]) { "
     "Case 1: r = r + 'a'; Break; Case 2: r = r + 'b'; Break; Default: r = r + 'd'; } }", "aaad"},
    {"Break out of a loop inside a case",
     "r = 0; for (i = 0; i < 3; i++) { Switch (i) { Case 1: for (j = 0; j < 9; j++) { if (j == 2) Break; r++; } "
     "r = r + 10; Break; Default: r = r + 100; } }", "212"},
    {"Return from a case inside a loop",
     "Function F(n) { for (i = 0; i < 10; i++) { Switch (i) { Case 3: Return i * n; } } Return -1; } "
     "r = F(2) * 10 + F(5);", "75"},
    {"labels close together with gaps, below zero, and selectors either side of them",
     "r = ''; for (i = -3; i < 8; i++) { Switch (i) { Case -2: r = r + 'a'; Break; Case 0: r = r + 'b'; Break; "
     "Case 3: r = r + 'c'; Break; Case 5: r = r + 'e'; Break; Default: r = r + 'd'; } }", "dadbddcdedd"},
    {"two labels as far apart as an index by value takes them",
     "r = 0; for (i = -1; i < 26; i++) { Switch (i) { Case 23: r = r + 10; Break; Case 0: r = r + 1; } }", "11"},
    {"two labels one further apart",
     "r = 0; for (i = -1; i < 26; i++) { Switch (i) { Case 24: r = r + 100; Break; Case 0: r = r + 1; } }", "101"},
    {"nested switches",
     "r = 0; for (i = 0; i < 3; i++) { Switch (i) { Case 1: Switch (i + 1) { Case 2: r = r + 5; Break; } "
     "r = r + 10; Break; Default: r = r + 1; } }", "17"},
    // Switches among the statements of a run.
    {"a switch between other statements, its selector making a block variable",
     "r = 0; for (i = 0; i < 9; i++) { x = i * 3; Switch (s = x % 4) { Case 1: r = r + s; Break; Case 2: r = r * 2; "
     "Default: r++; } y = r; }", "19"},
    {"a case holding an If, and a Break inside an If",
     "r = 0; for (i = 0; i < 8; i++) { Switch (i & 3) { Case 0: if (i > 3) { r = r + 100; } Break; Case 1: "
     "if (i > 4) { Break; } r = r + 10; Break; Default: r++; } }", "114"},
    {"the temporary after a label matched, after none and with only a default",
     "Function F(v) { r = r + '/' + v; } r = ''; for (i = 0; i < 3; i++) { "
     "Switch (i + 5) { Case 0: Break; Case 6: Break; Case 9: Break; } F(Program.SysDebug()); "
     "Switch (i) { Case 0: Break; Case 1: Break; } F(Program.SysDebug()); "
     "Switch (i) { Default: Break; } F(Program.SysDebug()); }",
     "/9/0/0/6/1/1/9/1/2"},
    {"negated integer labels, the lowest integer among them, twice the same and the temporary",
     "Function F(v) { r = r + '/' + v; } r = ''; a[0] = -1; a[1] = 0x80000000; a[2] = 7; a[3] = -2; "
     "a[4] = 2147483647; for (i = 0; i < 5; i++) { Switch (a[i]) { Case -1: Break; Case -0x80000000: Break; "
     "Case -2147483647: Break; Case 7: Break; Case -2: Break; Case - 1: Break; } F(Program.SysDebug()); }",
     "/-1/-2147483648/7/-2/-1"},
    {"negated labels close together, one written apart from its minus, and a default",
     "r = ''; for (i = -4; i < 2; i++) { Switch (i) { Case -3: r = r + 'a'; Break; Case - 1: r = r + 'b'; Break; "
     "Case -3: r = r + 'x'; Break; Case 0: r = r + 'c'; Break; Default: r = r + 'd'; } }",
     "dadbcd"},
    // Text selectors, compared with text literal labels in place.
    {"text labels, matched, unmatched to the default and unmatched with none",
     "w[0] = 'run'; w[1] = 'walk'; w[2] = 'jump'; w[3] = ''; r = ''; for (i = 0; i < 4; i++) { s = w[i]; "
     "Switch (s) { Case 'walk': r = r + 'w'; Break; Case 'run': r = r + 'r'; Break; Default: r = r + 'd'; } "
     "Switch (s) { Case 'jump': r = r + 'J'; Break; Case '': r = r + 'E'; } }",
     "rwdJdE"},
    {"text labels out of order and twice, the first taking it, and selectors between them",
     "w[0] = 'm'; w[1] = 'b'; w[2] = 'z'; w[3] = 'ma'; w[4] = 7; w[5] = ''; w[6] = 'a'; r = ''; "
     "for (i = 0; i < 7; i++) { Switch (w[i]) { Case 'q': r = r + 1; Break; Case 'm': r = r + 2; Break; "
     "Case 'b': r = r + 3; Break; Case 'm': r = r + 4; Break; Case '7': r = r + 5; Break; Case 'a': r = r + 6; "
     "Break; Case 'z': r = r + 7; Break; Default: r = r + 0; } }",
     "2370506"},
    {"text literal labels among others: expressions and an integer",
     "w[0] = 'ab'; w[1] = 'AB'; w[2] = '7'; w[3] = 'x'; r = ''; for (i = 0; i < 4; i++) { "
     "Switch (w[i]) { Case 'x' + 'y': r = r + 1; Break; Case ('AB'): r = r + 2; Break; Case 7: r = r + 3; "
     "Break; Case 'a' + 'b': r = r + 4; Break; Case 'x': r = r + 5; } }",
     "4235"},
    {"the temporary after text labels: the one matched, the last one, an expression last",
     "Function F(v) { r = r + '/' + v; } w[0] = 'b'; w[1] = 'q'; r = ''; for (i = 0; i < 2; i++) { "
     "Switch (w[i]) { Case 'a': Break; Case 'b': Break; Case 'c': Break; } F(Program.SysDebug()); "
     "Switch (w[i]) { Case 'b': Break; Case 'c' + 'd': Break; } F(Program.SysDebug()); "
     "Switch (w[i]) { Case 'c' + 'd': Break; Case 'e': Break; Default: Break; } F(Program.SysDebug()); }",
     "/b/b/e/c/cd/e"},
};

// Expression statements one after the other run as one form, with the statement loop's work
// between two of them: runs of every length in loops (entered at each of their statements as
// housekeeping falls between them), broken by other statements, making and reading block
// variables, and the temporaries the last statement leaves.
const ScriptCase RunCases[] = {
    {"a constructor's statements of the this-object: members, elements, a method call",
     "Function Inc(d) { This.n += d; } "
     "Function P(x) { This.n = x; This.a[0] = x * 2; This.Inc = Inc; This.Inc(3); This.a[1] = This.a[0] + This.n; } "
     "p = New P(4); r = p.n * 100 + p.a[1];",
     "715"},
    {"a statement of the this-object as an If's lone branch",
     "Function P(k) { This.v = 1; if (k) This.v = k * 5; This.w = This.v + 1; } a = New P(0); b = New P(2); r = a.w * 100 + b.w;",
     "211"},
    {"If with Else on one statement each, amid a run and last in a loop's body",
     "r = 0; for (i = 0; i < 4; i++) { if (i % 2) r = r * 10 + 1; else r = r * 10 + 2; r = r + 0; if (i > 2) r++; else r--; }",
     "1012"},
    {"If without Else on one statement, amid a run and last in a loop's body",
     "r = 0; c = 0; for (i = 0; i < 6; i++) { if (i % 2) c++; r = r * 10 + c; if (i == 5) r = r + 1; }", "11224"},
    {"If without Else on one statement in a block and on an element",
     "a[0] = 0; a[1] = 0; a[2] = 0; a[3] = 0; a[4] = 0; r = 0; for (i = 0; i < 5; i++) { { if (i % 2) a[i] = i * 3; r = r + a[i]; } }",
     "12"},
    {"Var statements in a loop's run", "r = 0; for (i = 0; i < 3; i++) { Var t = i * 2; r = r * 10 + t; Var u = r % 7; r = r + u; }", "46"},
    {"Var declaring a local of a global's name, read from the global",
     "t = 5; g = 7; Function F() { Var t = t + 1; Var g = 1; g = g + t; Return g; } r = F() * 100 + t * 10 + g;", "757"},
    {"Var in a function's loop, over a global of its name",
     "x = 100; Function F() { s = 0; for (i = 0; i < 3; i++) { Var x = i + 1; s = s * 10 + x; } Return s; } r = F() + x;", "223"},
    {"If with Else on blocks", "r = 0; for (i = 0; i < 6; i++) { if (i % 3 == 0) { r = r * 10 + 1; } else { r = r * 10 + 2; } }",
     "122122"},
    {"a chain of If and Else ending with a block",
     "r = 0; for (i = 0; i < 6; i++) { if (i % 3 == 1) r = r * 10 + 3; else if (i % 3 == 2) r = r * 10 + 4; else { r = r * 10 + 5; } }",
     "534534"},
    {"a chain of If and Else on lone statements",
     "r = 0; for (i = 0; i < 6; i++) { if (i % 3 == 1) r = r * 10 + 3; else if (i % 3 == 2) r = r * 10 + 4; else r = r * 10 + 5; }",
     "534534"},
    {"If with Else returning", "Function F(n) { if (n < 2) Return n; else Return F(n - 1) + F(n - 2); } r = F(10);", "55"},
    {"block variables made in either branch",
     "r = 0; for (i = 0; i < 4; i++) { if (i % 2) { t = i; r = r * 10 + t; } else { u = 5; r = r * 10 + u; } v = 0; }", "5153"},
    {"a second Else of the same If", "r = 0; for (i = 0; i < 2; i++) { if (i) r = r * 10 + 1; else r = r * 10 + 2; else r = 9; }",
     "21"},
    {"an If without Else as the branch before an Else",
     "r = 0; for (i = 0; i < 4; i++) { if (i < 2) { if (i) r = r * 10 + 1; } else r = r * 10 + 2; }", "122"},
    {"a run in a loop", "r = 0; x = 1; for (i = 0; i < 30; i++) { r += i % 7; x *= 3; x %= 1000; r -= x & 3; }",
     "25"},
    {"runs broken by other statements",
     "r = 0; for (i = 0; i < 9; i++) { a = i; b = a * 2; if (b > 6) r = r + b; c = r; Var d = c; r = d + 1; e = r; }",
     "69"},
    {"a run making block variables and reading them",
     "r = 0; for (i = 0; i < 5; i++) { { u = i + 1; v = u * u; r = r + v; } w = 2; r = r + w; }", "65"},
    {"a run of element statements",
     "a[0] = 0; x = 5; r = 0; for (i = 0; i < 12; i++) { x = (x * 7 + 3) % 100; a[i] = x; a[i] += 2; y = a[i] + 1; "
     "r = r + y; }",
     "630"},
    {"statements that are lone operands between others",
     "r = 0; for (i = 0; i < 4; i++) { r = r + 1; r; i; r = r * 2; }", "30"},
    {"the temporaries after a run",
     "Function F(v) { r = r + '/' + v; } r = ''; for (i = 0; i < 3; i++) { y = i + 1; z = y * 4; F(Program.SysDebug()); }",
     "/4/8/12"},
    // If statements with a braced branch of expression statements run among them.
    {"an If taken and passed over in a loop body",
     "r = 0; for (i = 0; i < 500; i++) { if (i % 3 == 1) { r = r + i; r = r % 1000; } }", "750"},
    {"Ifs nested, between other statements",
     "r = 0; for (i = 0; i < 40; i++) { x = i * 7; if (x % 2) { r++; if (x > 100) { r = r + 10; } } y = r; }", "150"},
    {"an If whose branch is empty, then one whose condition calls",
     "Function F(v) { Return v > 5; } r = 0; for (i = 0; i < 9; i++) { if (i) { } if (F(i)) { r = r + i; } }", "21"},
    {"an If with an Else, and one whose branch holds a loop",
     "r = 0; for (i = 0; i < 6; i++) { if (i > 2) { r = r + 1; } else { r = r + 10; } if (i == 4) { j = 0; while (j < 3) j++; r = r + j; } }",
     "36"},
    {"a branch making a block variable", "r = 0; for (i = 0; i < 5; i++) { if (i > 1) { t = i * i; r = r + t; } }", "29"},
    {"a While body that is one If", "i = 0; r = 0; while (i < 50) { i++; if (i % 7 == 0) { r = r * 2 + i; } }", "1729"},
    {"the temporaries after an If not taken",
     "r = ''; for (i = 0; i < 3; i++) { y = i * 3; if (y > 4) { r = r + y; } } x = Program.SysDebug(); r = r + x;", "63"},
};

// A Return ends a run: alone behind its statements, and as the branch of an If without braces,
// with a value of one operand, of several, of none; an If with an Else; inside a loop's body; in
// the main program, whose statement loop has no result for it.
const ScriptCase ReturnRunCases[] = {
    {"an If's Return of a sum, then statements",
     "Function F(n) { if (n > 2) Return n * 10 + 1; t = n; Return t + 100; } r = F(5) * 1000 + F(1);", "51101"},
    {"an If's Return without a value", "Function F(n) { if (n) Return; Return n + 7; } r = F(1) * 10 + F(0);", "7"},
    {"an If with an Else behind its Return",
     "Function F(n) { if (n) Return n * 2; else t = 1; Return t + 5; } r = F(3) * 10 + F(0);", "66"},
    {"Returns of a text, a double and a comparison",
     "Function F(t, d) { if (d > 1) Return t + d; if (d < 0) Return d < -1; Return d * 2 + 0.25; } "
     "r = F(\"x\", 1.5) + F(\"\", 0.5) + F(\"\", -2);",
     "x1.51.251"},
    {"a Return inside a loop's body run",
     "Function F(n) { for (i = 0; i < 9; i++) { a = i * 3; if (i == n) Return a + 1; } Return -1; } "
     "r = F(2) * 100 + F(20);",
     "699"},
    {"an If's Return inside a braced branch and inside a case",
     "Function F(n) { t = 0; for (i = 0; i < 9; i++) { if (i > 2) { if (i == n) Return t * 10 + i; t++; } "
     "Switch (i) { Case 7: if (n > 20) Return -t; t += 2; } } Return t; } r = F(5) * 1000 + F(30) * 100 + F(8);",
     "24578"},
    {"recursion through both Returns",
     "Function P(x, y, w) { if (x == 0 || y == 0) Return w; Return P(x - 1, y, w) + P(x, y - 1, w + 1); } r = P(4, 3, 1);",
     "119"},
    {"the temporaries a Return's sum leaves",
     "Function F(a, b) { if (a) Return a + b; Return 0; } y = F(2, 3); x = 0 + Program.SysDebug(); r = x * 10 + y;",
     "55"},
    {"a Return in a block of the main program", "r = 1; { r = 2; if (r) Return r + u; } r = 5;", "2"},
    {"an If's Return of a lone name holding a number, a text and an object",
     "Function P() { This.v = 4; } Function F(k, d, t, o) { if (k == 1) Return d; if (k == 2) Return t; if (k == 3) Return o; "
     "Return k; } o = F(3, 0, \"\", New P()); r = F(1, 0.5, \"\", 0) + F(2, 0, \"t\", 0) + o.v + F(9, 0, \"\", 0);",
     "0.5t49"},
    {"the temporaries a Return's lone name leaves",
     "Function F(a) { if (a) Return a; Return 0; } y = F(7); x = 0 + Program.SysDebug(); r = x * 10 + y;", "77"},
};

// A run that is a loop's whole body passes the loop at its closing brace and runs again from
// its start: bodies of one statement and of several, For and While, nested loops, calls that run
// loops of their own, recursion, and the temporaries the last pass leaves.
const ScriptCase LoopRunCases[] = {
    {"a For body of one statement", "r = 0; for (i = 0; i < 1000; i++) { r = r + i; }", "499500"},
    {"a While body without braces", "r = 0; while (r < 100) r += 3;", "102"},
    {"a counting-down body of two statements", "r = 0; for (i = 10; i > 0; i--) { r = r * 2 + i; r %= 10007; }", "9217"},
    {"nested loop bodies", "r = 0; for (i = 0; i < 20; i++) { for (j = 0; j < i; j++) { r = r + j; r = r % 1000; } }",
     "140"},
    {"a body calling a function with its own loop",
     "Function F(n) { s = 0; for (k = 0; k < n; k++) s = s + k; Return s; } r = 0; for (i = 0; i < 10; i++) { r = r + F(i); }",
     "120"},
    {"a body recursing", "Function F(n) { Var s = 0; Var k = 0; for (k = 0; k < n; k++) { s = s + F(k); } Return s + 1; } r = F(5);",
     "32"},
    {"the temporaries after the last pass",
     "r = ''; for (i = 0; i < 3; i++) { y = i * 5; r = r + y; } x = Program.SysDebug(); r = r + x;", "05103"},
    // Passes whose step and condition run as steps of the run.
    {"a While condition joining two compares of doubles",
     "r = 0; z = 0.0; n = 0; while (n < 200 && z * z < 4.0) { z = z * 0.5 + 0.75; n++; } r = n * 1000 + z * 10;", "200015"},
    {"a For with a step that is no increment", "r = 0; for (i = 0; i < 1000; i += 3) { r = r + i; r %= 9973; }", "7265"},
    {"a For with a computed bound", "n = 50; r = 0; for (i = 0; i < n - 1 - r % 7; i++) { r = r + i; }", "1035"},
    {"a condition calling a function that runs a loop of its own",
     "Function F(n) { s = 0; t = 0; while (t < n) { s += t; t++; } Return s; } r = 0; i = 0; while (F(i) < 500) { r = r + i; i++; }",
     "528"},
    {"a condition reading what the body made", "r = 0; i = 0; while (i < 5 && r < 9) { i++; t = i * 2; r = r + t; }", "12"},
    {"the temporaries after the last pass of a compound condition",
     "r = ''; i = 0; while (i < 3 && i * 2 < 9) { i++; r = r + i; } x = Program.SysDebug(); r = r + x;", "1231"},
    {"Ifs in a body on a double, a text and an integer",
     "r = 0; s = 'ab'; for (i = 0; i < 6; i++) { if (i * 0.5) { r = r + 1; } if (s) { r = r + 10; } if (i - 3) r = r + 100; }",
     "565"},
    {"a For whose condition is a double", "r = 0; for (i = 0; 4.0 - i; i++) { r = r + i; }", "6"},
    // Ifs whose branch the run leaves to the statement loop.
    {"an If whose branch holds a loop",
     "r = 0; for (i = 2; i < 60; i++) { if (i % 3) { r++; j = i; while (j < 60) j += i; r = r + j; } }", "3134"},
    {"an If whose branch calls a function", "Function F() { r = r + 1; } r = 0; for (i = 0; i < 10; i++) { if (i % 2) F(); s = i; }",
     "5"},
    {"such an If inside a branch the run takes",
     "r = 0; for (i = 0; i < 20; i++) { if (i % 2) { r = r + 1; if (i % 3) { for (k = 0; k < 2; k++) r++; } } }", "24"},
    {"such an If in a Switch's case",
     "r = 0; for (i = 0; i < 9; i++) { Switch (i % 3) { Case 0: if (i) { while (r < i * 5) r++; } Break; Case 1: r = r + 10; Break; } }",
     "40"},
    {"an If with Else beside them",
     "r = 0; for (i = 0; i < 6; i++) { if (i % 2) { while (r < i) r++; } else r = r + 100; }", "300"},
    {"branches opened deeper than the block stack has room for",
     "Function F(n) { if (n > 0) { x = F(n - 1) + 1; Return x; } Return 0; } r = F(300);", "300"},
};

// Numbers stored into elements: appended past the blocks the array keeps its elements in,
// over elements holding texts and objects (an object element's deletion still finds the
// elements that refer to it), doubles, and what the assignment leaves in the temporaries.
const ScriptCase ElementStoreCases[] = {
    {"appended across element blocks", "a[0] = 0; for (i = 1; i < 100; i++) a[i] = i; r = 0; for (i = 0; i < 100; i++) r = r + a[i];",
     "4950"},
    {"doubles appended and stored again", "a[0] = 0.5; a[1] = 1.25; a[0] = a[1] * 2; r = a[0] + a[1];", "3.75"},
    {"a number over a text", "a[0] = 'x'; a[1] = 'y'; a[0] = 4; r = a[0] + a[1];", "4y"},
    {"a number over an object, another element still the object",
     "Function P() { This.v = 1; } o = New P(); a[0] = o; a[1] = o; a[1] = 5; Delete o; r = a[0] * 10 + a[1];", "5"},
    {"a number over the only object element", "Function P() { This.v = 1; } o = New P(); a[0] = o; a[0] = 2; a[1] = 3; Delete o; r = a[0] + a[1];",
     "5"},
    {"the value of an appending assignment", "a[0] = 1; r = (a[1] = 6) + a[1]; x = Program.SysDebug();", "12"},
};

// A member that sets no result leaves its temporary as the statements before left it, so the
// short ways must leave the temporaries as the general way does.
const ScriptCase StaleTemporaryCases[] = {
    {"after a text assignment", "x = '#'; x = Program.SysDebug(); r = x;", "#"},
    {"after a lone argument",
     "Function F(v) { } s = 7; y = F(s); x = 0 + Program.SysDebug(); r = x;", "7"},
    {"after a lone index",
     "a[2 + 2] = 5; s = 4; y = a[s]; x = 0 + Program.SysDebug(); r = x;", "4"},
    {"after an element read", "a[3] = 6; i = 3; y = a[i] + 1; x = 0 + Program.SysDebug(); r = x;", "1"},
    {"after an appended element", "a[0] = 1; i = 1; a[i] = i + 7; x = 0 + Program.SysDebug(); r = x;", "7"},
    {"after a matrix element read", "m[1, 2] = 6; i = 2; y = m[1, i]; x = 0 + Program.SysDebug(); r = x;", "2"},
    {"after a lone integer argument",
     "Function F(v) { } y = F(9); x = 0 + Program.SysDebug(); r = x;", "9"},
    {"after a short assignment", "x = 0; y = 0; y = 4; x = Program.SysDebug(); r = x;", "4"},
    {"after a short comparison", "a = 3; b = 9; x = 0; if (a < b) x = Program.SysDebug(); r = x;", "9"},
    {"after a name right operand", "a = 3; b = 9; y = a * b; x = 0 + Program.SysDebug(); r = x;", "9"},
    {"after a literal right operand", "a = 3; y = a - 1; x = 0 + Program.SysDebug(); r = x;", "1"},
    {"after a compound assignment of a literal", "a = 3; a *= 5; x = Program.SysDebug(); r = x;", "5"},
};

// Scopes and their records are pooled and a table skips block exits above its deepest
// variable: every variable still dies with its block and no call sees another call's locals.
const ScriptCase ScopeCases[] = {
    {"recursion deeper than the scope pool",
     "Function D(n) { Var t = n; if (n > 0) Return D(n - 1) + t; Return 0; } "
     "r = D(200) * 10 + D(3);",
     "201006"},
    {"a reused scope holds no local of the call before",
     "z = 9; Function F(k) { if (k) Var z = 5; Return z; } r = F(1) * 100 + F(0) * 10 + F(1);",
     "595"},
    {"parameters of nested calls in arguments",
     "Function F(a, b) { Return a * 10 + b; } r = F(F(1, 2), F(3, F(4, 5)));", "195"},
};

TEST(ShortPaths, CallsGetFreshScopes) { ExpectResults(ScopeCases); }

// A call's parameters live in slots of its scope, found before the table and by the slot their
// tokens keep; parameters beyond the slots go into the table, which shadows the slots as a newer
// entry does.
const ScriptCase ParameterCases[] = {
    {"the later of two parameters of one name", "Function F(a, a) { Return a; } r = F(1, 2);", "2"},
    {"more parameters than slots",
     "Function F(a, b, c, d, e, f, g, h, i, j) { Return a + b * 2 + h * 10 + i * 100 + j * 1000; } "
     "r = F(1, 1, 0, 0, 0, 0, 0, 3, 4, 5);",
     "5433"},
    {"a parameter beyond the slots named as one in a slot",
     "Function F(a, b, c, d, e, f, g, h, a) { Return a; } r = F(1, 2, 3, 4, 5, 6, 7, 8, 9) * 10 + F(0, 0, 0, 0, 0, 0, 0, 0, 4);",
     "94"},
    {"a parameter shadows a global the caller reads after",
     "x = 1; Function F(x) { x = x + 1; Return x; } r = F(5) * 10 + x;", "61"},
    {"a parameter without an argument", "Function F(a, b) { Return b; } r = F(1);", "<omitted>"},
    {"a declaration of a parameter's name in a block",
     "Function F(a) { { Var a = 3; } Return a; } r = F(1);", "3"},
    {"a block's variable of a call dies, the parameters stay",
     "Function F(a) { for (i = 0; i < 3; i++) { t = a; a = t + i; } Return a; } r = F(1) * 10 + F(2);",
     "45"},
    {"slots read at every depth of a recursion",
     "Function F(n, m) { if (n == 0) Return m; Return F(n - 1, m + n); } r = F(4, 0) * 100 + F(2, 1);",
     "1004"},
    {"a parameter beside a member of the same name",
     "Function Set(v) { This.v = v * 2; Return v; } Function Obj() { This.v = 0; This.Set = Set; } "
     "o = New Obj(); r = o.Set(3) * 10 + o.v;",
     "36"},
    {"a called function reads the global its caller's parameter shadows",
     "n = 7; Function G() { Return n; } Function F(n) { Return G() * 10 + n; } r = F(2);", "72"},
    {"a reused scope binds a parameter named as a global another function read in it",
     "x = 1; Function G() { Return x; } Function F(x) { Return x * 10 + G(); } r = G() * 100 + F(5) * 10 + G();",
     "611"},
    {"one scope by turns for two functions, each with a parameter named as a global the other reads",
     "a = 100; b = 200; Function F(a) { Return a + b; } Function G(b) { Return a + b; } "
     "r = F(1) + G(2) * 1000 + F(3) * 1000000;",
     "203102201"},
    {"two functions with the same names in other slots",
     "Function A(p, q) { Return p - q; } Function B(q, p) { Return p - q; } r = A(5, 1) * 10 + B(5, 1);",
     "36"},
    {"an object of a parameter deleted in the call",
     "Function P() { This.v = 1; } Function F(o, p) { Delete o; Return p.v; } q = New P(); r = F(q, New P());",
     "1"},
    {"a slot that held a number given a text, then an object",
     "Function P() { This.v = 2; } Function F(a) { Return a; } x = F(1); t = F(\"t\"); o = F(New P()); r = x + t + o.v;",
     "1t2"},
    {"a parameter given an object in its call", "Function P() { This.v = 3; } Function F(a) { a = New P(); Return a.v; } "
     "r = F(1) * 10 + F(2);", "33"},
    {"an omitted argument in a slot that held a number", "Function F(a, b) { Return b; } x = F(1, 2); r = F(3);",
     "<omitted>"},
    {"an object reached through a parameter",
     "Function P() { This.v = 1; } Function F(o) { o.v = 5; Return o.v; } q = New P(); r = F(q) * 10 + q.v;",
     "55"},
};

TEST(ShortPaths, ParametersLiveInTheirCallsSlots) { ExpectResults(ParameterCases); }

// Calls of script functions inside expressions are steps of the expression's form, their
// arguments forms of their own.
const ScriptCase FormCallCases[] = {
    {"calls as operands", "Function F(a, b) { Return a * 10 + b; } r = F(1, 2) + F(3, 4) * 2;", "80"},
    {"calls in arguments", "Function F(a) { Return a + 1; } r = F(F(F(1)) * 2) * 10;", "70"},
    {"no arguments", "Function G() { Return 7; } Function H(a, b) { Return b; } r = H(1 + G(), 2 * G());", "14"},
    {"fewer arguments than parameters", "Function H(a, b) { Return b; } r = H(1 + 2);", "<omitted>"},
    {"recursion", "Function Fib(n) { if (n < 2) Return n; Return Fib(n - 1) + Fib(n - 2); } r = Fib(12);", "144"},
    {"temporaries grown under a call",
     "Function D(n) { if (n == 0) Return 0; Return 1 + D(n - 1); } r = 2 * D(150) + 1;", "301"},
    {"lone arguments behind one whose call grew the temporaries",
     "Function D(n) { if (n == 0) Return 0; Return 1 + D(n - 1); } Function F(a, b, c) { Return a * 1000 + b * 10 + c; } "
     "n = 7; r = F(D(150), n - 1, n);",
     "150067"},
    {"forms judged under a call",
     "Function H(x) { a = x + 1; b = a * 2; c = b - 3; d = c * c; e = d + a * b; f = e - c; g = f * 2 + d; "
     "h = g - e; i = h + 1; j = i * 2; Return j - h; } r = 1 + H(2) * 2;",
     "65"},
    {"the function looked up before its arguments",
     "Function F(a) { Return 1; } Function G(a) { Return 2; } r = F(F = G) * 10 + F(0);", "12"},
    {"a call in a run of statements",
     "Function F(a) { Return a * 2; } x = 1; y = F(x); z = F(y) + 1; r = z;", "5"},
    {"a call in a loop's body and condition",
     "Function Lim() { Return 4; } Function Inc(v) { Return v + 1; } r = 0; for (i = 0; i < Lim(); i++) r = Inc(r) * 2;",
     "30"},
    {"object and text arguments",
     "Function P() { This.v = 5; } Function F(o, t) { Return o.v + t; } p = New P(); r = 1 + F(p, \"x\");", "15x"},
    {"the temporaries a call leaves",
     "Function F(v) { } y = F(9) * 2; x = 0 + Program.SysDebug(); r = x;", "2"},
    // The scopes of the calls under way drop an object that is deleted, as script objects do.
    {"an object deleted while the scopes of calls hold it",
     "Function P() { This.v = 1; } Function G(o, d) { Var a; a[0] = o; if (d) Delete o; "
     "Return (a[0] == 0) * 10 + (o == 0); } Function F(o) { Var t = o; k = G(o, 1); Return k * 10 + (t == 0); } "
     "x = New P(); y = New P(); r = F(x) * 100 + G(y, 0) * 10 + (x == 0);",
     "11101"},
    // The first form judged in a run starts the steps: its call step is step 0.
    {"a call that is the first step of the first form",
     "Function F(a) { Return a * 10; } if (F(1) + 2 == 12) r = 5; else r = 7;", "5"},
};

TEST(ShortPaths, CallsInFormsComputeWhatTheWalkComputes) { ExpectResults(FormCallCases); }

// The ways a call takes without the general machinery: arguments of one operand or of the sum or
// difference of two, a Return of one operand, the parameter list read once per function, the
// result set by the Return itself.
const ScriptCase CallPathCases[] = {
    {"difference arguments of every operand kind",
     "Function F(a, b, c) { Return a * 100 + b * 10 + c; } n = 5; m = 2; r = F(n - 1, 9 - m, n - m);", "473"},
    {"sum arguments", "Function F(a, b) { Return a * 10 + b; } n = 5; r = F(n + 1, 1 + 2);", "63"},
    {"a sum that wraps", "Function F(a) { Return a; } n = 2147483646; n++; r = F(n + 1);", "-2147483648"},
    {"a difference of a double", "Function F(a) { Return a * 2; } d = 1.25; r = F(d - 1);", "0.5"},
    {"a difference of a text", "Function F(a) { Return a; } t = \"7\"; r = F(t - 1);", "7"},
    {"a sum of a text", "Function F(a) { Return a; } t = \"7\"; r = F(t + 1);", "71"},
    {"a lone double and a lone text", "Function F(a, b) { Return b + a; } d = 0.5; t = \"x\"; r = F(d, t);", "x0.5"},
    {"a lone object argument",
     "Function P() { This.v = 3; } Function F(o) { Return o.v; } p = New P(); r = F(p) * 2 + F(p);", "9"},
    {"a Return of a lone parameter, literal, global and text",
     "g = 4; Function A(x) { Return x; } Function B() { Return 7; } Function C() { Return g; } "
     "Function D() { Return \"d\"; } r = A(1) + B() * 10 + C() * 100 + D();", "471d"},
    {"a Return of a lone double and of an object",
     "Function P() { This.v = 2; } Function A() { Return 1.5; } Function B() { Return New P(); } "
     "o = B(); r = A() + o.v;", "3.5"},
    {"a Return without a value and a function without Return",
     "Function A() { Return; } Function B(x) { x = 2; } r = A() * 10 + B(1) + 1;", "1"},
    {"a Return inside blocks and a loop",
     "Function F(n) { for (i = 0; i < 9; i++) { if (i == n) { { Return i * 3; } } } Return -1; } "
     "r = F(2) * 100 + F(20);", "599"},
    {"a result beside built-in calls in the callee",
     "Function F(a) { Program.SysDebug(); x = a * 2; Program.SysDebug(); Return x; } r = 1 + F(3) * F(4);", "49"},
    {"locals beside the parameters, in recursion",
     "Function F(n, m) { Var t = n * m; if (n == 0) Return t; k = F(n - 1, m + 1); Return k + t; } r = F(3, 1);",
     "10"},
    {"one function called by a statement, a form, a member and New",
     "Function F(a, b) { This.s = a - b; Return a + b; } Function O() { This.F = F; } "
     "F(1, 2); x = F(5, 1) * 10; o = New O(); y = o.F(7, 3); p = New F(9, 4); r = x + y + p.s + o.s;", "79"},
    {"parameters past the slots, with and without arguments",
     "Function F(a, b, c, d, e, f, g, h, i) { Return a + i * 10; } "
     "r = F(1, 2, 3, 4, 5, 6, 7, 8, 9) * 10 + F(3, 0, 0, 0, 0, 0, 0, 0, 2);",
     "933"},
    {"no parameters and an ignored argument", "Function F() { Return 3; } r = F() + F(1 + 1) * 10;", "33"},
    {"the temporaries a lone Return leaves",
     "Function F(v) { Return v; } s = 6; y = F(s); x = 0 + Program.SysDebug(); r = x * 10 + y;", "66"},
    {"the temporaries a sum argument leaves",
     "Function F(v) { } s = 6; y = F(s + 2); x = 0 + Program.SysDebug(); r = x;", "8"},
    {"the temporaries a sum of two names leaves",
     "Function F(v) { } s = 6; t = 3; y = F(s - t); x = 0 + Program.SysDebug(); r = x;", "3"},
    {"a parameter named as the called function",
     "Function F(F) { if (F > 0) Return F; Return 0; } r = F(4) + F(0);", "4"},
    {"a name read again after a call that made a member of its name in the this-object",
     "w = 1; Function Set() { This.w = 5; } "
     "Function Get() { s = 0; for (i = 0; i < 2; i++) { s = s * 10 + w; if (i == 0) Set(); } Return s; } "
     "Function Obj() { This.Set = Set; This.Get = Get; } o = New Obj(); r = o.Get();",
     "15"},
    {"names of a loop read again after each call",
     "Function F(a) { Return a + 1; } t = 0; for (i = 0; i < 5; i++) t = F(t) + i; r = t;", "15"},
};

TEST(ShortPaths, CallsComputeWhatTheGeneralCallComputes) { ExpectResults(CallPathCases); }

// A body that opens with a Return or with a run of statements is entered without the statement
// loop, which takes over when the opening statement does not return: bodies of every opening,
// the run returning from its If or at its end, going on into a loop or to the closing brace, and
// the temporaries each leaves.
const ScriptCase BodyOpeningCases[] = {
    {"a Return of each kind first",
     "Function A() { Return; } Function B(x) { Return x; } Function C(x, y) { Return x * y + 1; } "
     "Function D() { Return \"d\"; } r = A() + B(2) * 10 + C(3, 4) * 100 + D();",
     "1320d"},
    {"a first Return whose value calls, in recursion",
     "Function G(a) { if (a < 1) Return 0; Return F(a - 1) + 1; } Function F(n) { Return G(n) * 2; } r = F(3);",
     "14"},
    {"a first Return of a double, a comparison and a member's text",
     "Function P() { This.t = \"p\"; } Function A(d) { Return d / 4; } Function B(a, b) { Return a < b; } "
     "Function C(o) { Return o.t + 1; } r = A(1.0) + B(1, 2) + C(New P());",
     "1.25p1"},
    {"a run that returns from its If or at its end",
     "Function F(n) { if (n < 1) Return 7; t = n * 2; Return t + 1; } r = F(0) * 100 + F(4);", "709"},
    {"a run that goes on into a loop",
     "Function F(n) { t = n; u = t + 1; for (i = 0; i < n; i++) u = u * 2; Return u; } r = F(3);", "32"},
    {"a run that ends at the closing brace",
     "g = 0; Function F(n) { t = n; g = t * 3; } x = F(2); r = g * 10 + x;", "60"},
    {"an If that starts no run, then a Return",
     "Function F(n) { if (n) { for (i = 0; i < 2; i++) n++; } Return n; } r = F(1) * 10 + F(0);", "30"},
    {"a Switch first", "Function F(n) { Switch (n) { Case 1: Return 5; } Return 9; } r = F(1) * 10 + F(2);", "59"},
    {"a Var first, then a run", "Function F(n) { Var t = n; t = t + 2; Return t; } r = F(3);", "5"},
    {"a semicolon first", "Function F(n) { ; Return n + 1; } r = F(3);", "4"},
    {"a member function's Return of its this-object's member",
     "Function Get() { Return This.v * 2; } Function Obj() { This.v = 4; This.Get = Get; } o = New Obj(); r = o.Get();",
     "8"},
    {"a member function opening with a run",
     "Function Add(d) { if (d < 0) Return This.v; This.v = This.v + d; Return This.v; } "
     "Function Obj() { This.v = 1; This.Add = Add; } o = New Obj(); o.Add(2); r = o.Add(3) * 10 + o.Add(-1);", "66"},
    {"the temporaries a first Return leaves",
     "Function F(a, b) { Return a - b; } y = F(9, 2); x = 0 + Program.SysDebug(); r = x * 10 + y;", "77"},
    {"the temporaries a first run leaves",
     "Function F(a) { t = a + 1; Return t * 2; } y = F(2); x = 0 + Program.SysDebug(); r = x * 10 + y;", "66"},
};

TEST(ShortPaths, BodiesEnteredByTheirOpeningComputeWhatTheLoopComputes) { ExpectResults(BodyOpeningCases); }

// Operands a form leaves to the walk whole (members of variables and of the this-object, read
// or called, and New), among the form's other steps.
#define VECTOR_CLASS \
    "Function Dot(o) { Return This.x * o.x + This.y * o.y; } " \
    "Function V(x, y) { This.x = x; This.y = y; This.Dot = Dot; } "
const ScriptCase WalkedOperandCases[] = {
    {"members read and called",
     VECTOR_CLASS "a = New V(1, 2); b = New V(3, 4); r = a.Dot(b) + 1;", "12"},
    {"a member call whose arguments call and make objects",
     VECTOR_CLASS "Function F(a) { Return a * 2; } a = New V(1, 2); r = 1 + a.Dot(New V(F(1), 0)) * 10;", "21"},
    {"member calls on both sides",
     VECTOR_CLASS "a = New V(1, 2); b = New V(3, 4); r = a.Dot(b) * a.Dot(a) - b.Dot(b);", "30"},
    {"a member of a made object",
     VECTOR_CLASS "p = New V(5, 6); r = p.x * 10 + p.y;", "56"},
    {"the this-object alone", "Function Same(o) { Return o == This; } Function O() { This.Same = Same; } "
     "p = New O(); q = New O(); r = p.Same(p) * 10 + p.Same(q);", "10"},
    {"the temporaries a member call leaves",
     "Function N() { } Function O() { This.N = N; } p = New O(); y = p.N() * 2; x = 0 + Program.SysDebug(); r = x;",
     "2"},
};
#undef VECTOR_CLASS

TEST(ShortPaths, OperandsTheWalkTakesComputeWhatTheWalkComputes) { ExpectResults(WalkedOperandCases); }

// Members of script objects that a form reads itself, of a variable or of the this-object, and
// those it leaves to the walk (missing ones, members of other values).
#define COUNTER_CLASS \
    "Function Add(d) { This.total += d; This.count++; Return This.total * 10 + This.count; } " \
    "Function C() { This.total = 0; This.count = 0; This.Add = Add; } "
const ScriptCase MemberReadCases[] = {
    {"compound assignment and step on members of the this-object",
     COUNTER_CLASS "c = New C(); c.Add(2); r = c.Add(3) + c.total;", "57"},
    {"members of a variable among the form's steps", COUNTER_CLASS "c = New C(); c.Add(4); r = 1 + c.total * c.count;", "5"},
    {"a member holding a text", "Function T() { This.s = 'ab'; } o = New T(); t = o.s; t = t + 'c'; r = o.s + t;", "ababc"},
    {"a member holding an object, read and held",
     COUNTER_CLASS "Function H() { This.c = New C(); } h = New H(); d = h.c; d.Add(7); e = h.c; r = e.total;",
     "7"},
    {"a member changed by a call behind its read",
     "Function P() { This.x = 5; } Function F() { p.x = 9; Return 1; } p = New P(); r = p.x * 10 + F() + p.x;", "60"},
    {"a member assigned from its own read", "Function Up() { This.n = This.n + 1; Return This.n; } "
     "Function N() { This.n = 1; This.Up = Up; } o = New N(); o.Up(); r = o.Up() * 10 + o.n;", "33"},
    {"the this-object of the globals", "x = 4; r = This.x + 1;", "5"},
    {"members across recursion", "Function Down(k) { If (k == 0) Return This.v; Return This.v + Down(k - 1); } "
     "Function D() { This.v = 3; This.Down = Down; } o = New D(); r = 1 + o.Down(2);", "10"},
    {"a member read then made", "Function P() { This.a = 1; } p = New P(); q = p.a + 1; p.b = q; r = p.b * 10 + p.a;",
     "21"},
    {"a variable's member assigned in a loop",
     "Function P() { This.x = 0; } p = New P(); r = 0; for (i = 0; i < 4; i++) { p.x = p.x * 10 + i; r = r + p.x; }", "136"},
    {"a member assigned in a loop, made in the object of a later pass",
     "Function P() { This.x = 1; } Function Q() { } a = New P(); b = New Q(); r = 0; "
     "for (i = 0; i < 2; i++) { o = a; if (i) o = b; o.x = i + 5; r = r * 10 + o.x; }",
     "56"},
    {"a member assigned in a loop's step", "Function P() { This.n = 0; } p = New P(); r = 0; "
     "for (i = 0; i < 3; p.n = p.n + 2) { r = r * 10 + p.n; i++; }", "24"},
    {"chains of members read, stepped and assigned",
     "Function P() { This.x = 1; } Function Q() { This.p = New P(); This.n = 0; } q = New Q(); r = 0; "
     "for (i = 0; i < 3; i++) { q.p.x += i; q.n = q.p.x * 10; q.p.x++; r = r * 100 + q.n + q.p.x; }",
     "123467"},
    {"a chain whose middle member changes object between passes",
     "Function P(v) { This.x = v; } Function Q() { This.p = New P(1); } q = New Q(); r = 0; "
     "for (i = 0; i < 3; i++) { if (i == 1) q.p = New P(5); r = r * 10 + q.p.x; q.p.y = i; }",
     "155"},
    {"a chain of the this-object", "Function P() { This.x = 3; } Function Get() { Return This.p.x * 2; } "
     "Function Q() { This.p = New P(); This.Get = Get; } q = New Q(); r = q.Get() + q.Get();", "12"},
    {"methods of a variable's object and of the this-object called in a loop",
     COUNTER_CLASS "Function Twice(d) { Return This.Add(d) + This.Add(d); } "
     "Function T() { This.total = 0; This.count = 0; This.Add = Add; This.Twice = Twice; } "
     "t = New T(); r = 0; for (i = 0; i < 3; i++) r = r + t.Twice(i) + t.Add(t.Add(1) % 7); r = r * 1000 + t.total;",
     "947023"},
    {"members made by assignments of the this-object, of a variable and at a chain's end",
     "Function P(v) { This.a = v; This.b = This.a * 2; } Function Q() { This.p = New P(0); } q = New Q(); r = 0; "
     "for (i = 0; i < 3; i++) { o = New P(i); q.n = i; q.p.z = q.n + 1; r = r * 100 + o.a * 10 + o.b; } "
     "r = r * 100 + q.n * 10 + q.p.z;",
     "122423"},
    {"array members of the this-object and of a variable, read, stepped and appended to",
     "Function Fill(k) { for (i = 0; i < k; i++) This.a[i] = i * 3; This.a[1]++; Return This.a[k - 1] + This.a[1]; } "
     "Function B() { This.a[0] = 0; This.m[1, 1] = 0; This.Fill = Fill; } b = New B(); r = b.Fill(4); "
     "for (i = 0; i < 3; i++) { b.m[i, 1] = i + 1; b.a[i] += b.m[i, 1]; r = r * 10 + b.a[i]; }",
     "13169"},
    {"an array member made by its first element's assignment, then read",
     "Function P() { } p = New P(); r = 0; for (i = 0; i < 3; i++) { p.list[i] = i + 4; r = r * 10 + p.list[i]; }", "456"},
    {"singletons' members called and read in a loop",
     "r = 0; for (i = 0; i < 4; i++) { r = r * 10 + Program.GetRed(Program.GetRGB(i + 1, 2, 3)) + Program.IsNumber('x'); "
     "r = r + Program.EventsEnabled() - 1; }", "1234"},
    {"events run by a singleton's call inside a run",
     "Function H(c, m, t, col, l) { n = n + c; } n = 0; Program.OnError = H; r = 0; "
     "for (i = 0; i < 3; i++) { x = Program.GetArrayDimensionSize(5, 0); Program.Wait(1); r = r * 10 + i; } r = r * 1000 + n;",
     "12138"},
    {"the temporaries a member read leaves", "Function P() { This.x = 3; } p = New P(); y = p.x * 2; x = 0 + Program.SysDebug(); r = y;",
     "6"},
};
#undef COUNTER_CLASS

TEST(ShortPaths, MembersOfScriptObjectsReadAsTheWalkReadsThem) { ExpectResults(MemberReadCases); }

TEST(ShortPaths, BlockVariablesDieAfterADeeperBlockEnded)
{
    // The inner blocks' ends lower the globals' deepest depth; variables made deeper again
    // afterwards must still go with their blocks.
    ScriptRun run = RunScript("{ { a = 1; } } keep = 2; { { c = 3; { d = 4; } e = 5; } } "
                              "for (i = 0; i < 2; i++) { f = i; }");
    ASSERT_EQ(run.code, 0) << run.message;
    for (const char* gone : {"a", "c", "d", "e", "f"})
        EXPECT_EQ(run.Global(gone), "<none>") << gone;
    EXPECT_EQ(run.Global("keep"), "2");
}

// A block's variable that alone is as deep as the block goes without a walk of its table; two
// or more made at that depth, or one beside deeper parameters, go by the walk.
struct BlockEnd {
    const char* script;
    const char* gone;  // names that end with their blocks, each one letter
};
const BlockEnd BlockEnds[] = {
    {"{ a = 1; b = 2; } keep = 3;", "ab"},
    {"{ a = 1; { b = 2; } c = 3; } keep = 3;", "abc"},
    {"for (i = 0; i < 3; i++) { t = i; { u = t; } } keep = 3;", "tu"},
    {"x = 0; { t = 1; } { u = 2; v = u; } keep = 3;", "tuv"},
    {"{ { a = 1; } b = 2; { c = b; d = c; } } keep = 3;", "abcd"},
    {"Function P() { This.v = 1; } { o = New P(); { w = o; } } keep = 3;", "ow"},
    {"Function F(p) { { q = p; w = q; } { z = p; } Return p; } { y = F(1); } keep = F(3);", "y"},
    // A lone block variable's record kept while other globals are made, and made again in it.
    {"{ t = 1; } c = 1; d = 1; e = 1; f = 1; g = 1; h = 1; k = 1; m = 1; n = 1; { t = 2; c = t + 1; } keep = c;", "t"},
    {"{ t = 1; } { u = 2; } { t = 3; u = t; } keep = 3;", "tu"},
    {"for (i = 0; i < 3; i++) { { t = i; } a = i; b = a; c = b; d = c; e = d; f = e; g = f; h = g; } keep = 3;",
     "tabcdefgh"},
};

TEST(ShortPaths, ABlocksNewestVariableGoesAloneOnlyWhenAloneThatDeep)
{
    for (const BlockEnd& c : BlockEnds) {
        ScriptRun run = RunScript(c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        for (const char* letter = c.gone; *letter; ++letter) {
            const char name[] = {*letter, 0};
            EXPECT_EQ(run.Global(name), "<none>") << c.script << ": " << name;
        }
        EXPECT_EQ(run.Global("keep"), "3") << c.script;
    }
}

TEST(ShortPaths, NamesFindWhatAFreshLookupFinds) { ExpectResults(LookupCases); }

TEST(ShortPaths, TwoOperandExpressionsComputeWhatTheOperatorLoopComputes) { ExpectResults(ShortExpressionCases); }

TEST(ShortPaths, LongerExpressionsComputeWhatTheOperatorLoopComputes) { ExpectResults(LongExpressionCases); }

TEST(ShortPaths, OperatorsComputeWhatTheirHandlersCompute) { ExpectResults(OperatorCases); }

TEST(ShortPaths, BlockVariablesAmongManyGlobalsDieWithTheirBlock) { ExpectResults(ManyGlobalsCases); }

TEST(ShortPaths, AssignmentsLeaveTheirValueAndIndependentCopies) { ExpectResults(AssignmentCases); }

TEST(ShortPaths, CopiesOfATextStayApartWhenOneChanges) { ExpectResults(SharedTextCases); }

TEST(ShortPaths, TemporariesHoldWhatTheGeneralWayLeaves) { ExpectResults(StaleTemporaryCases); }

TEST(ShortPaths, NotANumberAnswersTakeTheLeftOperand) { ExpectResults(NotANumberCases); }

TEST(ShortPaths, SwitchesInLoopsTakeTheLabelTheWalkTakes) { ExpectResults(SwitchCases); }

TEST(ShortPaths, RunsOfStatementsComputeWhatTheStatementsCompute) { ExpectResults(RunCases); }

TEST(ShortPaths, ReturnsEndRunsAsTheyEndTheStatementLoop) { ExpectResults(ReturnRunCases); }

TEST(ShortPaths, NumbersStoredIntoElementsStayWhereTheyAreStored) { ExpectResults(ElementStoreCases); }

TEST(ShortPaths, LoopBodiesRunAsRunsComputeWhatTheLoopComputes) { ExpectResults(LoopRunCases); }

// Housekeeping falls after every slice of statements, inside runs too: a program stopped by its
// statement budget stops after the same statement either way.
TEST(ShortPaths, RunsOfStatementsKeepTheHousekeepingSchedule)
{
    const char* const scripts[] = {
        "a = 0; b = 0; c = 0; while (a < 100000000) { a++; b += a; c = b - a; }",
        "a = 0; b = 0; while (a < 100000000) { a = a + 1; b = b + a; c = a * b; d = c % 7; e = d + 1; f = e; }",
        "a = 0; b = 0; t = 0; while (a < 100000000) { a = a + 1; { b = b + a; u = b; t = u; } b = t - 1; }",
        "a = 0; while (a < 100000000) a++;",
        "b = 0; for (i = 0; i < 100000000; i++) { b = b + i; c = b % 3; }",
        // One statement a line, so that the line the run stops at shows.
        "a = 0;\nwhile (a < 100000000) {\n  a & 3;\n  a++;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i += 1) {\n  b = b + i;\n  c = b % 3;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 3) {\n    b = b + i;\n  }\n}",
        "b = 0;\nc = 0;\nwhile (b < 100000000) {\n  b++;\n  if (b % 2) {\n    c = b;\n  }\n  d = c;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  Switch (i % 3) {\n    Case 0:\n      b++;\n      Break;\n"
        "    Case 1:\n      b--;\n    Default:\n      b += 2;\n  }\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  Var t = i % 3;\n  b = b + t;\n}",
        // If without Else on one statement: amid a run, last in a loop's body, in a block, before
        // a Return, declaring, and before a statement that ends the run.
        "b = 0;\nc = 0;\nwhile (b < 100000000) {\n  b++;\n  if (b % 2)\n    c = b;\n  d = c;\n}",
        "b = 0;\nc = 0;\nwhile (b < 100000000) {\n  b++;\n  if (b % 3)\n    c++;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  {\n    if (i % 2)\n      b += i;\n    b--;\n  }\n}",
        "Function F(n) {\n  t = n;\n  if (t % 2)\n    t++;\n  Return t + 1;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "r = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 2)\n    Var t = i;\n  r = r + 1;\n}",
        "b = 0;\nwhile (b < 100000000) {\n  b++;\n  if (b % 2)\n    c = b;\n  Program.SysDebug();\n}",
        // If with Else on one statement: amid a run and last in a loop's body.
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 3)\n    b++;\n  else\n    b--;\n  c = b;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  c = b;\n  if (i % 3)\n    b++;\n  else\n    b += 2;\n}",
        // If with Else: blocks, lone statements, a chain of them and a Return.
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 3) {\n    b = b + i;\n  } else {\n    b--;\n    b++;\n  }\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 5 == 1)\n    b += 3;\n  else if (i % 5 == 2)\n    b += 4;\n"
        "  else\n    b += 5;\n}",
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  if (i % 5 == 1)\n    b += 3;\n  else if (i % 5 == 2)\n    b += 4;\n"
        "  else {\n    b += 5;\n  }\n}",
        "Function F(n) {\n  if (n < 2)\n    Return n;\n  else\n    Return F(n - 1) + F(n - 2);\n}\nr = F(40);",
        // A For whose condition computes its bound, with a block variable made in its If.
        "b = 0;\nfor (i = 0; i < 100000000; i++) {\n  for (j = 0; j < 9 - i % 3; j++) {\n    if (j % 2) {\n"
        "      t = j;\n      b = b + t;\n    }\n  }\n}",
        "r = 0;\nfor (i = 2; i <= 100000000; i++) {\n  if (i % 5) {\n    r++;\n    j = i + i;\n"
        "    while (j <= 40) {\n      j += i;\n    }\n  }\n}",
        // Bodies entered by their opening Return or run, in recursion.
        "Function F(n) {\n  Return n + 1;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "Function F(n) {\n  t = n;\n  u = t + 1;\n  Return u;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "Function P(x, y) {\n  if (x == 0 || y == 0)\n    Return 1;\n  Return P(x - 1, y) + P(x, y - 1);\n}\nr = P(30, 30);",
        // Bodies whose loop follows a statement; with events off, housekeeping after every statement.
        "Function F(n) {\n  i = 0;\n  while (i < 3)\n    i++;\n  Return n + i;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "Function F(n) {\n  t = n;\n  for (i = 0; i < 3; i++)\n    t++;\n  Return t;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "Program.DisableEvents();\nFunction F(n) {\n  i = 0;\n  while (i < 3)\n    i++;\n  Return n + i;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
        "Program.DisableEvents();\nFunction F(n) {\n  t = n;\n  for (i = 0; i < 3; i++)\n    t++;\n  Return t;\n}\nr = 0;\nwhile (r < 100000000)\n  r = F(r);",
    };
    for (uint64_t budget : {40, 95, 1000, 1001, 1002}) {
        for (const char* script : scripts) {
            auto quickly = [budget](CInterpretor& interpretor) { interpretor.SetStatementBudget(budget); };
            auto generally = [budget](CInterpretor& interpretor) {
                interpretor.SetStatementBudget(budget);
                interpretor.SetShortWays(false);
            };
            ScriptRun quick = RunScript(script, "", nullptr, quickly);
            ScriptRun slow = RunScript(script, "", nullptr, generally);
            EXPECT_EQ(quick.code, 129) << script;
            EXPECT_EQ(quick.code, slow.code) << script;
            EXPECT_EQ(quick.line, slow.line) << script << " after " << budget;
            EXPECT_EQ(quick.Globals(), slow.Globals()) << script << " after " << budget;
        }
    }
}

// A For pass whose step and test take the short way, beside the While loop that steps and
// tests the same way through the general one: the same results, the same errors and the same
// temporaries left behind (read back through a member that sets no result).
struct LoopPair {
    const char* name;
    const char* forLoop;
    const char* whileLoop;
};

const LoopPair ForPassCases[] = {
    {"increment against a literal", "s = 0; for (i = 0; i < 5; i++) s = s + i;",
     "s = 0; i = 0; while (i < 5) { s = s + i; i++; }"},
    {"decrement against a literal", "s = 0; for (i = 5; i >= 0; i--) s = s * 2 + i;",
     "s = 0; i = 5; while (i >= 0) { s = s * 2 + i; i--; }"},
    {"bound in a variable", "n = 4; s = 0; for (i = 0; i < n; i++) s = s + i;",
     "n = 4; s = 0; i = 0; while (i < n) { s = s + i; i++; }"},
    {"bound changed by the body", "n = 9; s = 0; for (i = 0; i < n; i++) { s++; n = n - 2; }",
     "n = 9; s = 0; i = 0; while (i < n) { s++; n = n - 2; i++; }"},
    {"test on another variable", "j = 0; s = 0; for (i = 0; j != 3; i++) { j = i; s = s + j; }",
     "j = 0; s = 0; i = 0; while (j != 3) { j = i; s = s + j; i++; }"},
    {"step wraps at the integer limit", "s = 0; for (i = 2147483646; i > 0; i++) s++;",
     "s = 0; i = 2147483646; while (i > 0) { s++; i++; }"},
    {"stepped variable holding a double", "s = 0; for (i = 0.5; i < 3; i++) s = s + i;",
     "s = 0; i = 0.5; while (i < 3) { s = s + i; i++; }"},
    {"bound holding a text", "s = 0; for (i = 0; i < \"3\"; i++) s = s + 1;",
     "s = 0; i = 0; while (i < \"3\") { s = s + 1; i++; }"},
    {"bound holding a double", "b = 2.5; s = 0; for (i = 0; i <= b; i++) s = s + 1;",
     "b = 2.5; s = 0; i = 0; while (i <= b) { s = s + 1; i++; }"},
    {"literal on the left", "s = 0; for (i = 0; 3 > i; i++) s = s + 1;",
     "s = 0; i = 0; while (3 > i) { s = s + 1; i++; }"},
    {"stepped variable on the right", "k = 3; s = 0; for (i = 0; k > i; i++) s = s + i;",
     "k = 3; s = 0; i = 0; while (k > i) { s = s + i; i++; }"},
    {"decrement against a variable", "k = 2; s = 0; for (i = 6; i != k; i--) s = s * 10 + i;",
     "k = 2; s = 0; i = 6; while (i != k) { s = s * 10 + i; i--; }"},
    {"two loops of the same shape on other variables",
     "s = 0; for (i = 0; i < 3; i++) { for (j = 5; j >= i; j--) s++; }",
     "s = 0; i = 0; while (i < 3) { j = 5; while (j >= i) { s++; j--; } i++; }"},
    {"bound made inside the loop", "s = 0; for (i = 0; i < k; i++) s++;",
     "s = 0; i = 0; while (i < k) { s++; i++; }"},
    {"step variable deleted by the body",
     "s = 0; for (i = 0; i < 3; i++) { s++; if (s == 2) { Delete i; } }",
     "s = 0; i = 0; while (i < 3) { s++; if (s == 2) { Delete i; } i++; }"},
    // Tests that only begin with a variable compared with a lone operand: the step alone is
    // done the short way.
    {"computed bound", "n = 6; s = 0; for (i = 0; i < n - 1 - s; i++) s++;",
     "n = 6; s = 0; i = 0; while (i < n - 1 - s) { s++; i++; }"},
    {"bound times a literal", "s = 0; for (i = 0; i < 2 * 3; i++) s = s + i;",
     "s = 0; i = 0; while (i < 2 * 3) { s = s + i; i++; }"},
    {"comparison joined to another", "s = 0; for (i = 10; i > 0 && s < 4; i--) s++;",
     "s = 0; i = 10; while (i > 0 && s < 4) { s++; i--; }"},
    {"bound in parentheses after the lone operand", "s = 0; for (i = 0; i < 1 + (2 * 2); i++) s++;",
     "s = 0; i = 0; while (i < 1 + (2 * 2)) { s++; i++; }"},
    {"tested variable holding a double", "d = 0.5; s = 0; for (i = 0; d < 3; i++) { d = d + 1; s++; }",
     "d = 0.5; s = 0; i = 0; while (d < 3) { d = d + 1; s++; i++; }"},
    {"bound a text then computed", "t = \"4\"; s = 0; for (i = 0; i < t + 0; i++) s++;",
     "t = \"4\"; s = 0; i = 0; while (i < t + 0) { s++; i++; }"},
    {"bound never set", "s = 0; for (i = 0; i < m; i++) s++;",
     "s = 0; i = 0; while (i < m) { s++; i++; }"},
    {"bound never set, then computed", "s = 0; for (i = 0; i < m - 1; i++) s++;",
     "s = 0; i = 0; while (i < m - 1) { s++; i++; }"},
    // Passes of braced bodies, which run as runs, whose names are found other than by the
    // cache's stamp: parameters in their slots, a call's locals, members of the this-object,
    // names read after a call, a global made again.
    {"bound a parameter", "Function F(n) { t = 0; for (i = 0; i < n; i++) { t = t + i; } Return t; } s = F(4) * 10 + F(2);",
     "Function F(n) { t = 0; i = 0; while (i < n) { t = t + i; i++; } Return t; } s = F(4) * 10 + F(2);"},
    {"stepped variable a parameter", "Function F(i) { t = 0; for (; i < 5; i++) { t++; } Return t; } s = F(1) * 10 + F(3);",
     "Function F(i) { t = 0; while (i < 5) { t++; i++; } Return t; } s = F(1) * 10 + F(3);"},
    {"stepped variable a local of the call",
     "Function F(n) { Var t = 0; Var k = 0; for (k = 0; k < n; k++) { t = t + 2; } Return t; } s = F(3) + F(1); i = 0;",
     "Function F(n) { Var t = 0; Var k = 0; while (k < n) { t = t + 2; k++; } Return t; } s = F(3) + F(1); i = 0;"},
    {"bound a member of the this-object, for two objects",
     "Function Count() { t = 0; for (i = 0; i < n; i++) { t++; } Return t; } Function Obj(m) { This.n = m; This.Count = Count; } "
     "p = New Obj(3); q = New Obj(5); s = p.Count() * 10 + q.Count();",
     "Function Count() { t = 0; i = 0; while (i < n) { t++; i++; } Return t; } Function Obj(m) { This.n = m; This.Count = Count; } "
     "p = New Obj(3); q = New Obj(5); s = p.Count() * 10 + q.Count();"},
    {"body calls a function", "Function G(x) { Return x + 1; } s = 0; for (i = 0; i < 4; i++) { s = G(s) + i; }",
     "Function G(x) { Return x + 1; } s = 0; i = 0; while (i < 4) { s = G(s) + i; i++; }"},
    {"bound a global, then a local of the same name",
     "n = 5; Function F(k) { if (k) Var n = 2; t = 0; for (i = 0; i < n; i++) { t++; } Return t; } s = F(0) * 10 + F(1);",
     "n = 5; Function F(k) { if (k) Var n = 2; t = 0; i = 0; while (i < n) { t++; i++; } Return t; } s = F(0) * 10 + F(1);"},
    {"bound deleted by the body", "m = 3; s = 0; for (i = 0; i < m; i++) { s++; if (s == 2) { Delete m; } }",
     "m = 3; s = 0; i = 0; while (i < m) { s++; if (s == 2) { Delete m; } i++; }"},
    {"step down before a computed bound", "n = 2; s = 0; for (i = 9; i > n * 2; i--) { s = s * 10 + i; }",
     "n = 2; s = 0; i = 9; while (i > n * 2) { s = s * 10 + i; i--; }"},
    {"stepped double before a computed bound", "s = 0; for (i = 0.5; i < 2 + 1; i++) { s = s + i; }",
     "s = 0; i = 0.5; while (i < 2 + 1) { s = s + i; i++; }"},
    {"stepped parameter before a computed bound",
     "Function F(i, n) { t = 0; for (; i < n - 1; i++) { t++; } Return t; } s = F(0, 5) * 10 + F(2, 4);",
     "Function F(i, n) { t = 0; while (i < n - 1) { t++; i++; } Return t; } s = F(0, 5) * 10 + F(2, 4);"},
    {"stepped variable made a text by the body before a computed bound",
     "s = 0; for (i = 0; i < 3 + 0; i++) { s++; if (s == 2) { i = \"2\"; } }",
     "s = 0; i = 0; while (i < 3 + 0) { s++; if (s == 2) { i = \"2\"; } i++; }"},
    {"bound a block variable made again by each pass",
     "s = 0; for (i = 0; i < 9; i++) { { m = 3 - i % 2; for (j = 0; j < m; j++) { s++; } } }",
     "s = 0; i = 0; while (i < 9) { { m = 3 - i % 2; j = 0; while (j < m) { s++; j++; } } i++; }"},
};

TEST(ShortPaths, ForPassesDoWhatTheGeneralWayDoes)
{
    const char* tail = " x = Program.SysDebug(); r = s + \"/\" + i + \"/\" + x;";
    for (const LoopPair& c : ForPassCases) {
        ScriptRun quick = RunScript(std::string(c.forLoop) + tail);
        ScriptRun general = RunScript(std::string(c.whileLoop) + tail);
        EXPECT_EQ(quick.code, general.code) << c.name << ": " << quick.message;
        EXPECT_EQ(quick.Global("r"), general.Global("r")) << c.name;
        EXPECT_EQ(quick.Global("s"), general.Global("s")) << c.name;
    }
}

TEST(ShortPaths, VariableGoneWithItsBlockIsNotFoundThroughTheCache)
{
    // The token reads w once while it lives; the second time the loop that made it has ended
    // and nothing made it again: the name is unset (error 41 in arithmetic).
    ScriptRun run = RunScript(
        "r = 0; for (i = 0; i < 2; i++) { j = 0; while (j < 1) { if (i == 0) w = 5; r = w + 1; j++; } }");
    EXPECT_EQ(run.code, 41) << run.message;
    EXPECT_EQ(run.Global("r"), "6");

}

// Shapes whose run ends in an error: the short ways must raise the same error on the same line
// and leave the same globals behind.
const char* const ErrorShapes[] = {
    "Function P() {\n  This.v = 1;\n  This.w = This.q + 1;\n  This.x = 2;\n}\np = New P();",
    "r = 0;\nfor (i = 0; i < 2; i++) {\n  r = Program.NoSuchMember(\n    i);\n}",
    "Function H(c, m, t, col, l) { n = c; }\nr = 0;\nfor (i = 0; i < 2; i++) {\n  r = (Program.OnError = H);\n}\nr = n;",
    "r = 0;\nfor (i = 0; i < 2; i++) {\n  r = r + Program.GetArrayDimensionSize(\n    i, 0);\n}",
    "r = 0;\nfor (i = 0; i < 2; i++) {\n  r = r + Program.GetRGB(\n    1, 2\n  ) + u;\n}",
    "p = 5;\nfor (i = 0; i < 2; i++) {\n  r = p.a[i];\n}",
    // A name compared with a text literal: a number, an unset name, an object.
    "x = \"k\";\nfor (i = 0; i < 3; i++) {\n  if (i == 1) x = 4;\n  r = (x == \"4\") + (x < \"m\");\n}\ny = (q == \"a\");",
    "Function P() { This.v = 1; }\nx = New P();\nr = (x == \"a\");",
    // Assignments group from the left: a name before the second `=` is read, not assigned.
    "s = \"a\";\ni = s = \"b\";\nr = i;",
    "s = \"a\"; t = \"b\";\nr = s + t = \"c\";",
    "s = \"a\";\nr = -s = 1;",
    // A member behind New's arguments, which the walk leaves to the statement that follows.
    "Function Vec(x) { This.x = x; }\nw = New Vec(3).x;\nr = 1;",
    "Function Vec(x) { This.x = x; This.F = Vec; }\nfor (i = 0; i < 2; i++) {\n  w = New Vec(i).F(2);\n}\nr = 1;",
    "Function P() { This.a = 3; }\np = New P();\nfor (i = 0; i < 2; i++) {\n  r = p.a[i] + 1;\n}",
    "Function P() { This.a[0] = 1; }\np = New P();\nfor (i = 0; i < 3; i++) {\n  r = p.a[0];\n  if (i == 1) p = 'text';\n}",
    "Function P() { This.m = 3; }\np = New P();\nfor (i = 0; i < 2; i++) {\n  r = p.m(i, i + 1);\n}",
    "Function M(x) { Return x; }\nFunction P() { This.m = M; }\np = New P();\nfor (i = 0; i < 3; i++) {\n  r = p.m(i);\n  if (i == 1) p = 5;\n}",
    "Function Q() { This.p = 4; }\nq = New Q();\nfor (i = 0; i < 2; i++) {\n  r = q.p.x;\n}",
    "Function P() { This.x = 1; }\nFunction Q() { This.p = New P(); }\nq = New Q();\n"
    "for (i = 0; i < 3; i++) {\n  q.p.x = i;\n  if (i == 1) q.p = 'text';\n}",
    "p = 5;\nfor (i = 0; i < 2; i++) {\n  p.x = 1;\n}",
    "s = 'ab';\nfor (i = 0; i < 2; i++) {\n  s.Length = 1;\n}",
    "Function P() { This.x = 1; }\np = New P();\nfor (i = 0; i < 3; i++) {\n  p.x = i;\n  if (i == 1) p = 0;\n}",
    "a[1] = 2;\nx = 1;\nr = a[2] + 1;",
    "n = 3;\nr = n.x;",
    "f = 3;\nr = f();",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { w = i; }\n  r = r + w;\n}",
    "Function F(a) { Return a + b; }\nb = 1;\nr = F(1);\nDelete b;\nr = F(2);",
    "Function P() { This.v = 1; }\no = New P();\nr = o.v;\nr = o.w + 1;",
    "r = 0;\nwhile (r < 5) r += 2;\nr++;\nq = r + u;",
    "a[0] = 1;\na[1] = 2;\ni = 0;\nwhile (i < 5 && a[i] > 0) {\n  i++;\n}",
    "r = 0;\nfor (i = 0; i < 9; i += u) {\n  r++;\n}",
    "i = 0;\nwhile (i < 400) {\n  i++;\n  t = i;\n}\nr = t;",
    "r = 0;\nif (u) {\n  r = 1;\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  Switch (i) {\n    Case 3:\n      r = r +\n        q;\n    Default:\n      r++;\n  }\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  Switch (i - 4 + u * 0) {\n    Case 1:\n      r++;\n  }\n}",
    "r = 0;\nfor (i = 1; i < 5; i++) {\n  Switch (s = i % 2) {\n    Case 1:\n      r++;\n      Break;\n  }\n  r = r + s;\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  Switch (u) {\n    Case 3:\n      r++;\n  }\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  if (i > 2) {\n    r = r +\n      q;\n  }\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  if (i > 2) {\n    t = i;\n  }\n  if (i > 3) {\n    r = r + t;\n  }\n}",
    "m[1, 1] = 4;\nr = m[1, 1] * m[1, 2];",
    "r = 1;\nr = r + (t = 2) * t;\nr -= q;",
    // A name that finds no variable, read where each quick way reads operands.
    "a[0] = 1;\nx = 2;\nr = a[u];",
    "Function F(v, w) { Return v; }\nr = F(1, u);",
    "r = 1;\nr = u.Length();",
    "s = 4;\nx = s;\ny = u;",
    "x = 3;\nr = x + u * 2;",
    // Errors in a body's opening Return and run, and in the statements behind the run.
    "Function F(a) {\n  Return a +\n    u;\n}\nr = F(1);",
    "Function F(a) {\n  t = a;\n  Return t * u;\n}\nr = F(1);",
    "Function F(a) {\n  if (a > u) Return 1;\n  Return 2;\n}\nr = F(1);",
    "Function F(a) {\n  t = a;\n  w = t;\n  for (i = 0; i < 2; i++) w = w + q;\n}\nr = F(1);",
    // A parameter's slot read where it stands and after its call ended.
    "Function F(a, b) {\n  Return a + b * u;\n}\nr = F(1, 2);",
    "Function F(a) {\n  Return a;\n}\nr = F(1);\nr = r + a;",
    // A call's block variables read after their block.
    "Function F(p) {\n  { q = p; w = q; }\n  Return p + w;\n}\nr = F(2);",
    "Function F(p) {\n  { { q = p; } w = q; }\n  Return p;\n}\nr = F(2);",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { t = i; }\n  r = r + t;\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { t = i; }\n  { r = r + t; }\n}",
    "Function F() { Return t; }\nr = 0;\nfor (i = 0; i < 3; i++) {\n  { t = i; r = r + F(); }\n  r = r + F();\n}",
    // Errors inside longer expressions, each on its own line.
    "x = 1;\ny = 2;\nx = y = 5;",
    "a = 1;\nb = 1;\nc = ++a + b++ * 2;",
    "m[1, 1] = 0;\nm[0, 2] = 1;\nr = m[0, 2] + m[1, 1] * 2;",
    "r = 1 + 2;\nr = r * (3 + u) - 1;\nr = 0;",
    "r = 1;\nr = r + ++u * 2;\nr = 0;",
    "a[1] = 1;\nr = 1 + a[1 + 1] * 2;",
    "a[1] = 1;\nr = 2 - (a[0] += 1 + 1);",
    "r = 2;\nr = r + 1 / (r - 2);",
    "x = 1;\nr = x + (x + 1)++;",
    "a[1] = 'ab';\nr = 1 + a[1] * (2 + a[1]);",
    // Elements read as each operand of an expression.
    "a[1] = 1;\nr = 2 * a[a[1]] + a[1];\nr = r + a[4];",
    "a[0] = \"ab\";\nr = a[0].Length() + a[0];\nr = 1 - a[0].Nothing();",
    "m[1, 1] = 2;\nr = 1 + m[1, 1] * m[1, 1];\nr = m[1, 1] - m[2, 1];",
    // Elements read and appended where the last index is read: set ones inside the sizes of one
    // or two dimensions, appended ones across the storage's blocks, and every other case.
    "a[0] = 0;\nfor (i = 1; i < 40; i++) a[i] = i * 2;\nr = a[39] + a[16] + a[17];\nr = r + a[40];",
    "a[0] = 1;\na[2] = 3;\nr = a[0] + a[2];\nr = r + a[1];",
    "a[0] = 0;\nb = a;\nfor (i = 1; i < 20; i++) a[i] = i;\nr = b[19] + a[19];\nr = r + b[20];",
    "a[0] = 1;\ni = 1;\na[i] = a[i - 1] + 1;\na[i + 1] = a[i] * 3;\nr = a[2];\nr = a[i + 2];",
    // An index of a name plus or minus a literal: appended to, past the end, below 0, wrapped,
    // of a name that holds no integer or none at all, the last of two.
    "a[0] = 0;\nfor (j = 0; j < 3; j++) a[j + 1] = a[j] + 2;\nr = a[3];\nr = a[j - 5];",
    "a[0] = 1;\na[1] = 2;\nj = 0;\nr = a[j + 1] * 10 + a[j - 0];\nr = r + a[j + 2];",
    "a[0] = 1;\nj = 2147483647;\nr = a[j - 2147483647];\nr = a[j + 1];",
    "a[1] = 3;\nd = 0.5;\nt = '0';\nr = a[d + 1] + a[t + 1];\nr = r + a[u + 1];",
    "m[2, 2] = 1;\ni = 1;\nm[i, i + 1] = 4;\nr = m[1, 2] + m[i, i - 1];\nr = r + m[i, i + 2];",
    "a[0] = 'ab';\na[1] = 2;\nr = a[1] + a[0];\nr = a[-1];",
    "a[0] = 1;\na[-1] = 2;",
    "a[0] = 1;\nd = 0.5;\na[d + 1] = 4;\nr = a[1] + a[d];\nr = a['1'] + a[u];",
    "a[1] = 2;\nr = a[1];\nr = r + a[1, 1];",
    "m[1, 1] = 2;\nr = m[1, 1];\nr = r + m[1];",
    "x = 5;\nx[1] = 3;\nr = x[1];\nr = r + x[0];",
    "m[2, 2] = 1;\nm[0, 1] = 5;\nr = m[0, 1] + m[2, 2];\nr = r + m[3, 0];",
    "m[0, 0] = 0;\nfor (i = 1; i < 5; i++) m[i, i] = i;\nr = m[4, 4] + m[1, 1];\nr = r + m[1, 2];",
    "a[0] = 5;\na[0] += 2;\nr = a[0];\na[1] += 1;",
    "a[0] = 5;\na[1]++;",
    // An array made by its first element's assignment, in a temporary that a lone name left
    // linked to its variable; then a member's result stepped in such a temporary.
    "x = 1;\nx;\nb[1] = 7;\nr = x * 10 + b[1];",
    "a[0] = \"ab\";\nx = 1;\nx;\na[0].Length()++;\nr = x;",
    // Block variables among enough globals to be listed: each gone with its block.
    "g0 = 0; g1 = 0; g2 = 0; g3 = 0; g4 = 0; g5 = 0; g6 = 0; g7 = 0; g8 = 0; g9 = 0;\n"
    "h0 = 0; h1 = 0; h2 = 0; h3 = 0; h4 = 0; h5 = 0; h6 = 0; h7 = 0; h8 = 0; h9 = 0;\n"
    "r = 0;\nfor (i = 0; i < 4; i++) {\n  a1 = i;\n  { b1 = a1 * 10; { c1 = b1 + 1; r = r + c1; } q = c1; }\n}",
    "g0 = 0; g1 = 0; g2 = 0; g3 = 0; g4 = 0; g5 = 0; g6 = 0; g7 = 0; g8 = 0; g9 = 0;\n"
    "h0 = 0; h1 = 0; h2 = 0; h3 = 0; h4 = 0; h5 = 0; h6 = 0; h7 = 0; h8 = 0; h9 = 0;\n"
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { t = i; u = t + 1; v = u; }\n  r = r + v;\n}",
    // Divisions by zero and unset operands where the operators take their short ways.
    "a = 7;\nb = 0;\nr = a / b;",
    "a = 7;\nb = 0;\nr = a % b;",
    "d = 1.5;\ne = 0.0;\nr = d / e;",
    "d = 1.5;\nr = d % 0.0;",
    "x = 5;\nz = 0;\nx /= z;",
    "x = 5;\nz = 0;\nx %= z;",
    "a = 7;\nr = a / 0;",
    "a = 7;\nr = a % 0;",
    "t = \"12\";\nr = (t % 5) + (t & 4);",
    "x = 5;\nx *= u;",
    // Errors in the later statements of a run, each on its own line.
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  a = i;\n  b = a + 1;\n  r = r + b / (2 - i);\n  c = r;\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) { a = i; b = a + 1;\n  c = b + q; }",
    "a[0] = 1;\nx = 1; y = a[x]; z = 2;",
    "x = 1; y = 2;\nz = x + y; w = z++ + (x + y)++;\nv = 1;",
    // Errors in a Return's expression that ends a run, and a Return outside a function.
    "Function F(a) {\n  if (a) Return a / 0;\n  Return 1;\n}\nr = F(2);",
    "Function F(a) {\n  if (a > 1) Return 1;\n  Return a +\n    u;\n}\nr = F(1);",
    "Function F(a) {\n  t = a;\n  Return t * F(q);\n}\nr = F(1);",
    "r = 1;\nif (r) Return r + 1;\nr = 5;",
    "Function F(a) {\n  if (a) Return q;\n  Return 1;\n}\nr = F(2);",
    // Errors in a Switch's selector and in the cases a label leads to.
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  Switch (i + u) { Case 1: r = 1; }\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  Switch (i) {\n    Case 0: r++; Break;\n    Case 2: r = r / 0;\n  }\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  Switch (i) {\n    Case 0: Break;\n    Default: r = r + q;\n  }\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  Switch (i) {\n    Case 1: Continue;\n  }\n  r++;\n}",
    // Errors of calls inside expressions: the name, its value, an argument, the callee, the
    // argument lists nested too deep, the calls nested too deep.
    "r = 1;\nr = r + G(2);",
    "g = 3;\nr = 1 + g(2);",
    "Function F(a) { Return a; }\nr = 1 + F(2, u + 1);",
    "Function F(a) {\n  Return a / 0;\n}\nr = 1 + F(2);",
    "Function F(a) { Return a; }\nr = 1 + F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(F(1)))))))))))))))));",
    "Function D(n) { Return 1 + D(n + 1); }\nr = D(0);",
    "Function F(a) { Return a; }\nr = 1 + F(u - 1);",
    "Function F(a) { Return a; }\nr = 1 + F(2, 3 - u);",
    "Function F(a) {\n  Return q;\n}\nr = F(1);",
    "Function F(a) {\n  x = a;\n  Return a.v;\n}\nr = F(1);",
    // Errors of members that a form leaves to the walk.
    "Function V() { This.x = 1; }\np = New V();\nr = 1 + p.y;",
    "n = 3;\nr = 1 + n.x;",
    "r = 1;\nr = r + q.x * 2;",
    "Function V() { This.x = 1; }\np = New V();\nr = 2 * p.F(1);",
    "r = 1;\nr = r + New U(1);",
    "t = \"abc\";\nr = 1 + t.Length();",
    "Function P() { This.x = 1; }\np = New P();\nr = p.x;\nDelete p;\nr = r + p.x;",
    "Function F() { Return This.y; }\nFunction P() { This.F = F; }\np = New P();\nr = 1 + p.F();",
    // Literals and names as right operands and last indices where the operator or the index
    // cannot take them.
    "x = 5;\nr = x + 1;\nx %= 0;",
    "x = 5;\nr = x - 1;\nr = x / 0;",
    "a[0] = 1;\nj = 'x';\nr = a[j];",
    "a[0] = 1;\nj = 0;\nr = a[j] + a[u];",
    "r = 1;\nr = r * 2;\nr = r + u;",
    "t = 'ab';\nr = 1 + t;\nr = r - t;",
    "d = 0.5;\nr = d * 2;\nr = d < 1;\nr = r + d;\nr = d - 'x';",
    // An error in a branch that a run leaves to the statement loop.
    "r = 0;\nfor (i = 0; i < 5; i++) {\n  if (i == 3) {\n    while (r < 9) r = r + q[0];\n  }\n}",
    // A loop body run whose pass raises the error, or which leaves its variables to die.
    "a[0] = 1;\nj = 0;\nwhile (a[j] > 0) {\n  j++;\n}",
    "r = 0;\nfor (i = 0; i < 5; i++) { t = i; r = r + t; }\nr = r + t;",
    // A block's lone variable read by a token that found it, after its block ended: as an
    // element's array, a member's object, a called function, a value of any type, an operand of
    // the walk.
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) u[0] = 1; r = r + u[0]; }\n}",
    "Function P() { This.v = 1; }\nr = 0;\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) t = New P(); r = r + t.v; }\n}",
    "Function F() { Return 1; }\nFunction G() { Return t(); }\nr = 0;\nfor (i = 0; i < 2; i++) {\n  { t = F; r = r + G(); }\n}\nr = r + G();",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) t = 1; s = t; }\n}",
    "r = '';\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) t = 'a'; r = r + t; }\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) t = 1; r = t ? 1 : 2; }\n}",
    "Function G() { Return t; }\nr = 0;\nfor (i = 0; i < 3; i++) {\n  { if (i == 0) t = 'a'; r = G(); }\n}",
    // A block's variable made again by a number, then an error in the same run and the
    // temporaries its making leaves.
    "r = 0;\nfor (i = 0; i < 3; i++) {\n  { t = i * 2; r = r + t / (2 - i); }\n}",
    "r = 0;\nfor (i = 0; i < 3; i++) { { t = i + 0.5; } }\ny = 0 + Program.SysDebug();",
    // Temporaries left by compound assignments and double operators.
    "x = 6;\nx *= 7;\ny = 0 + Program.SysDebug();",
    "d = 0.5;\ne = d * 3.0;\ny = 0 + Program.SysDebug();",
};

// Every shape of the tables above, run with the short ways and with the general way only: the
// same error and line, the same globals (results, and temporaries read back through a member
// that sets none).
TEST(ShortPaths, EveryShapeRunsAlikeWithoutTheShortWays)
{
    std::vector<std::string> scripts(std::begin(ErrorShapes), std::end(ErrorShapes));
    auto add = [&scripts](const auto& table) {
        for (const ScriptCase& c : table)
            scripts.push_back(c.script);
    };
    add(LookupCases);
    add(AssignmentCases);
    add(SharedTextCases);
    add(ShortExpressionCases);
    add(LongExpressionCases);
    add(OperatorCases);
    add(ManyGlobalsCases);
    add(StaleTemporaryCases);
    add(NotANumberCases);
    add(ScopeCases);
    add(SwitchCases);
    add(RunCases);
    add(ReturnRunCases);
    add(ElementStoreCases);
    add(LoopRunCases);
    add(ParameterCases);
    add(FormCallCases);
    add(CallPathCases);
    add(BodyOpeningCases);
    add(WalkedOperandCases);
    add(MemberReadCases);
    for (const BlockEnd& c : BlockEnds)
        scripts.push_back(c.script);
    for (const LoopPair& c : ForPassCases) {
        scripts.push_back(std::string(c.forLoop) + " x = Program.SysDebug();");
        scripts.push_back(std::string(c.whileLoop) + " x = Program.SysDebug();");
    }
    auto general = [](CInterpretor& interpretor) { interpretor.SetShortWays(false); };
    for (const std::string& script : scripts) {
        ScriptRun quick = RunScript(script);
        ScriptRun slow = RunScript(script, "", nullptr, general);
        EXPECT_EQ(quick.code, slow.code) << script << "\n" << quick.message;
        EXPECT_EQ(quick.line, slow.line) << script;
        EXPECT_EQ(quick.Globals(), slow.Globals()) << script;
    }
}

}  // namespace
