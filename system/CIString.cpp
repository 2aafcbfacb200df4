// The script class String.
#include "system/CIString.h"

#include "core/Bank.h"
#include "core/CaseTables.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/NumberText.h"
#include "core/ScriptCompiler.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Member ids, in the order of the member table.
enum StringMember : uint32_t {
    // The nine markup members must stay together and in this order, because Execute finds their
    // tags at memberId - S_Big.
    S_Big = 1, S_Bold, S_FontColor, S_FontSize, S_Italics, S_Small, S_Strike, S_Sub, S_Sup,
    S_ToLowerCase, S_ToUpperCase, S_CharAt, S_IndexOf, S_LastIndexOf, S_SubString, S_Length,
    S_GetFloat, S_GetInt, S_GetAscii, S_CompareNoCase, S_Replace,
};

const MemberRecord StringMembers[] = {
    {CLASS_String, "String", 0, 0},
    {S_Big, "Big", 0, 0},
    {S_Bold, "Bold", 0, 0},
    {S_FontColor, "FontColor", 0, 0},
    {S_FontSize, "FontSize", 0, 0},
    {S_Italics, "Italics", 0, 0},
    {S_Small, "Small", 0, 0},
    {S_Strike, "Strike", 0, 0},
    {S_Sub, "Sub", 0, 0},
    {S_Sup, "Sup", 0, 0},
    {S_ToLowerCase, "ToLowerCase", 0, 0},
    {S_ToUpperCase, "ToUpperCase", 0, 0},
    {S_CharAt, "CharAt", 0, 0},
    {S_IndexOf, "IndexOf", 0, 0},
    {S_LastIndexOf, "LastIndexOf", 0, 0},
    {S_SubString, "SubString", 0, 0},
    {S_Length, "Length", 0, 0},
    {S_GetFloat, "GetFloat", 0, 0},
    {S_GetInt, "GetInt", 0, 0},
    {S_GetAscii, "GetAscii", 0, 0},
    {S_CompareNoCase, "CompareNoCase", 0, 0},
    {S_Replace, "Replace", 0, 0},
    {0, nullptr, 0, 0},
};
// The last id, 21, plus the class row and the closing null row gives 23 rows.
static_assert(sizeof(StringMembers) / sizeof(StringMembers[0]) == S_Replace + 2);

// The opening and closing tags of the markup wrappers, by member id from S_Big.
const char* const MarkupTags[][2] = {
    {"<BIG>", "</BIG>"}, {"<B>", "</B>"}, {nullptr, "</FONT>"}, {nullptr, "</FONT>"},
    {"<I>", "</I>"}, {"<SMALL>", "</SMALL>"}, {"<STRIKE>", "</STRIKE>"}, {"<SUB>", "</SUB>"},
    {"<SUP>", "</SUP>"},
};
// Nine members from S_Big to S_Sup. The two null openings belong to the font members, whose
// opening tag holds an argument and is built in Execute.
static_assert(sizeof(MarkupTags) / sizeof(MarkupTags[0]) == S_Sup - S_Big + 1);

// Maps byte by byte and so keeps the length, which lets ReplaceAll use an offset found in the
// lowered copy on the original text. The cast to uint8_t keeps bytes above 127 from becoming
// negative indexes.
std::string Lowered(const char* text)
{
    std::string out(text);
    const CaseTables& cases = GetCaseTables();
    for (char& c : out)
        c = static_cast<char>(cases.lower[static_cast<uint8_t>(c)]);
    return out;
}

// Answers -1, 0 or 1 by the first lowered bytes that differ. A text that is the beginning of the
// other sorts first: "ab" against "ABC" meets its zero byte where the other has c, and gives -1.
int CompareIgnoringCase(const char* a, const char* b)
{
    const CaseTables& cases = GetCaseTables();
    for (;; ++a, ++b) {
        int x = cases.lower[static_cast<uint8_t>(*a)];
        int y = cases.lower[static_cast<uint8_t>(*b)];
        if (x != y)
            return x < y ? -1 : 1;
        // Both bytes are equal at this point, so one test finds the end of both texts.
        if (!x)
            return 0;
    }
}

