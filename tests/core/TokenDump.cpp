// Token stream dump for the tests.
#include "TokenDump.h"

#include <cstdio>
#include <map>

#include "core/CTokenInfos.h"
#include "core/ClassRegistry.h"

namespace {

// Turns a compiled program into text in two passes over the same stream: building a dumper numbers
// the records by byte offset, and printing then shows offsets as those numbers. The numbering has
// to be complete before printing, because a jump may point forward to a record not yet printed.
// The block dump builds a dumper just for this offset lookup, so both dumps of one program use the
// same record numbers. A dumper keeps a reference to the program, which must outlive it.
const char* KindName(uint16_t kind)
{
    switch (kind) {
    case TK_End: return "End";
    case TK_CallName: return "CallName";
    case TK_Name: return "Name";
    case TK_IndexName: return "IndexName";
    case TK_CallMember: return "CallMember";
    case TK_Member: return "Member";
    case TK_IndexMember: return "IndexMember";
    case TK_Section: return "Section";
    case TK_EndOfMain: return "EndOfMain";
    case TK_Int: return "Int";
    case TK_Hex: return "Hex";
    case TK_String: return "String";
    case TK_Double: return "Double";
    default: break;
    }
    // A class kind must have a table in the registry, because the name is read from the result
    // without a null check.
    if (IsClassKind(kind))
        return ClassRegistry().GetTable(kind)->name;
    // Starts at the second entry and ends at the one with a null name; a kind found nowhere prints
    // as "?".
    for (const MemberRecord* r = InterpretorMemberTable + 1; r->name; ++r)
        if (r->id == kind)
            return r->name;
    return "?";
}

class Dumper {
public:
    explicit Dumper(const CTokenInfos& program) : m_program(program)
    {
        const uint8_t* s = program.GetStream();
        uint32_t length = program.GetStreamLength();
        int n = 0;
        // Goes on only while a whole 4-byte header fits. Records of 8 and 12 bytes, for example,
        // get numbers 0 and 1 at offsets 0 and 8.
        for (uint32_t at = 0; at + 4 <= length; ++n) {
            m_records[at] = n;
            uint8_t size = RecordAt(s, at)->length;
            // A length below the header size cannot lead to the next record, and 0 would loop
            // forever. The record is already numbered, so it is still printed.
            if (size < 4)
                break;
            at += size;
        }
    }

    std::string Target(uint32_t offset) const
    {
        // Matches record starts exactly; an offset into the middle of a record falls through to
        // the "?" form.
        auto it = m_records.find(offset);
        if (it != m_records.end())
            return "#" + std::to_string(it->second);
        if (offset == m_program.GetStreamLength())
            return "#end";
        return "?" + std::to_string(offset);
    }

    std::string Stream() const
    {
        std::string out;
        const uint8_t* s = m_program.GetStream();
        // The map is ordered by offset, so records come out in stream order.
        for (auto [at, n] : m_records) {
            auto h = RecordAt(s, at);
            // Reads the payload's 32-bit word i behind the header: word(2) is bytes 12 to 15 of
            // the record. The copy avoids assuming alignment.
            auto word = [&](int i) {
                uint32_t w;
                std::memcpy(&w, s + at + 4 + 4 * i, 4);
                return w;
            };
            out += "#" + std::to_string(n) + " " + KindName(h->kind);
            switch (h->kind) {
            case TK_CallName: case TK_Name: case TK_IndexName:
            case TK_CallMember: case TK_Member: case TK_IndexMember: {
                const char* name = m_program.GetIdentifiers().GetName(word(2));
                out += std::string(" ") + (name ? name : "?");
                // The pair is left out when both words are 0, which keeps such records short in
                // expected texts.
                if (word(0) || word(1))
                    out += " cache=" + std::to_string(word(0)) + "," + std::to_string(word(1));
                break;
            }
            case TK_For: case TK_While:
                out += " ->" + Target(word(0)) + " B" + std::to_string(word(1));
                break;
            case TK_Switch:
                // Offset 0 means no target here; passed to Target it would print as "#0".
                out += " ->" + (word(0) ? Target(word(0)) : std::string("none")) + " B" + std::to_string(word(1));
                break;
            case TK_Function:
                out += " B" + std::to_string(word(1));
                break;
            case TK_If: case TK_Else:
                out += " ->" + Target(word(0));
                break;
            case TK_Case: case TK_Default:
                out += " ->" + (word(0) ? Target(word(0)) : std::string("none"));
                break;
            case TK_LBrace: case TK_RBrace:
                out += " ->" + Target(word(0)) + " B" + std::to_string(word(1));
                break;
            case TK_Section:
                out += " " + std::to_string(word(0));
                break;
            case TK_Int:
                // The cast restores the sign: 0xFFFFFFFF prints as -1.
                out += " " + std::to_string(static_cast<int32_t>(word(0)));
                break;
            case TK_Hex: {
                char text[16];
                std::snprintf(text, sizeof text, " 0x%X", word(0));
                out += text;
                break;
            }
            case TK_Double: {
                char text[40];
                // Seventeen significant digits tell any two different finite doubles apart, at the
                // price of 0.1 printing as 0.10000000000000001.
                std::snprintf(text, sizeof text, " %.17g", ReadDouble(h));
                out += text;
                break;
            }
            case TK_String:
                out += std::string(" \"") + StringText(h) + "\"";
                break;
            default:
                break;
            }
            uint32_t position = RecordPosition(h);
            // All bits set marks a record without a source position.
            if (position != 0xFFFFFFFF) {
                int32_t line, column;
                m_program.CountLines(PositionSource(position), PositionOffset(position), line, column);
                out += " @";
                if (PositionSource(position))
                    out += "s" + std::to_string(PositionSource(position)) + ":";
                out += std::to_string(line) + ":" + std::to_string(column);
            }
            out += "\n";
        }
        return out;
    }

private:
    const CTokenInfos& m_program;
    // Start offset of each record, mapped to its number counted from 0.
    std::map<uint32_t, int> m_records;
};

} // namespace

std::string DumpTokenStream(const CTokenInfos& program) { return Dumper(program).Stream(); }

std::string DumpBlocks(const CTokenInfos& program)
{
    Dumper dumper(program);
    std::string out;
    for (uint32_t i = 0; i < program.GetBlockCount(); ++i) {
        const BlockInfo& b = *program.GetBlock(i);
        out += "B" + std::to_string(i) + " ";
        // For fields that may be absent, where 0 stands for none and not for the first record.
        auto optional = [&](uint32_t offset) { return offset ? dumper.Target(offset) : std::string("none"); };
        std::string range = " body=" + dumper.Target(b.body) + " end=" + dumper.Target(b.end);
        // The type decides what third and fourth hold: third is a condition offset for loops but
        // an identifier index for functions.
        switch (b.type) {
        case BLOCK_For:
            out += "For" + range + " cond=" + optional(b.third) + " step=" + optional(b.fourth);
            break;
        case BLOCK_While:
            // Not passed through optional as in For, so a 0 here would show as "#0".
            out += "While" + range + " cond=" + dumper.Target(b.third);
            break;
        case BLOCK_Braced:
            out += "Braced" + range;
            break;
        case BLOCK_Switch:
            out += "Switch" + range + " default=" + optional(b.fourth);
            break;
        case BLOCK_Function: {
            const char* name = program.GetIdentifiers().GetName(b.third);
            out += std::string("Function ") + (name ? name : "?") + range + " record=" +
                   dumper.Target(b.fourth) + " section=" + std::to_string(b.section);
            break;
        }
        default:
            out += "?" + std::to_string(b.type);
        }
        out += "\n";
    }
    return out;
}
