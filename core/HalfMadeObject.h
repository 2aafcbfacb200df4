// Holds an object a member has just made until it is handed to a script value: a script
// error raised before that destroys the object at once instead of leaving it to the collector.
#pragma once

#include "core/CIBaseClassImpl.h"

class HalfMadeObject {
public:
    explicit HalfMadeObject(CIBaseClassImpl* object) : m_object(object) {}
    ~HalfMadeObject()
    {
        if (m_object)
            m_object->Destroy(0);
    }
    HalfMadeObject(const HalfMadeObject&) = delete;
    HalfMadeObject& operator=(const HalfMadeObject&) = delete;

    // Marks the object constructed, gives it the reference of its new holder and lets it go.
    template <class T>
    T* Finish(T* object)
    {
        object->OnConstructed();
        object->AddReference();
        m_object = nullptr;
        return object;
    }

private:
    CIBaseClassImpl* m_object;
};
