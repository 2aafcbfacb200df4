// Compiling a text for the tests.
#include "CompileFixture.h"

#include "TokenDump.h"
#include "core/BuiltinClassNames.h"
#include "core/CIError.h"
#include "core/ScriptCompiler.h"

// Makes the text the sole source of a new program, links it against the given registry and class
// names, and dumps the token stream afterwards. An error thrown by the link is copied into the
// result instead, and the program is kept in both cases.
CompileResult CompileText(const std::string& text, const ClassRegistry& registry,
                          const char* const* classNames, size_t count, uint32_t flags)
{
    CompileResult result;
    result.program = std::make_unique<CTokenInfos>();
    // Stands outside the try block, so an error raised here would reach the caller.
    result.program->Compile(text.data(), text.size(), flags | SOURCE_Copied, "test", 5);
    ScriptCompiler compiler(nullptr, registry);
    compiler.BuildClassRegistry(classNames, count);
    try {
        result.compiled = compiler.Link(*result.program);
        result.stream = DumpTokenStream(*result.program);
    } catch (CIError* error) {
        result.code = error->GetCode();
        result.line = error->GetLine();
        result.column = error->GetColumn();
        result.sourceName = error->GetText();
        // The fields are copied first, because the error is gone after this.
        CQZException::Delete(error);
    }
    return result;
}

CompileResult CompileText(const std::string& text, uint32_t flags)
{
    return CompileText(text, ClassRegistry::Builtin(), BuiltinClassNames, kBuiltinClassNameCount,
                       flags);
}
