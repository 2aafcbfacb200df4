// A script error: its code, the raiser's extra value and the place in the script. Thrown and
// caught by pointer, as every CQZException.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/QZException.h"
#include "core/RefString.h"

class CIError : public CQZException {
public:
    // Column and line of an error that is not in a source; also "no extra value".
    static constexpr int32_t NoPosition = INT32_MIN;

    // code: negative for a Windows error code (in the low 31 bits); text: the name of the source
    // the error is in, or null; column and line from 0.
    CIError(int32_t code, int32_t extra, const char* text, int32_t column, int32_t line);

    int IsPlainKind() const override { return 0; }

    int32_t GetCode() const { return m_code; }
    int32_t GetExtra() const { return m_extra; }
    // The text, or the empty text.
    const char* GetText() const { return m_text.c_str(); }
    int32_t GetColumn() const { return m_column; }
    int32_t GetLine() const { return m_line; }
    // The message ("Erreur #<code>" or a Windows text, with " ligne <line + 1>" when asked and
    // the line is known, and a final '.') into buffer; returns its length.
    int Format(char* buffer, size_t size, bool withLine) const;

private:
    int32_t m_code;
    int32_t m_extra;
    RefString m_text; // a copy that failed leaves it empty
    int32_t m_column;
    int32_t m_line;
};