// The argument as a text, or null when it is omitted or reads as the omitted-argument text.
const char* GivenText(CInterpretor* in, int i)
{
    // Null means not given, while an empty text comes back as a text; Replace raises an error for
    // the first and accepts the second.
    if (in->IsArgDefault(i))
        return nullptr;
    const char* text = in->GetArgString(i);
    return std::strcmp(text, CInterpretor::DefaultStringText) == 0 ? nullptr : text;
}

// Every occurrence of search (not empty) replaced, left to right, without overlap; with
// ignoreCase the matches are found in lower-cased copies and the rest keeps its case.
std::string ReplaceAll(const char* text, const char* search, const char* replacement,
                       bool ignoreCase)
{
    std::string lowerText = ignoreCase ? Lowered(text) : std::string();
    std::string lowerSearch = ignoreCase ? Lowered(search) : std::string();
    const char* haystack = ignoreCase ? lowerText.c_str() : text;
    const char* needle = ignoreCase ? lowerSearch.c_str() : search;
    size_t length = std::strlen(needle);
    std::string out;
    size_t at = 0;
    // An empty search would match at the same place forever, so the caller must rule it out.
    while (const char* match = std::strstr(haystack + at, needle)) {
        auto found = static_cast<size_t>(match - haystack);
        // The part between matches is copied from text, not from haystack, and so keeps its case.
        out.append(text + at, found - at);
        out.append(replacement);
        // The search resumes behind the match, and inserted text is not searched again: in "aaa",
        // replacing "aa" by "b" gives "ba".
        at = found + length;
    }
    out.append(text + at);
    return out;
}

// The temporary borrows the text, so the text has to last as long as the object does.
CIBaseClassImpl* MakeTemporary(CInterpretor* interpretor, const char* text)
{
    return new CIString(interpretor, text, true);
}

// The cast goes down to CIString first, because the object and value parts are separate bases at
// different places within it. The argument must really be a CIString.
CValue* ValueOf(CIBaseClassImpl* string) { return static_cast<CIString*>(string); }

}  // namespace

void RegisterStringClass()
{
    RegisterClassTable(StringMembers);
    // New starts with no text and borrows nothing; Construct may then load one from the bank.
    RegisterClassMaker(CLASS_String, [](CInterpretor* interpretor) -> CIBaseClassImpl* {
        return new CIString(interpretor, nullptr, false);
    });
    RegisterStringClass(MakeTemporary, ValueOf);
}

CIString::CIString(CInterpretor* interpretor, const char* text, bool borrow)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_String), true),
      CValue(interpretor, text, borrow)
{
}

// With any count other than one, no text is loaded and no error is raised.
void CIString::Construct()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->GetArgCount() == 1) {
        in->SelectProgramSection();
        auto* element = dynamic_cast<CStringElement*>(in->FindAppElement(in->GetArg(0), 5, false));
        // Error 79 covers an element that is not found, one that is not a string element and one
        // that fails to load.
        if (!element || !element->GetBank()->LoadElement(element->GetIndex(), 0))
            in->RaiseError(79);
        // The text has to be taken over before the element is unloaded on the next line. An
        // element without text gives an empty string.
        SetString(element->GetText() ? element->GetText() : "");
        element->GetBank()->UnloadElement(element->GetIndex());
    }
    CIBaseClassImpl::Construct();
}

