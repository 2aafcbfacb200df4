// The script class MessageBox: the platform's modal message box with one of six button sets,
// an icon and a default button kept between calls, owned by a Window.
#pragma once

#include "core/CIBaseClassImpl.h"

#include <cstdint>

class CIMessageBox final : public CIBaseClassImpl {
public:
    explicit CIMessageBox(CInterpretor* interpretor);

    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;

private:
    // Reads (message, [caption], [icon]) and a Window anywhere among them, shows the box with
    // the button set and answers the button chosen.
    void ShowBox(uint32_t buttons);

    uint32_t m_defaultButton = 0;
    uint32_t m_icon = 0x10;
    CIBaseClassImpl* m_owner = nullptr;
};

void RegisterMessageBoxClass();
