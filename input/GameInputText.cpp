// The configuration text: settings at depth 0, preferences and players at depth 1, commands
// at depth 2, device sections at depth 3 and bindings at depth 4, the depth being the number
// of leading TABs.
#include "input/GameInputConfig.h"

#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/InputStream.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Between these two markers a space, TAB or plus sign belongs to the control name, so a spoken
// phrase of several words stays one control. The markers are matched with their case, unlike the
// keywords of the text.
constexpr char SpeechBegin[] = "SPEECH_BEGIN[";
constexpr char SpeechEnd[] = "]SPEECH_END";
constexpr size_t SpeechBeginLength = sizeof SpeechBegin - 1;
constexpr size_t SpeechEndLength = sizeof SpeechEnd - 1;
// Player numbers above this count as missing: the list would grow past any real use.
constexpr long MaxPlayerNumber = 1024;

bool StartsNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '+';
}

// One line, whole: CR LF and LF CR end it as one break, a lone LF ends it, a lone CR stays in
// it (as InputStream::ReadTextLine reads). False at the end of the data.
bool ReadLine(InputStream& stream, std::string& line)
{
    line.clear();
    uint8_t c;
    if (stream.ReadByte(&c) != StreamOk)
        return false;
    for (;;) {
        if (c == '\r' || c == '\n') {
            // One byte of lookahead tells a two-byte break from a single one. A break that is the
            // last byte of the data is dropped and the line before it still counts; the next call
            // then reports the end, so no extra empty line appears.
            uint8_t second;
            if (stream.ReadByte(&second) != StreamOk)
                return true;
            if ((second == '\r' || second == '\n') && second != c)
                return true;
            // The second byte belongs to what follows, so it is stepped back over and read again.
            // With CR CR LF the first CR goes into the line, and the second pairs with the LF and
            // ends it. The stream therefore has to support seeking.
            stream.Seek(-1, 1);
            if (c == '\n')
                return true;
        }
        line.push_back(char(c));
        if (stream.ReadByte(&c) != StreamOk)
            return true;
    }
}

RefString Trimmed(const char* text, size_t length)
{
    size_t begin = 0;
    while (begin < length && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (length > begin && std::isspace(static_cast<unsigned char>(text[length - 1])))
        --length;
    return RefString(text + begin, static_cast<uint32_t>(length - begin));
}

// The end of the name that starts at pos: the first separator outside a speech phrase.
size_t NameEnd(const char* text, size_t pos)
{
    // Markers are tested before separators, so separators inside a phrase are passed over; a
    // phrase without its end marker runs to the end of the text. For "A+SPEECH_BEGIN[go
    // left]SPEECH_END+B" and pos 2 the result is 33, the plus before B.
    bool phrase = false;
    while (text[pos]) {
        if (!phrase && std::strncmp(text + pos, SpeechBegin, SpeechBeginLength) == 0) {
            phrase = true;
            pos += SpeechBeginLength;
        } else if (phrase && std::strncmp(text + pos, SpeechEnd, SpeechEndLength) == 0) {
            phrase = false;
            pos += SpeechEndLength;
        } else if (!phrase && IsSeparator(text[pos])) {
            break;
        } else {
            ++pos;
        }
    }
    return pos;
}

// The name a control is looked up by: a speech phrase loses its markers.
std::string LookupName(const char* text, size_t length)
{
    std::string name(text, length);
    if (name.compare(0, SpeechBeginLength, SpeechBegin) == 0) {
        name.erase(0, SpeechBeginLength);
        if (name.size() >= SpeechEndLength &&
            name.compare(name.size() - SpeechEndLength, SpeechEndLength, SpeechEnd) == 0)
            name.erase(name.size() - SpeechEndLength);
    }
    return name;
}

// The number of a "Player" line: leading digits of the trimmed rest (optionally signed);
// 0 when there are none or when it is out of range.
long PlayerNumber(const char* rest)
{
    RefString trimmed = Trimmed(rest, std::strlen(rest));
    const char* p = trimmed.c_str();
    bool minus = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        // Checked after each digit, so n cannot overflow however long the number is. 1024 passes;
        // 1025 gives 0, which ReadText treats as no usable number. "12abc" gives 12, as the loop
        // stops at the first character that is no digit.
        if (n > MaxPlayerNumber)
            return 0;
    }
    return minus ? -n : n;
}

int32_t SectionKind(const RefString& section)
{
    if (StartsNoCase(section.c_str(), "Mouse"))
        return ModelKindMouse;
    if (StartsNoCase(section.c_str(), "Joystick"))
        return ModelKindJoystick;
    if (StartsNoCase(section.c_str(), "Keyboard"))
        return ModelKindKeyboard;
    return ModelKindNone;
}

