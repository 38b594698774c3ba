// Shared fixtures of the mission file tests: a tiny object type table, a byte builder for
// hand-made files, and a temporary main folder for the data-file layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/scenery.h"
#include "foundation/errors.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/foundation/test_folder.h"

namespace missions_test {

// Three rows in upper case, as the built-in table spells some of its names.
inline const char* TinyFileName(int row) {
    static const char* names[] = {"N9.SPO", "FRAGATA.SPO", "MISIL1.SPO"};
    return names[row];
}
inline int TinyClass(int row) { return row == 0 ? 1 : row == 1 ? 2 : 4; }
// Every parameter of row r is 1000 * (r + 1) + its index.
inline bool TinyDefaults(int row, int32_t out[assets::kGroupParameters]) {
    for (int i = 0; i < assets::kGroupParameters; ++i) out[i] = 1000 * (row + 1) + i;
    return true;
}
inline const assets::ObjectTypeNames kTinyTable = {3, TinyFileName, TinyClass, TinyDefaults};

// Little-endian byte builder for files made by hand.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u16(int32_t v) {
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& i32(int32_t v) {
        auto u = static_cast<uint32_t>(v);
        for (int s = 0; s < 32; s += 8) data.push_back(static_cast<uint8_t>(u >> s));
        return *this;
    }
    Bytes& raw(std::string_view text, size_t size) {
        size_t start = data.size();
        data.resize(start + size, 0);
        std::memcpy(data.data() + start, text.data(), std::min(text.size(), size));
        return *this;
    }
    Bytes& zeros(size_t n) {
        data.resize(data.size() + n, 0);
        return *this;
    }
};

// Every test has a temporary main folder, the type table, the headless backend from a clean
// start and a program that does not end on a fatal error (endings are counted); warnings are
// collected, not printed.
class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        assets::SetObjectTypeNames(&kTinyTable);
        warnings().clear();
        platform::SetLogSink([](const char* line) { warnings().push_back(line); });
        endings() = 0;
        foundation::SetEndProgramHook([](int) { ++endings(); });
    }
    void TearDown() override {
        assets::SetObjectTypeNames(nullptr);
        platform::SetLogSink(nullptr);
        foundation::SetEndProgramHook(nullptr);
        platform::headless::Reset();
    }
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> lines;
        return lines;
    }
    // How often a fatal error would have ended the program.
    static int& endings() {
        static int count = 0;
        return count;
    }
    MainDataFolder temp;
};

inline std::unique_ptr<assets::Scenery> NewScenery() {
    auto s = std::make_unique<assets::Scenery>();
    assets::sceneryInit(*s);
    return s;
}

// A scenery that uses every stored field.
inline std::unique_ptr<assets::Scenery> SampleScenery() {
    auto s = NewScenery();
    s->gameMode = 1;
    s->setting = -7;
    s->reserved[3] = 99;  // never saved
    s->groupCount = 2;
    for (int i = 0; i < 2; ++i) {
        assets::Group& g = s->groups[i];
        g.shipCount = 2 + i;
        g.side = i;
        g.formation = 5;
        g.caution = -3;
        g.spacing = 250;
        g.leader = 1;
        g.position = {1000 * i, -70000, 123456789};
        g.facingPoint = {0, 0, -1};
        g.objectType = i;
        std::strcpy(g.name, i ? "Bravo" : "Alfa");
        g.waypointCount = 2;
        g.waypointOrder[0] = 11;
        g.waypointOrder[1] = 12;
        g.waypoints[0] = {{1, 2, 3}, 1, -1};
        g.waypoints[1] = {{4, 5, 6}, 0, 1};
        g.homeGroup = -1;
        g.activeAtStart = 1 - i;
        g.reserve = 3;
        g.text = "Escolta|Escort";
        for (int p = 0; p < assets::kGroupParameters; ++p) g.parameters[p] = p * 100000 - 7;
        g.navPointCount = 1;
        g.navPoints[0] = {5, 6, 7};
        g.hasPlayer = i == 0;
    }
    s->playerSlotCount = 1;
    s->playerSlotValue[0] = 1;
    s->eventCount = 1;
    s->events[0] = {6, static_cast<int32_t>(0xFFFF0001), 2, 10, 1, 3, 55};
    s->goalCount = 2;
    s->goals[0] = {0, 0x00010001};
    s->goals[1] = {4, 0x00050002};
    std::strcpy(s->title, "Patrulla|Patrol");
    s->description = "Una descripcion larga";
    s->briefing.emplace();
    s->briefing->markers.push_back({2, 48, -100, 0, "Base"});
    s->briefing->markers.push_back({3, 240, 47, 1, ""});
    assets::BriefingPage page;
    page.text = "Pagina uno";
    page.highlightCount = 2;
    page.highlights[0] = 0;
    page.highlights[1] = 1;
    s->briefing->pages.push_back(page);
    s->briefing->pages.push_back(assets::BriefingPage{});
    s->messageCount = 2;
    std::strcpy(s->messages[0].soundName, "3,15");
    std::strcpy(s->messages[0].text, "Hola|Hello");
    std::strcpy(s->messages[1].text, "Sin sonido");
    return s;
}

}  // namespace missions_test
