// Test aid: compiles one source text and keeps either the program or the error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/CTokenInfos.h"
#include "core/ClassRegistry.h"

struct CompileResult {
    std::unique_ptr<CTokenInfos> program;
    bool compiled = false;
    int32_t code = 0;
    int32_t line = -1;
    int32_t column = -1;
    std::string sourceName;
    std::string stream; // DumpTokenStream when compiled
};

// Compiles text as one source (name "test", section handle 5) with every built-in class of the player's own
// class-name list, or with the given registry and class names.
CompileResult CompileText(const std::string& text, uint32_t flags = 0);
CompileResult CompileText(const std::string& text, const ClassRegistry& registry,
                          const char* const* classNames, size_t count, uint32_t flags = 0);
