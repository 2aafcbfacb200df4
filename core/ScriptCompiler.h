// The compiler: builds the member indexes of the class registry, then links programs: the lexer
// turns every source into token records, and the compile pass checks the grammar and writes the
// compiled stream with its jump offsets and block table (layout in TokenStream.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CTokenInfos.h"
#include "core/ClassRegistry.h"

class CInterpretor;

// Character classes of the lexer.
enum CharClass : uint8_t {
    CHAR_End = 0,
    CHAR_LineBreak = 1,
    CHAR_Letter = 2,
    CHAR_Digit = 3,
    CHAR_Blank = 4,
    CHAR_Other = 5,
};

// Class of a byte in a source without SOURCE_ControlEndsText.
CharClass ClassifyChar(uint8_t c);

// Digits taken while the 32-bit value does not fall below the value before; text moves to the
// first character not taken.
uint32_t ParseBinaryDigits(const char*& text);
uint32_t ParseHexDigits(const char*& text);

// Number text: "0b" or "0x" (either case) at the very first character read binary or
// hexadecimal digits, taken as a signed 32-bit value; anything else is read as atof reads it
// (blanks, sign, point, exponent letter e, E, d or D); text without a number gives 0.
double ParseNumber(const char* text);

class ScriptCompiler : public CTokenInfos {
public:
    // The member tables come from registry (which must outlive the compiler).
    explicit ScriptCompiler(CInterpretor* interpreter,
                            const ClassRegistry& registry = ClassRegistry::Builtin());
    ~ScriptCompiler();

    // Indexes class 0 and every class whose name is in the list (exact comparison): its name
    // becomes a class-0 name, and its members are known. Classes not listed have no index.
    void BuildClassRegistry(const char* const* classNames, size_t count);

    // Compiles every source of program into its token stream. Sources, tables and stream go
    // back into program whether or not it succeeds; errors are thrown as CIError*.
    bool Link(CTokenInfos& program);

    CInterpretor* GetInterpreter() const { return m_interpreter; }
    int GetClassCount() const { return m_classCount; }
    const MemberIndex* GetMemberIndex(int classId) const { return m_indexes[classId].get(); }
    const MemberRecord* GetMemberTable(int classId) const { return m_registry.GetTable(classId); }
    const char* GetClassName(int classId) const { return m_registry.GetTable(classId)->name; }

private:
    class RecordBuffer;
    // A name that a member reaches without an object, and its scope (class id or CurWindow).
    struct ImplicitScope {
        uint32_t hash;
        const char* name; // null: empty slot
        uint16_t scope;
    };

    // Lexer.
    void Tokenize(uint32_t sourceIndex);
    CharClass ReadToken(char* buffer);
    bool MatchWord(const char* word);
    void LexName(const char* name, size_t length);
    void LexNumber();
    void LexString();
    void LexOther(const char* run, size_t length);
    void EmitNameRecord(uint16_t kind, const char* name, size_t length);
    void EmitMemberAfterDot(const char* name, size_t length);
    void EmitPlain(uint16_t kind, int zeroWords);
    const ImplicitScope* FindImplicitScope(const char* name) const;

    // Compile pass. Each level of statement, expression and operand holds a Nesting.
    class Nesting {
    public:
        explicit Nesting(ScriptCompiler& compiler);
        ~Nesting() { --m_compiler.m_nesting; }

    private:
        ScriptCompiler& m_compiler;
    };
    void CompileProgram();
    void CompileStatement();
    bool CompileExpression(bool inParens);
    void CompileOperand();
    void CompileChain();
    void CompileArguments(bool continueWithMember);
    void CompileIndexes();
    void CompileCondition();
    void CompileBody(uint32_t block, bool positionOnOpen);
    void CompileSwitch();
    void CompileFunction();
    void ExpectSemicolon();
    void ExpectAndDrop(uint16_t kind, int32_t code);
    uint32_t NewBlock(int32_t type);

    uint16_t Kind() const;
    uint16_t NextKind() const;
    void Skip();
    uint32_t Copy();
    uint32_t Emit(uint16_t kind, const uint32_t* words, int count, uint32_t position);
    void PutWord(uint32_t recordOffset, int word, uint32_t value);
    uint32_t OutputSize() const;

    CInterpretor* m_interpreter;
    const ClassRegistry& m_registry;
    int m_classCount = 0;
    std::unique_ptr<MemberIndex> m_indexes[ClassCount];
    std::vector<ImplicitScope> m_implicit;        // open addressing by FoldedNameHash
    size_t m_longestPunctuation = 1;

    std::unique_ptr<RecordBuffer> m_input;  // tokenized records
    std::unique_ptr<RecordBuffer> m_output; // compiled records

    // Lexer state over the current source.
    const char* m_text = nullptr;
    const char* m_in = nullptr;
    const uint8_t* m_classes = nullptr; // class of each byte for the current source
    uint32_t m_section = 0;
    int m_nesting = 0;
};
