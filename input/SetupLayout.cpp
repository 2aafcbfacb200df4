// The settings dialog's layout arithmetic.
#include "input/SetupLayout.h"

namespace {

// A control's change against its initial rectangle: moved right by dx * moveX / 6 and down by
// dy when moveDown; wider by dx * growX / 6 and higher by dy when growY. Sixths express the
// table's halves and thirds; each is taken of dx as a whole (integer thirds and halves).
struct LayoutRule {
    int32_t moveX;
    bool moveDown;
    int32_t growX;
    bool growY;
};

// In the order of SetupLayoutControl.
const LayoutRule Rules[LayoutControlCount] = {
    {0, false, 6, true},  // tree
    {3, true, 0, false},  // OK
    {3, true, 0, false},  // Annuler
    {6, true, 0, false},  // up-down
    {0, false, 2, false}, // Ajouter
    {2, false, 2, false}, // Renommer
    {4, false, 2, false}, // Supprimer
    {0, false, 6, false}, // group box
    {0, false, 6, false}, // combo box
    {0, true, 6, false},  // device list
    {0, true, 0, false},  // device label
    {0, true, 2, false},  // Nouveau joueur
    {2, true, 2, false},  // Nouv. Commande...
    {4, true, 2, false},  // Nouv. entrée...
};

// dx * sixths / 6 as the table's whole, half, third or two thirds of dx.
int32_t Part(int32_t dx, int32_t sixths)
{
    switch (sixths) {
    case 6: return dx;
    case 3: return dx / 2;
    case 2: return dx / 3;
    case 4: return 2 * dx / 3;
    default: return 0;
    }
}

} // namespace

Rect PlaceSetupControl(SetupLayoutControl control, const Rect& initial, int32_t dx, int32_t dy)
{
    const LayoutRule& rule = Rules[control];
    int32_t x = initial.left + Part(dx, rule.moveX);
    int32_t y = initial.top + (rule.moveDown ? dy : 0);
    int32_t w = initial.Width() + Part(dx, rule.growX);
    int32_t h = initial.Height() + (rule.growY ? dy : 0);
    Rect r;
    r.SetFromSize(x, y, w, h);
    return r;
}

void HoldSetupSizing(int32_t edge, const Rect& minimum, Rect& dragged)
{
    // WMSZ_LEFT 1, RIGHT 2, TOP 3, TOPLEFT 4, TOPRIGHT 5, BOTTOM 6, BOTTOMLEFT 7, BOTTOMRIGHT 8.
    bool left = edge == 1 || edge == 4 || edge == 7;
    bool right = edge == 2 || edge == 5 || edge == 8;
    bool top = edge == 3 || edge == 4 || edge == 5;
    bool bottom = edge == 6 || edge == 7 || edge == 8;
    if (dragged.Width() < minimum.Width()) {
        if (left)
            dragged.left = dragged.right - minimum.Width();
        else if (right)
            dragged.right = dragged.left + minimum.Width();
    }
    if (dragged.Height() < minimum.Height()) {
        if (top)
            dragged.top = dragged.bottom - minimum.Height();
        else if (bottom)
            dragged.bottom = dragged.top + minimum.Height();
    }
}