void ReadPreference(GameInputSetting* setting, const char* text)
{
    text += std::strlen("PreferredDevices");
    while (*text == ' ' || *text == '\t' || *text == '=')
        ++text;
    // Only the first count entries are filled, and count goes along to SetPreferredDevices; a line
    // naming fewer than three devices leaves the setting's remaining entries as they were.
    int32_t kinds[3];
    int32_t count = 0;
    struct Word {
        const char* word;
        int32_t kind;
    };
    static const Word Words[] = {
        {"Joystick", ModelKindJoystick}, {"Keyboard", ModelKindKeyboard},
        {"Mouse", ModelKindMouse},       {"Speech", ModelKindNone},
    };
    const char* end = text + std::strlen(text);
    while (text < end) {
        const Word* found = nullptr;
        for (const Word& w : Words) {
            if (StartsNoCase(text, w.word)) {
                found = &w;
                break;
            }
        }
        if (!found) {
            ++text;
            continue;
        }
        if (found->kind != ModelKindNone && count < 3)
            kinds[count++] = found->kind;
        // The extra 1 passes the separator after the word: "Joystick;" takes 9. At the end of the
        // text "Mouse" has 5 characters left against a step of 6, so the pointer is set to end
        // instead of beyond the terminator.
        size_t step = std::strlen(found->word) + 1;
        text = size_t(end - text) > step ? text + step : end;
    }
    setting->SetPreferredDevices(kinds, count);
}

// The end of a control's text without its trailing CRs: the writer ends a binding's last
// control with CR LF, and the reader drops every CR before it, so a kept CR would not survive
// the next load.
size_t KeptEnd(const char* text, size_t pos, size_t end)
{
    while (end > pos && text[end - 1] == '\r')
        --end;
    return end;
}

void ReadBinding(GameInputPlayer* player, int32_t kind, const RefString& command, const char* text)
{
    GameInputBinding* binding = nullptr;
    size_t end = NameEnd(text, 0);
    std::string first = LookupName(text, end);
    const size_t firstKept = KeptEnd(text, 0, end);
    int32_t firstKind = ModelKindNone;
    int32_t row = -1;
    int32_t id = FindControlName(first.c_str(), &firstKind, &row);
    if (kind != ModelKindNone) {
        binding = player->AddBinding(kind, command.c_str(), id, row);
        // The text is kept with its speech markers, whereas the lookup used the name without them;
        // WriteText falls back on it when the control has no table row.
        binding->SetFirstText(RefString(text, static_cast<uint32_t>(firstKept)));
    }
    size_t pos = end;
    for (;;) {
        while (IsSeparator(text[pos]))
            ++pos;
        if (!text[pos])
            break;
        end = NameEnd(text, pos);
        std::string name = LookupName(text + pos, end - pos);
        RefString trimmed = Trimmed(name.data(), name.size());
        int32_t controlKind = ModelKindNone;
        id = FindControlName(trimmed.c_str(), &controlKind, &row);
        const size_t kept = KeptEnd(text, pos, end);
        // A piece made up only of CRs has kept equal to pos and adds no control. The control's
        // kind comes from its own lookup, so it may differ from the binding's.
        if (binding && kept > pos) {
            GameInputControl* control = binding->AddControl(id, trimmed.c_str(), controlKind, row);
            control->text = RefString(text + pos, static_cast<uint32_t>(kept - pos));
        }
        pos = end;
    }
}

class TextWriter {
public:
    explicit TextWriter(OutputStream& stream) : m_stream(stream) {}
    void Put(const char* text) { m_stream.Write(text, static_cast<uint32_t>(std::strlen(text))); }
    void Put(const char* format, const char* text)
    {
        m_line.Format(format, text);
        Put(m_line.c_str());
    }
    void Put(const char* format, long number)
    {
        m_line.Format(format, number);
        Put(m_line.c_str());
    }

private:
    OutputStream& m_stream;
    RefString m_line;
};

const char* KindWord(int32_t kind)
{
    switch (kind) {
    case ModelKindMouse: return "Mouse";
    case ModelKindJoystick: return "Joystick";
    case ModelKindKeyboard: return "Keyboard";
    default: return "";
    }
}

} // namespace

