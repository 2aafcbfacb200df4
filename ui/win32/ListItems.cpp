/*
 * Turns script calls on a combo box or list box into window messages. Each operation reads its
 * arguments from the control's interpreter, takes the message number from the table of the
 * control's class and sends it through the control. One body of code thus serves both classes.
 * Most answers return as 32-bit integers, while TextAt writes its text into the interpreter's
 * result.
 */
#include "ui/win32/ListItems.h"

#include "core/Interpretor.h"

// The entries are positional and must keep the field order of ListMessages, in both tables.
const ListMessages kComboMessages = {CB_ADDSTRING,    CB_INSERTSTRING, CB_GETLBTEXTLEN,
                                     CB_GETLBTEXT,    CB_GETITEMDATA,  CB_SETITEMDATA};
const ListMessages kListBoxMessages = {LB_ADDSTRING,  LB_INSERTSTRING, LB_GETTEXTLEN,
                                       LB_GETTEXT,    LB_GETITEMDATA,  LB_SETITEMDATA};

namespace ListItems {

namespace {

// An index and a text given in either order.
struct IndexAndText {
    int32_t index;
    const char* text;
};

// The type of an argument, not its place, decides its role: (3, "a") and ("a", 3) both give index
// 3 and text "a". Omitted arguments keep the defaults, and of two texts the second wins.
IndexAndText ReadIndexAndText(CInterpretor* in, int32_t defaultIndex, const char* defaultText)
{
    IndexAndText r = {defaultIndex, defaultText};
    for (int i = 0; i < 2 && i < in->GetArgCount(); ++i) {
        if (in->IsArgDefault(i))
            continue;
        if (const char* text = TextArg(in, i))
            r.text = text;
        else
            r.index = in->GetArgInt(i);
    }
    return r;
}

int32_t IntArg(CInterpretor* in, int i, int32_t fallback)
{
    return in->IsArgDefault(i) ? fallback : in->GetArgInt(i);
}

} // namespace

const char* TextArg(CInterpretor* in, int i)
{
    if (i >= in->GetArgCount() || in->GetArg(i)->GetType() != CValue::Text)
        return nullptr;
    return in->GetArgString(i);
}

int32_t Add(CIControl& control, const ListMessages& m)
{
    const char* text = TextArg(control.GetInterpretor(), 0);
    if (!text)
        return -1;
    return static_cast<int32_t>(control.Send(m.add, 0, reinterpret_cast<LPARAM>(text)));
}

int32_t Insert(CIControl& control, const ListMessages& m)
{
    const IndexAndText args = ReadIndexAndText(control.GetInterpretor(), -1, nullptr);
    if (!args.text)
        return -1;
    // The cast sign-extends, so -1 arrives as the -1 that the message takes for the end of the
    // list.
    return static_cast<int32_t>(control.Send(m.insert, static_cast<WPARAM>(args.index),
                                             reinterpret_cast<LPARAM>(args.text)));
}

void TextAt(CIControl& control, const ListMessages& m)
{
    CInterpretor* in = control.GetInterpretor();
    CValue* result = in->GetResult();
    if (in->IsArgDefault(0) || !control.GetHandle()) {
        result->SetString("");
        return;
    }
    const WPARAM index = static_cast<WPARAM>(in->GetArgInt(0));
    const LRESULT length = control.Send(m.getTextLength, index);
    // The control answers a bad index with a negative error code, which must not become a buffer
    // size.
    if (length < 0) {
        result->SetString("");
        return;
    }
    char* buffer = nullptr;
    // One byte more than the length, for the terminator.
    in->AllocTempBuffer(static_cast<size_t>(length) + 1, reinterpret_cast<void**>(&buffer));
    buffer[0] = '\0';
    const LRESULT copied = control.Send(m.getText, index, reinterpret_cast<LPARAM>(buffer));
    // Terminates at the copied count only if it fits: for length 5, a count of 5 ends the text at
    // buffer[5], while an error of -1 gives the empty text.
    buffer[copied >= 0 && copied <= length ? copied : 0] = '\0';
    result->SetString(buffer);
}

int32_t FindFrom(CIControl& control, UINT message)
{
    const IndexAndText args = ReadIndexAndText(control.GetInterpretor(), -1, "");
    // A start of -1 searches the list from its beginning.
    return static_cast<int32_t>(control.Send(message, static_cast<WPARAM>(args.index),
                                             reinterpret_cast<LPARAM>(args.text)));
}

int32_t GetItemData(CIControl& control, const ListMessages& m)
{
    const int32_t index = IntArg(control.GetInterpretor(), 0, 0);
    // Item data is pointer-sized; scripts keep its low 32 bits.
    return static_cast<int32_t>(control.Send(m.getItemData, static_cast<WPARAM>(index)));
}

void SetItemData(CIControl& control, const ListMessages& m)
{
    CInterpretor* in = control.GetInterpretor();
    // The value is sign-extended to pointer size, so a stored -1 reads back as -1 through
    // GetItemData.
    control.Send(m.setItemData, static_cast<WPARAM>(IntArg(in, 0, 0)),
                 static_cast<LPARAM>(IntArg(in, 1, 0)));
}

} // namespace ListItems
