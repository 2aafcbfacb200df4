// The counted copy-on-write string.
#include <gtest/gtest.h>

#include <string>

#include "core/RefString.h"

TEST(RefString, EmptyStringsShareOneText)
{
    RefString a, b("");
    // For char pointers EXPECT_EQ compares addresses, not characters, so this proves that the text
    // is shared.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.GetLength(), 0u);
    RefString c("x");
    // Emptying goes back to the shared empty text instead of keeping a buffer of its own.
    c.Empty();
    EXPECT_EQ(c.c_str(), a.c_str());
    RefString d(nullptr);
    EXPECT_TRUE(d.IsEmpty());
}

TEST(RefString, CopiesShareUntilOneChanges)
{
    RefString a("hello");
    RefString b = a;
    EXPECT_EQ(a.c_str(), b.c_str());
    b += " world";
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b, "hello world");
    RefString c = a;
    c.MakeUpper();
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(c, "HELLO");
    RefString d = a;
    // Asking for a writable buffer must first give d its own copy of "hello"; otherwise the write
    // below would change a as well.
    char* buffer = d.GetBuffer(10);
    ASSERT_NE(buffer, nullptr);
    buffer[0] = 'j';
    d.ReleaseBuffer();
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(d, "jello");
    RefString moved = std::move(d);
    EXPECT_EQ(moved, "jello");
    // A moved-from string stays usable and reads as empty.
    EXPECT_TRUE(d.IsEmpty());
}

TEST(RefString, AppendToItself)
{
    RefString a("ab");
    // The source is the target's own text, so it must survive until it is copied, even if the
    // buffer grows.
    a += a;
    EXPECT_EQ(a, "abab");
    // Here the source starts inside the buffer: "abab" plus its tail "ab".
    a += a.c_str() + 2;
    EXPECT_EQ(a, "ababab");
    a = a.c_str() + 4;
    EXPECT_EQ(a, "ab");
    std::string expected;
    RefString grown;
    for (int i = 0; i < 300; ++i) {
        // Single characters push the text through many lengths, with std::string as the reference.
        grown += char('a' + i % 26);
        expected += char('a' + i % 26);
    }
    EXPECT_EQ(std::string(grown.c_str()), expected);
    EXPECT_EQ(grown.GetLength(), 300u);
}

TEST(RefString, Format)
{
    RefString s("old");
    EXPECT_EQ(s.Format("Erreur #%d, %s ligne %i.", 12, "main", 3), 25);
    EXPECT_EQ(s, "Erreur #12, main ligne 3.");
    // The old text is an argument of its own replacement, so the result must be complete before
    // that text is released: 25 + 1 = 26 characters.
    EXPECT_EQ(s.Format("%s%s", s.c_str(), "!"), 26);
    EXPECT_EQ(s, "Erreur #12, main ligne 3.!");
    std::string big(5000, 'z');
    EXPECT_EQ(s.Format("%s", big.c_str()), 5000);
    EXPECT_EQ(std::string(s.c_str()), big);
    EXPECT_EQ(s.Format("%s", ""), 0);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(RefString, SearchAndExtract)
{
    // The backslashes are at 2 and 6, the file name starts at 7 and the length is 15.
    RefString s("C:\\dir\\file.txt");
    EXPECT_EQ(s.Find('\\'), 2);
    EXPECT_EQ(s.Find('\\', 3), 6);
    EXPECT_EQ(s.Find('?'), -1);
    EXPECT_EQ(s.Find("file"), 7);
    EXPECT_EQ(s.Find("dir", 4), -1);
    // An empty text is found at the start position as long as that is not past the end; 15 is just
    // the length.
    EXPECT_EQ(s.Find("", 15), 15);
    EXPECT_EQ(s.Find("x", 99), -1);
    EXPECT_EQ(s.ReverseFind('\\'), 6);
    EXPECT_EQ(s.Left(2), "C:");
    // Counts outside the text are clamped: too large takes everything, negative takes nothing.
    EXPECT_EQ(s.Left(99), s.c_str());
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.MidFrom(7), "file.txt");
    EXPECT_EQ(s.MidFrom(99), "");
    EXPECT_EQ(s.Mid(3, 3), "dir");
    EXPECT_EQ(s.GetAt(0), 'C');
    EXPECT_EQ(s.GetAt(99), '\0');
}

TEST(RefString, Replace)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int count;
        const char* result;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice, not three
    // times. Inserted text is not searched again, or "abcabc" for "abc" would never end. An empty
    // search text replaces nothing.
    const Case cases[] = {
        {"a.b.c", ".", "::", 2, "a::b::c"},
        {"aaaa", "aa", "b", 2, "bb"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "abc", "", 1, ""},
        {"abc", "d", "x", 0, "abc"},
        {"xabcx", "abc", "abcabc", 1, "xabcabcx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RefString s(c.text);
        // A second holder of the same text shows that replacing works on a separate copy.
        RefString shared = s;
        EXPECT_EQ(s.ReplaceText(c.from, c.to), c.count);
        EXPECT_EQ(s, c.result);
        EXPECT_EQ(shared, c.text);
    }
    RefString path("a/b/c");
    EXPECT_EQ(path.ReplaceChar('/', '\\'), 2);
    EXPECT_EQ(path, "a\\b\\c");
}

TEST(RefString, CaseAndTrim)
{
    RefString s("  \tMiXed Case \r\n");
    s.TrimLeft();
    EXPECT_EQ(s, "MiXed Case \r\n");
    s.TrimRight();
    EXPECT_EQ(s, "MiXed Case");
    s.MakeLower();
    EXPECT_EQ(s, "mixed case");
    EXPECT_EQ(s.CompareNoCase("MIXED CASE"), 0);
    EXPECT_NE(s.CompareNoCase("MIXED CAS"), 0);
    EXPECT_TRUE(s != "MIXED CASE");
    RefString blank("   ");
    blank.TrimRight();
    EXPECT_TRUE(blank.IsEmpty());
    EXPECT_EQ(RefString("b"), RefString("b"));
    EXPECT_NE(RefString("b"), RefString("c"));
}

TEST(RefString, BufferLengthFromTheText)
{
    RefString s;
    char* buffer = s.GetBuffer(16);
    ASSERT_NE(buffer, nullptr);
    // 17 is the 16 characters asked for plus the terminator.
    std::snprintf(buffer, 17, "%s", "written");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 7u);
    // Asking for 0 characters keeps the present text; the explicit length then cuts "written" to
    // "wri".
    s.GetBuffer(0);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "wri");
}

TEST(RefString, ResourceStringsAreEmptyWithoutAStringTable)
{
    // The test program has no string table; numbers from 0x10000 are never resources.
    EXPECT_TRUE(RefString::FromResource(43470).IsEmpty());
    EXPECT_TRUE(RefString::FromResource(0x10000).IsEmpty());
}
