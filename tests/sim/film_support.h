// Films for the tests: a builder of hand-made records and a standard small mission flown
// by a script, in the fixture's world of code-built object types.
#pragma once

#include <string>
#include <vector>

#include "assets/record_stream.h"
#include "assets/scenery.h"
#include "sim/film.h"
#include "sim/input.h"
#include "sim/input_script.h"
#include "sim_fixture.h"

namespace sim::test {

// Writes records as the recorder does: mark, tag, payload, trailer.
class FilmBuilder {
public:
    FilmBuilder() { assets::createMemory(stream_); }
    ~FilmBuilder() { assets::close(stream_); }
    FilmBuilder& Scenery(assets::Scenery& scenery) {
        assets::sceneryWrite(scenery, stream_);
        return *this;
    }
    FilmBuilder& Options(int32_t invulnerable = 0) {
        Begin(kFilmTagOptions);
        assets::write16(stream_, invulnerable);
        assets::write16(stream_, 0);
        assets::write32(stream_, 0);
        assets::write16(stream_, 1);
        assets::write32(stream_, 420);
        assets::write32(stream_, 256);
        return Close();
    }
    // A view record whose camera mode is `mode`, following `followed` (a film reference).
    FilmBuilder& View(int32_t mode, uint32_t followed = kFilmNoObject) {
        Begin(kFilmTagView);
        for (int i = 0; i < 3; ++i) assets::write32(stream_, i == 2 ? 32767 : 0);
        assets::write16(stream_, 1);
        assets::write16(stream_, mode);
        assets::write16(stream_, 320);
        for (int i = 0; i < 3; ++i) assets::write32(stream_, 100 * (i + 1));
        assets::write32(stream_, static_cast<int32_t>(followed));
        assets::write32(stream_, static_cast<int32_t>(kFilmNoObject));
        for (int i = 0; i < 10; ++i) assets::write16(stream_, i == 6 ? 128 : 0);
        return Close();
    }
    // A frame of `dt` ms carrying one fighter block.
    FilmBuilder& Frame(int32_t dt, std::vector<uint8_t> block = {0, 0, 0, 200, 0}) {
        Begin(kFilmTagFrame);
        assets::write16(stream_, dt);
        Bytes(block);
        return Close();
    }
    FilmBuilder& Record(int32_t tag, const std::vector<uint8_t>& payload) {
        Begin(tag);
        Bytes(payload);
        return Close();
    }
    FilmBuilder& Bytes(const std::vector<uint8_t>& bytes) {
        assets::writeBytes(stream_, bytes.data(), static_cast<int32_t>(bytes.size()));
        return *this;
    }
    std::vector<uint8_t> Film() const { return assets::memoryWithEndTag(stream_); }
    std::vector<uint8_t> Unended() const {
        return {stream_.buffer.begin(), stream_.buffer.begin() + stream_.size};
    }

private:
    void Begin(int32_t tag) {
        assets::markRecordStart(stream_);
        assets::write16(stream_, tag);
    }
    FilmBuilder& Close() {
        assets::endRecord(stream_);
        return *this;
    }
    assets::RecordStream stream_;
};

inline std::vector<uint8_t> Le16(int32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline std::vector<uint8_t> Le32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}
inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The tags of a film's records in order, walked with the spans a replay logs.
inline std::vector<int32_t> Tags(const std::vector<FilmRecordSpan>& spans) {
    std::vector<int32_t> tags;
    for (const FilmRecordSpan& s : spans) tags.push_back(s.tag);
    return tags;
}

class FilmTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        universe.reset();  // films make their own universes
    }

    // Player fighters (row 10) against an enemy pair, with a capital ship (row 15) on the
    // player's side; the player flies ship 0 of group 0 from the keyboard.
    Scenery* Mission() {
        Scenery* s = MakeScenery({{10, 2}, {11, 2}, {15, 1}});
        s->groups[2].side = 0;
        for (int g = 0; g < s->groupCount; ++g) s->groups[g].spacing = 6000;  // no ramming at the start
        s->playerSlotCount = 1;
        s->playerSlotGroup[0] = 0;
        s->playerSlotShip[0] = 0;
        s->playerSlotValue[0] = kControlPlayer;
        std::snprintf(s->title, sizeof s->title, "%s", "Patrulla");
        return s;
    }

    std::vector<uint8_t> Fly(Scenery* scenery, const std::string& script, int32_t maxTicks = 0,
                             const SimHost& host = {}) {
        InputScript parsed;
        std::string error;
        EXPECT_TRUE(ParseInputScript(script, &parsed, &error)) << error;
        ScriptRunOptions options;
        options.maxTicks = maxTicks;
        options.host = host;
        ScriptRunResult run;
        EXPECT_TRUE(RunScriptedMission(scenery, parsed, options, &run));
        lastRun = run;
        return run.film;
    }

    ScriptRunResult lastRun;
};

}  // namespace sim::test
