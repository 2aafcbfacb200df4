// The Point3D and Polygon classes: points of a World or of an Object's pool, moving them,
// polygons made, read and edited, and their end with their Object.
#include <gtest/gtest.h>

#include "tests/script3d/Script3DRun.h"

#define WORLD "s = New Surface(64, 48, 32); w = New World(s); "
#define OTHER "t = New Surface(8, 8, 32); v = New World(t); "
#define TRIANGLE "0, 0, 0, 1, 0, 0, 0, 1, 0"

TEST(Point3D, MembersAndOwners)
{
    const ScriptCase cases[] = {
        // A World's point is in no pool: moving it changes no mesh.
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); p = New Point3D(w, 1, 2, 3); p.SetX(7);"
               "x = p.GetX() * 100 + o.GetNPoints() * 10 + (p.GetIndex(o) == -1);", "731"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); p = New Point3D(o, 4, 5, 6); x = p.GetIndex(o) * 10 + o.GetNPoints();", "34"},
        {WORLD "p = New Point3D(s, 1, 2, 3); x = 1;", "error 14"},
        {WORLD "p = New Point3D(w, 1, 2, 3, 4, 5, 6, 7, 8); x = 1;", "error 14"},
        {WORLD "p = New Point3D(w, 1, 2, 3); p.SetX(5, 0); a = p.GetX(); p.SetY(); x = a * 10 + p.GetY();", "52"},
        {WORLD "p = New Point3D(w, 1, 2, 3); p.SetX(5, 2); x = 1;", "error 14"},
        // An omitted u2 takes u; SetU2 leaves u alone.
        {WORLD "p = New Point3D(w, 0, 0, 0, 0.5, 0.25); a = p.GetU2() == 0.5; p.SetU2(0.75);"
               "x = a * 100 + (p.GetU2() == 0.75) * 10 + (p.GetU() == 0.5);", "111"},
        {WORLD "p = New Point3D(w); p.SetXNormal(1); x = p.GetXNormal() * 10 + p.GetMaterial();", "10"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); g = o.GetPolygon(0); p = g.GetPoint(2);"
               "x = p.GetIndex(g) * 10 + p.GetY();", "21"},
        {WORLD "p = New Point3D(w); p.GetIndex(3); x = 1;", "error 14"},
        // Moving a pool point with the update moves the Object's polygon.
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); p = o.GetPoint(1); p.SetX(4); x = o.GetPolygon(0).GetPoint(1).GetX();", "4"},
    };
    CheckScripts(cases);
}

TEST(Polygon, MembersAndLifecycle)
{
    const ScriptCase cases[] = {
        {WORLD "o = New Object(w); g = New Polygon(o, 0, 0, 0, 1, 0, 0); x = 1;", "error 14"},
        {WORLD "o = New Object(w); g = New Polygon(o, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0); x = g.GetNPoints() * 10 + o.GetNPolygons();", "41"},
        {WORLD "g = New Polygon(w, " TRIANGLE "); x = 1;", "error 14"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); g = New Polygon(o, " TRIANGLE ");"
               "x = g.GetIndexInObject() * 10 + o.GetNPolygons() + (g.GetParent() == o) * 100;", "112"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.GetPoint(3); x = 1;", "error 88"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.GetPoint(); x = 1;", "error 88"},
        // The same vertex asked twice gives the same Point3D.
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); x = g.GetPoint(1) == g.GetPoint(1);", "1"},
        {WORLD "o = New Object(w); o.AddPolygon(" TRIANGLE "); x = o.GetPolygon(0) == o.GetPolygon(0);", "1"},
        // Another World's Point3D: 123 for AddPoints, 120 for the constructor.
        {WORLD OTHER "p = New Point3D(v, 1, 1, 1); o = New Object(w); o.AddPolygon(" TRIANGLE "); g = o.GetPolygon(0);"
               "g.RemovePoint(2); g.AddPoints(p); x = 1;", "error 123"},
        {WORLD OTHER "p = New Point3D(v, 1, 1, 1); o = New Object(w); g = New Polygon(o, p, 1, 0, 0, 0, 1, 0); x = 1;", "error 120"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.AddPoints(5, 5, 5); g.AddPoints(6, 6, 6); x = 1;", "error 103"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); a = g.RemovePoint(0); g.AddPoints(9, 8, 7);"
               "x = a * 1000 + g.GetNPoints() * 100 + g.GetPoint(2).GetX() * 10 + g.GetPoint(0).GetX();", "1391"},
        // InsertPoints at 0 of a PointArray A, B gives B, A in front of the old first vertex.
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.RemovePoint(2); g.RemovePoint(1);"
               "pa = New PointArray(3, 5, 0, 0, 6, 0, 0); g.InsertPoints(0, pa);"
               "x = g.GetPoint(0).GetX() * 100 + g.GetPoint(1).GetX() * 10 + g.GetPoint(2).GetX();", "650"},
        // A position above the vertex count inserts at the end.
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.RemovePoint(2); g.InsertPoints(9, 7, 7, 7);"
               "x = g.GetPoint(2).GetX();", "7"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.InsertPoints(); x = 1;", "error 88"},
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.Invert(); x = g.GetPoint(1).GetY() * 10 + g.GetPoint(2).GetX();", "11"},
        {WORLD "m = New Material(w); o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.SetMaterial(m); x = g.GetMaterial() == m;", "1"},
        {WORLD OTHER "m = New Material(v); o = New Object(w); g = New Polygon(o, " TRIANGLE "); g.SetMaterial(m); x = 1;", "error 124"},
        // Deleting an Object ends its Polygons and Point3Ds; the values that held them read 0.
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); p = g.GetPoint(0); q = New Point3D(w, 1, 1, 1);"
               "Delete o; x = (g == 0) * 100 + (p == 0) * 10 + q.GetX();", "111"},
        // Removing the polygon ends its Polygon.
        {WORLD "o = New Object(w); g = New Polygon(o, " TRIANGLE "); o.RemovePolygon(0); x = g == 0;", "1"},
        // Deleting the World ends its free Point3Ds.
        {WORLD "q = New Point3D(w, 1, 1, 1); Delete w; x = q == 0;", "1"},
    };
    CheckScripts(cases);
}
