// Fuzz target: a sectioned text indexed and every getter asked for names found in the text,
// in both search modes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryInputStream.h"
#include "engine3d/LMatrix.h"
#include "engine3d/LTrackKey.h"
#include "scenefiles/QspTextFile.h"

// Words taken from the input serve both as section names and as keys, so lookups can hit whatever
// the input holds. One QspTextFile serves all rounds, and its getters run only after a section is
// found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryInputStream s;
    s.SetData(data, uint32_t(size));
    QspTextFile f(s);
    // Names: the words of the input, cut short.
    std::vector<std::string> names = {"SCRIPT_INFORMATION", "OBJECT", "SCR_Version", "OBJ_Name"};
    std::string word;
    // The list stops at 24 names, four of them fixed, which bounds the work to 24 sections, 3
    // modes and 24 keys, or 1,728 rounds of getters.
    for (size_t i = 0; i < size && names.size() < 24; ++i) {
        const char c = char(data[i]);
        if (c == ' ' || c == '\n' || c == '\r' || c == '[' || c == ']') {
            // Runs of separators leave the word empty and add no name. A word is added only when a
            // separator follows it.
            if (!word.empty())
                names.push_back(word.substr(0, 40));
            word.clear();
        } else {
            word += c;
        }
    }
    for (const std::string& section : names) {
        for (int mode : {kQspFirst, kQspNext, kQspBackward}) {
            if (!f.FindSection(section.c_str(), mode))
                continue;
            for (const std::string& key : names) {
                const char* k = key.c_str();
                // Backward search is used for sections only; keys are then looked up with
                // kQspFirst.
                const int m = mode == kQspBackward ? kQspFirst : mode;
                char text[300];
                // The capacity follows the key's length, so short buffers are tried too: OBJECT
                // gives 6. Names have at most 40 characters, well within the 300 bytes of text.
                f.GetString(k, text, int32_t(key.size() % 300), "d", m);
                f.GetWord(k, text, sizeof text, "d", m);
                f.GetInt(k, 0, m);
                f.GetFloat(k, 0, m);
                f.GetRGB(k, 0, m);
                float v[7] = {}, d7[7] = {};
                // The parity of the key's length picks the flag: SCR_Version, with 11 characters,
                // passes 1, and OBJ_Name, with 8, passes 0.
                f.GetP3DDef(k, v, d7, int(key.size() & 1), m);
                float x, y, z;
                f.GetPos3D(k, &x, &y, &z, 0, 0, 0, m);
                Rect r;
                f.GetRect(k, &r, Rect(), m);
                int32_t a, b, c, e;
                const int32_t di[4] = {};
                f.GetPolDef(k, &a, &b, &c, &e, text, sizeof text, di, "", m);
                char seq[16];
                int32_t iv[7];
                const int32_t d[7] = {};
                f.GetAnimDef(k, seq, iv, "", d, m);
                f.GetTrackDef(k, &a, &b, 0, 0, m);
                LTrackKey key1{}, key0{};
                f.GetKeyDef(k, &key1, key0, m, 1);
                float q[4], dq[4] = {};
                f.GetVec3D(k, q, dq, m);
                f.GetQuat(k, q, dq, m);
                LMatrix mx;
                f.GetMatrix(k, &mx, kIdentityMatrix, m);
                LPointMove pm, dpm{};
                f.GetPMove(k, &pm, dpm, m);
            }
        }
    }
    return 0;
}
