// The script class String: a text as an object. A member called on a text value runs on a
// temporary String that borrows the text; New makes a lasting one, optionally loaded from the
// program's string bank. Members answer new values and never change the object's text.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"

class CIString : public CIBaseClassImpl, public CValue {
public:
    // The value part is the text (null for none), borrowed when borrow is set.
    CIString(CInterpretor* interpretor, const char* text, bool borrow);

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    // With exactly one argument, loads the text of that string-bank element (error 79).
    void Construct() override;
    bool IsReferenced() override { return true; }
};

// Registers the member table, the maker for New and the temporary strings of member calls.
void RegisterStringClass();
