// The item members that ComboBox and ListBox share, each over its own class's messages: adding,
// inserting, reading and finding the texts of the list and its item data.
#pragma once

#include "ui/win32/CIControl.h"

struct ListMessages {
    UINT add, insert, getTextLength, getText, getItemData, setItemData;
};
extern const ListMessages kComboMessages;
extern const ListMessages kListBoxMessages;

namespace ListItems {
// Argument 0 as a text: null when it is not a text.
const char* TextArg(CInterpretor* in, int i);
// AddItem(text): the index, -1 when the text is omitted or the message fails.
int32_t Add(CIControl& control, const ListMessages& m);
// InsertItem(index, text) in either order; the index defaults to -1 (the end).
int32_t Insert(CIControl& control, const ListMessages& m);
// GetTextAt(index) into the current temporary: the empty text for an omitted or bad index.
void TextAt(CIControl& control, const ListMessages& m);
// FindString, FindStringExact, SelectString: (start, text) in either order, start -1 and the
// empty text by default; the message's answer.
int32_t FindFrom(CIControl& control, UINT message);
int32_t GetItemData(CIControl& control, const ListMessages& m);
void SetItemData(CIControl& control, const ListMessages& m);
} // namespace ListItems