// Each line is applied to the setting, player, command and section last seen above it, so the
// order of lines matters. The old settings are destroyed first; a pointer that a caller still
// holds into them is invalid afterwards.
int32_t GameInputConfig::ReadText(InputStream& stream)
{
    ClearSettings();
    GameInputSetting* setting = nullptr;
    GameInputPlayer* player = nullptr;
    // A player whose number is below 1: it takes the lines under it and is dropped.
    std::unique_ptr<GameInputPlayer> dropped;
    RefString command;
    RefString section;
    std::string line;
    // A line is cut at its first NUL byte before its end is trimmed, because the later steps work
    // on C strings.
    while (ReadLine(stream, line)) {
        // Every trailing CR and LF goes, so that a text read and written reads the same again.
        line.resize(std::strlen(line.c_str()));
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.empty())
            continue;
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t')
            ++depth;
        if (depth > 4)
            continue;
        const char* text = line.c_str() + depth;
        switch (depth) {
        case 0:
            setting = AddSetting(text);
            // Without this, commands and bindings that come before the new setting's first player
            // line would go to a player of the previous setting.
            player = nullptr;
            break;
        case 1:
            if (!setting)
                break;
            if (StartsNoCase(text, "PreferredDevices")) {
                ReadPreference(setting, text);
            } else if (StartsNoCase(text, "Player")) {
                long number = PlayerNumber(text + std::strlen("Player"));
                auto made = std::make_unique<GameInputPlayer>(setting);
                player = made.get();
                // Numbers start at 1 and list entries at 0: "Player 3" goes to entry 2, and
                // entries before it that no line has filled are empty. The number, not the order
                // of the lines, decides the place.
                if (number >= 1)
                    setting->SetPlayerAt(static_cast<int32_t>(number - 1), std::move(made));
                else
                    dropped = std::move(made);
            } else {
                // Any other line at this depth ends the load with 0; the settings read so far stay
                // in the configuration.
                return 0;
            }
            break;
        case 2:
            if (!player)
                break;
            command = Trimmed(text, std::strlen(text));
            player->AddCommand(command.c_str());
            break;
        case 3: section = text; break;
        case 4:
            if (player)
                ReadBinding(player, SectionKind(section), command, text);
            break;
        }
    }
    return 1;
}

int32_t GameInputConfig::WriteText(OutputStream& stream) const
{
    TextWriter out(stream);
    for (const auto& setting : m_settings) {
        out.Put("%s\r\n", setting->GetName().c_str());
        out.Put("\tPreferredDevices=");
        const int32_t* kinds = setting->GetPreferredDevices();
        for (int i = 0; i < 3; ++i) {
            if (i)
                out.Put(";");
            out.Put(KindWord(kinds[i]));
        }
        out.Put("\r\n");
        for (int32_t p = 0; p < setting->GetPlayerCount(); ++p) {
            // The line is written for an empty entry too. A text that held only "Player 3" is
            // therefore saved with players 1, 2 and 3, and loading that creates real players
            // without commands in the first two places.
            out.Put("\tPlayer %ld\r\n", long(p) + 1);
            GameInputPlayer* player = setting->GetPlayer(p);
            if (!player)
                continue;
            for (const auto& command : player->GetCommands()) {
                out.Put("\t\t%s\r\n", command->name.c_str());
                // The lists are kept at kind - 1, so the section titles stand in the order mouse,
                // joystick, keyboard. A title is written even when its list is empty.
                static const char* const Sections[ModelKindLists] = {
                    "\t\t\tMouse\r\n", "\t\t\tJoystick\r\n", "\t\t\tKeyboard\r\n"};
                for (int list = 0; list < ModelKindLists; ++list) {
                    out.Put(Sections[list]);
                    for (const GameInputBinding* binding : command->bindings[list]) {
                        // A first control found in the table is written with the table's spelling,
                        // any other as it was read, speech markers included.
                        const ControlNameRecord* row = GetControlNameRow(binding->GetRow());
                        out.Put("\t\t\t\t%s", row ? row->name : binding->GetFirstText().c_str());
                        for (const auto& control : binding->GetControls()) {
                            out.Put("+");
                            out.Put(control->text.c_str());
                        }
                        out.Put("\r\n");
                    }
                }
            }
        }
    }
    return 1;
}

int32_t GameInputConfig::LoadFromFile(const char* path)
{
    FileInputStream stream;
    // A file that cannot be opened leaves the present settings untouched, since ReadText has not
    // yet cleared them.
    if (stream.Open(path) != StreamOk)
        return 0;
    return ReadText(stream);
}

int32_t GameInputConfig::LoadFromMemory(const void* data, uint32_t size)
{
    MemoryInputStream stream;
    stream.SetData(data, size);
    return ReadText(stream);
}

int32_t GameInputConfig::SaveToFile(const char* path) const
{
    FileOutputStream stream;
    if (stream.Create(path, 4096) != StreamOk)
        return 0;
    WriteText(stream);
    return stream.Close() == StreamOk ? 1 : 0;
}