void CIString::Execute(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    const char* text = GetString();
    auto length = static_cast<int32_t>(std::strlen(text));
    switch (memberId) {
    case S_Big:
    case S_Bold:
    case S_FontColor:
    case S_FontSize:
    case S_Italics:
    case S_Small:
    case S_Strike:
    case S_Sub:
    case S_Sup: {
        const char* const* tags = MarkupTags[memberId - S_Big];
        char opening[128];
        // The mask keeps the colour to six hex digits: 255 gives #0000FF and -1 gives #FFFFFF.
        if (memberId == S_FontColor)
            std::snprintf(opening, sizeof opening, "<FONT COLOR=#%.6X>",
                          static_cast<unsigned>(in->GetArgInt(0)) & 0xFFFFFFu);
        else if (memberId == S_FontSize)
            std::snprintf(opening, sizeof opening, "<FONT SIZE=%i>", in->GetArgInt(0));
        // opening is filled for exactly the two members whose table entry is null.
        std::string out = tags[0] ? tags[0] : opening;
        out += text;
        out += tags[1];
        result->SetString(out.c_str());
        return;
    }
    case S_ToLowerCase:
    case S_ToUpperCase: {
        std::string out(text);
        const CaseTables& cases = GetCaseTables();
        const uint8_t* table = memberId == S_ToLowerCase ? cases.lower : cases.upper;
        for (char& c : out)
            c = static_cast<char>(table[static_cast<uint8_t>(c)]);
        result->SetString(out.c_str());
        return;
    }
    case S_CharAt: {
        int32_t index = in->GetArgInt(0);
        // An index outside the text leaves this empty, so the answer is "" and not an error.
        char one[2] = {0, 0};
        if (index >= 0 && index < length)
            one[0] = text[index];
        result->SetString(one);
        return;
    }
    case S_IndexOf: {
        const char* search = in->GetArgString(0);
        int32_t start = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
        if (start == CValue::OmittedMarker)
            start = 0;
        // The position counts from the beginning of the text, not from start: "an" in "banana"
        // from 2 answers 3. A start outside the text answers -1, so an empty text does too.
        const char* match = start >= 0 && start < length ? std::strstr(text + start, search) : nullptr;
        result->SetInt(match ? static_cast<int32_t>(match - text) : -1);
        return;
    }
    case S_LastIndexOf: {
        const char* search = in->GetArgString(0);
        size_t searchLength = std::strlen(search);
        int32_t last = -1;
        // An empty search has to be kept out, since the loop advances by its length and would not
        // move. Matches are taken from left to right without overlap, and the last one counts.
        if (length && searchLength) {
            for (const char* match = std::strstr(text, search); match;
                 match = std::strstr(match + searchLength, search))
                last = static_cast<int32_t>(match - text);
        }
        result->SetInt(last);
        return;
    }
    case S_SubString: {
        int32_t start = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
        int32_t count = in->IsArgDefault(1) ? length : in->GetArgInt(1);
        if (start < 0 || start >= length || count <= 0) {
            result->SetString("");
            return;
        }
        // Compared by subtraction, because start + count could overflow. From "Hello", start 3 and
        // count 10 are cut to 2 and give "lo".
        if (count > length - start)
            count = length - start;
        result->SetString(std::string(text + start, static_cast<size_t>(count)).c_str());
        return;
    }
    case S_Length:
        result->SetInt(length);
        return;
    case S_GetFloat:
        result->SetDouble(ParseNumber(text));
        return;
    case S_GetInt:
        result->SetInt(DoubleToInt(ParseNumber(text)));
        return;
    case S_GetAscii: {
        int32_t index = in->IsArgDefault(0) ? 0 : in->GetArgInt(0);
        // The cast keeps high bytes positive, so byte E9 answers 233. An index outside the text
        // answers 0.
        result->SetInt(index >= 0 && index < length ? static_cast<unsigned char>(text[index]) : 0);
        return;
    }
    case S_CompareNoCase:
        if (in->IsArgDefault(0))
            in->RaiseError(115);
        result->SetInt(CompareIgnoringCase(text, in->GetArgString(0)));
        return;
    case S_Replace: {
        const char* search = GivenText(in, 0);
        const char* replacement = GivenText(in, 1);
        // The flag is 1 for an exact match, also when omitted, and 0 to ignore case; other values
        // raise error 115.
        int32_t flag = in->IsArgDefault(2) ? 1 : in->GetArgInt(2);
        if (!search || !replacement || (flag != 0 && flag != 1))
            in->RaiseError(115);
        // Nothing to look for leaves the text unchanged, and ReplaceAll could not end with an
        // empty search.
        if (!*search) {
            result->SetString(text);
            return;
        }
        result->SetString(ReplaceAll(text, search, replacement, flag == 0).c_str());
        return;
    }
    default:
        CIBaseClassImpl::Execute(memberId);
    }
}
