// Base of every networking library object: the script object that represents it and the notice
// through which that script object forgets it when the library object is destroyed.
#pragma once

class LorNetObject {
public:
    using DeathNotice = void (*)(LorNetObject* object);

    LorNetObject() = default;
    LorNetObject(const LorNetObject&) = delete;
    LorNetObject& operator=(const LorNetObject&) = delete;
    // Calls the death notice last, once every derived part is gone.
    virtual ~LorNetObject();

    void* GetOwner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }
    void SetDeathNotice(DeathNotice notice) { m_deathNotice = notice; }

private:
    void* m_owner = nullptr;
    DeathNotice m_deathNotice = nullptr;
};
