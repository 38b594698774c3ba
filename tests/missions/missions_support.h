// Shared fixtures of the mission file tests: a tiny object type table, a byte builder for
// hand-made files, and seams pointed at a temporary main folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "missions/scenery.h"
#include "missions/seams.h"
#include "platform/log.h"
#include "tests/platform/test_support.h"

namespace missions_test {

// Three rows in upper case, as the built-in table spells some of its names.
inline const char* TinyFileName(int row) {
    static const char* names[] = {"N9.SPO", "FRAGATA.SPO", "MISIL1.SPO"};
    return names[row];
}
inline int TinyClass(int row) { return row == 0 ? 1 : row == 1 ? 2 : 4; }
// Every parameter of row r is 1000 * (r + 1) + its index.
inline bool TinyDefaults(int row, int32_t out[missions::kGroupParameters]) {
    for (int i = 0; i < missions::kGroupParameters; ++i) out[i] = 1000 * (row + 1) + i;
    return true;
}
inline const missions::ObjectTypeNames kTinyTable = {3, TinyFileName, TinyClass, TinyDefaults};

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

// Seams and the type table reset around every test; warnings are collected, not printed.
class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        missions::ResetSeams();
        missions::SetObjectTypeNames(&kTinyTable);
        warnings().clear();
        platform::SetLogSink([](const char* line) { warnings().push_back(line); });
    }
    void TearDown() override {
        missions::ResetSeams();
        missions::SetObjectTypeNames(nullptr);
        platform::SetLogSink(nullptr);
    }
    static std::vector<std::string>& warnings() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Points the main folder at the temporary folder.
    void UseMainFolder() {
        static std::string folder;
        folder = temp.path() + "/";
        missions::Seams().mainFolder = [] { return folder; };
    }
    testing_support::TempFolder temp;
};

}  // namespace missions_test
