// The exception base of the libraries, thrown and caught by pointer, and its integer kind
// (the JPEG filter's error exit). Catchers free the object with CQZException::Delete.
#pragma once

#include <cstdint>

class CQZException {
public:
    CQZException() = default;
    virtual ~CQZException() = default;
    // Deletes the exception; nothing for null.
    static void Delete(CQZException* exception) { delete exception; }
    // 1 for the base and the integer kind, 0 for the library and script kinds.
    virtual int IsPlainKind() const { return 1; }
};

class CQZIntException : public CQZException {
public:
    explicit CQZIntException(int32_t code) : m_code(code) {}
    int32_t GetCode() const { return m_code; }

private:
    int32_t m_code;
};
