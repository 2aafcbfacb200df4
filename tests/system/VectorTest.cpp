// The Vector class: the three argument forms, arithmetic on float components with w carried
// along, and the guarded divisions.
#include "system/CIVector.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Every case has `v` and `w`, two new vectors, and Show, the text of a vector's x, y and z.
constexpr const char* TwoVectors =
    "v = New Vector(); w = New Vector(); Function Show(a) { Return a.GetX() + ' ' + a.GetY() + ' ' + a.GetZ(); }";
}  // namespace

// Calls the members from scripts, each case in a new script where v starts at 0 0 0, so no case
// depends on another. Most cases change v and then read it back through Show, which leaves w out.
TEST(Vector, Members)
{
    // Rescale(10) on 3 0 4 has length 5 and so doubles it to 6 0 8; a zero vector has no length to
    // divide by and stays zero. Rescale and Scale without an argument change nothing, while SetX
    // and Lerp without one raise error 14. Combine(2, 3, 1, 2, 3) is 2 * (1, 1, 1) + 3 * (1, 2, 3)
    // = 5 8 11. In the last case 0.1 is rounded to a float when stored, so it no longer equals the
    // script's 0.1.
    const ExpressionCase cases[] = {
        {"v.Set(1, 2, 3); v.GetLength() == Math.Sqrt(14)", "1"},
        {"a[0] = 4; a[1] = 5; v.Set(9, 9, 9); v.Set(a); Show(v)", "4 5 0"},
        {"v.Set(7); Show(v)", "7 0 0"},
        {"u = New Vector(1, 2, 3); v.Set(u); Show(v)", "1 2 3"},
        {"u = New Vector(1, 2, 3); Show(u)", "1 2 3"},
        {"v.Normalize(); Show(v)", "0 0 0"},
        {"v.Rescale(5); Show(v)", "0 0 0"},
        {"v.Set(3, 0, 4); v.Rescale(10); Show(v)", "6 0 8"},
        {"v.Set(3, 0, 4); v.Rescale(); Show(v)", "3 0 4"},
        {"v.Set(3, 0, 4); v.Normalize(); Show(v)", "0.6 0 0.8"},
        {"v.Set(1, 0, 0); v.CrossProduct(0, 1, 0); Show(v)", "0 0 1"},
        {"v.Set(2, 0, 0); v.DotProductUniformized(0, 3, 0)", "0"},
        {"v.Set(2, 0, 0); v.DotProductUniformized(5, 0, 0)", "1"},
        {"v.Set(2, 0, 0); v.DotProductUniformized(0, 0, 0)", "0"},
        {"v.Set(1, 2, 3); v.DotProduct(4, 5, 6)", "32"},
        {"v.Set(1, 2, 3); v.IsEqual(1, 2, 3) + ' ' + v.IsEqual(1, 2, 4)", "1 0"},
        {"v.Set(1, 2, 3); v.AddVector(1, 1, 1); v.SubVector(0, 0, 2); Show(v)", "2 3 2"},
        {"v.Set(1, 2, 3); v.MulVector(2, 3, 4); Show(v)", "2 6 12"},
        {"v.Set(1, 2, 3); v.Scale(2); v.Scale(); Show(v)", "2 4 6"},
        {"v.Set(1, -2, 3); v.Negate(); Show(v)", "-1 2 -3"},
        {"v.Set(1, 2, 3); v.Average(3, 4, 5); Show(v)", "2 3 4"},
        {"v.Set(0, 0, 0); v.Lerp(0.5, 2, 4, 6); Show(v)", "1 2 3"},
        {"v.Lerp()", "error 14"},
        {"v.Set(1, 1, 1); v.Combine(2, 3, 1, 2, 3); Show(v)", "5 8 11"},
        {"v.Combine('2', 3, 1, 2, 3)", "error 14"},
        {"v.Combine(2)", "error 14"},
        {"v.Set(0, 0, 3); v.Distance(0, 4, 0)", "5"},
        {"v.SetX(1.5); v.SetY(2); v.SetZ(-1); Show(v)", "1.5 2 -1"},
        {"v.SetX()", "error 14"},
        {"v.SetY('1')", "error 14"},
        {"v.SetZ(v)", "error 14"},
        {"v.Set(1, 2, 3); v.Reset(); Show(v)", "0 0 0"},
        {"v.SetX(0.1); v.GetX() == 0.1", "0"},
    };
    CheckExpressions(cases, TwoVectors);
}

// The factory for the 3D classes copies all four components into a live, constructed object.
TEST(Vector, CreateFromEngineVector)
{
    // This script only supplies a live interpretor for the factory; run holds it until the test
    // ends.
    ScriptRun run = RunSystemScript("x = 1;");
    ASSERT_EQ(run.code, 0);
    // The fourth values, 4 and 8, differ so that a w left out or set to a fixed value would show.
    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {0, 1, 0, 8};
    CIVector* u = CIVector::CreateFromEngineVector(run.interpretor.get(), a);
    CIVector* v = CIVector::CreateFromEngineVector(run.interpretor.get(), b);
    ASSERT_TRUE(u && v);
    EXPECT_TRUE(u->IsConstructed());
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(u->GetComponents()[k], a[k]) << k;
        EXPECT_EQ(v->GetComponents()[k], b[k]) << k;
    }
    // No script variable holds these objects, so the test destroys them itself while the
    // interpretor is still alive.
    u->Destroy(0);
    v->Destroy(0);
}
