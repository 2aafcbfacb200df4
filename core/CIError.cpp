// Script error object.
#include "core/CIError.h"

// Keeps an error's values, copying the source name into m_text.
CIError::CIError(int32_t code, int32_t extra, const char* text, int32_t column, int32_t line)
    : m_code(code), m_extra(extra), m_text(text), m_column(column),
      m_line(line)
{
}
