// Containers for the reader tests, made by the packer's writer, written to scratch files, and
// a fake of the 2D library's palette functions that records the palettes it is given.
#pragma once

#include "core/AppContainer.h"
#include "core/ContainerPalette.h"
#include "tests/core/AppModels.h"
#include "tests/core/ScratchFiles.h"
#include "tools/pack/ContainerWriter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// Fake palettes: each distinct entry table is one object; references are counted so that the
// tests can see that every reference the reader takes is given back.
class FakePalettes {
public:
    FakePalettes() { SetPaletteFunctions(&kFunctions); }
    ~FakePalettes() { SetPaletteFunctions(nullptr); }

    static FakePalettes*& Current()
    {
        static FakePalettes* current = nullptr;
        return current;
    }

    struct Object {
        std::array<uint8_t, 1024> entries;
        bool systemColours;
        int refs;
    };
    std::vector<std::unique_ptr<Object>> objects;
    Object defaultPalette{{}, false, 1};

    static const Object* Of(const PaletteRef& r) { return reinterpret_cast<const Object*>(r.Get()); }
    int LiveReferences() const
    {
        int n = defaultPalette.refs - 1;
        for (const auto& o : objects)
            n += o->refs;
        return n;
    }

private:
    static cPalette* Make(const uint8_t* entries, bool system)
    {
        FakePalettes* self = Current();
        for (auto& o : self->objects)
            if (o->systemColours == system && std::equal(entries, entries + 1024, o->entries.begin())) {
                ++o->refs;
                return reinterpret_cast<cPalette*>(o.get());
            }
        auto o = std::make_unique<Object>();
        std::copy(entries, entries + 1024, o->entries.begin());
        o->systemColours = system;
        o->refs = 1;
        self->objects.push_back(std::move(o));
        return reinterpret_cast<cPalette*>(self->objects.back().get());
    }
    static constexpr PaletteFunctions kFunctions = {
        [] {
            ++Current()->defaultPalette.refs;
            return reinterpret_cast<cPalette*>(&Current()->defaultPalette);
        },
        [](const uint8_t* e) { return Make(e, true); },
        [](const uint8_t* e) { return Make(e, false); },
        [](cPalette* p) { ++reinterpret_cast<Object*>(p)->refs; },
        [](cPalette* p) { --reinterpret_cast<Object*>(p)->refs; },
    };
    struct Install {
        explicit Install(FakePalettes* p) { Current() = p; }
    } m_install{this};
};

inline std::string WriteContainerFile(const std::string& file, const Pack::AppModel& app)
{
    return WriteScratchFile(file, Pack::WriteContainer(app));
}

inline Pack::Bytes U32Bytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline Pack::Bytes Concat(std::initializer_list<Pack::Bytes> parts)
{
    Pack::Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Pack::Bytes Chunk(uint32_t id, const Pack::Bytes& body)
{
    Pack::Bytes out;
    Pack::AppendChunk(out, id, body);
    return out;
}

// A section chunk body (no data file) around the given sub-chunks.
inline Pack::Bytes SectionBody(const Pack::Bytes& subChunks) { return Concat({{0, 0}, subChunks}); }

inline Pack::Bytes SectionChunks(const Pack::SectionModel& s, uint32_t version)
{
    return Pack::WriteSectionChunks(s, version, 9);
}
