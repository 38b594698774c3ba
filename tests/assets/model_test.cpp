/*
 * Checks reading object models from files of versions 259 to 266, writing them back, and finding
 * the texture of a facet. Most tests describe a file as a FileDesc, have testfiles::Build turn it
 * into bytes and compare the model the reader makes of them; type files put a header in front of
 * such a model. Refused input must give a reason and leave the output as it was. The tests by file
 * name also watch boxes, log lines and program endings through hooks. The texture test uses the
 * global image table and animation counter, so it releases the table before and after.
 */
#include "assets/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/images.h"
#include "foundation/errors.h"
#include "foundation/language.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tests/assets/object_file_builder.h"
#include "tests/foundation/test_folder.h"

namespace {

using foundation::Vec3;
using assets::Model3D;
using assets::ObjectFileStatus;
using assets::ObjectTypeHeader;
using testfiles::FacetDesc;
using testfiles::FileDesc;

ObjectFileStatus Read(const std::vector<uint8_t>& bytes, Model3D* m, std::string* why = nullptr,
                      size_t* consumed = nullptr) {
    return assets::ReadModel3D(bytes.data(), bytes.size(), m, why, consumed);
}

// Reads a file that must be good. EXPECT is used because ASSERT needs a function that returns
// void, so after a failure the caller goes on with whatever the model holds. Comparing the
// consumed length with the file size catches a reader that stops early even when the fields it
// read look right.
Model3D MustRead(const std::vector<uint8_t>& bytes) {
    Model3D m;
    std::string why;
    size_t consumed = 0;
    EXPECT_EQ(Read(bytes, &m, &why, &consumed), ObjectFileStatus::Ok) << why;
    EXPECT_EQ(consumed, bytes.size()) << "the reader and the file disagree on the layout";
    return m;
}

// A file that uses every feature its version has: a part-carrying facet with normals,
// repeats and a frame, a textured slot with a frame, two moving parts and the extra word.
FileDesc RichFile(int version) {
    // Everything is set whatever the version, so a test can see which features come through for a
    // given version and which fall back to their defaults.
    FileDesc s;
    s.version = version;
    s.families = {{0, 0, 0}, {0, 90, 0}};
    FacetDesc f = testfiles::Square(10);
    // These ids tie the records together: part 3 is the first of the parts below, and slot 2 is
    // the one with the frame.
    f.partId = 3;
    f.family = 1;
    f.slotId = 2;
    // One normal for each of the four vertices.
    f.normals = {{0, 0, 100}, {0, 10, 100}, {10, 0, 100}, {10, 10, 100}};
    f.repeatU = 2;
    f.repeatV = 3;
    // Width, height and pixels: 2 by 1 takes two bytes.
    f.frame0 = {2, 1, {5, 6}};
    f.texAxes[1] = {8, 0, 0};
    s.facets = {f};
    testfiles::SlotDesc slot{2,           9, 2, 2, {1, 2, 3, 4}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                             {1, 1, {77}}};
    // The slot with id 2 stands at position 1, so ids and positions can't be mistaken for each
    // other.
    s.slots = {{}, slot};
    s.parts = {{3, {1, 2, 3}, 100}, {213, {0, 0, -4}, 0}};
    s.extraWord = 0xBEEF;
    return s;
}

TEST(ObjectReaderTest, EachVersionReadsItsOwnLayout) {
    // What each version adds, as the reader must see it.
    struct Case {
        int version;
        int partCount;
        int partId;
        uint16_t extraWord;
        int repeatU;
        bool facetFrame;
        bool slotFrame;
    };
    // Parts come with 260, the extra word with 261, repeats with 263, the facet frame with 264 and
    // the slot frame with 266. A field the version lacks reads as its default: 0 for ids and the
    // extra word, 1 for repeats. What 262 adds is the number of slots, which the next test checks.
    const Case cases[] = {
        {259, 0, 0, 0, 1, false, false},      {260, 2, 3, 0, 1, false, false},
        {261, 2, 3, 0xBEEF, 1, false, false}, {262, 2, 3, 0xBEEF, 1, false, false},
        {263, 2, 3, 0xBEEF, 2, false, false}, {264, 2, 3, 0xBEEF, 2, true, false},
        {265, 2, 3, 0xBEEF, 2, true, false},  {266, 2, 3, 0xBEEF, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Model3D m = MustRead(testfiles::Build(RichFile(c.version)));
        // A loaded model is reported as the newest version whatever its file said, so code that
        // uses it has one form to deal with.
        EXPECT_EQ(m.version, 266);
        EXPECT_EQ(m.scale, 1.0f);
        EXPECT_EQ(m.facetCount, 1);
        EXPECT_EQ(m.facets.size(), 3u);  // two spare records
        EXPECT_EQ(m.partCount, c.partCount);
        EXPECT_EQ(m.facets[0].partId, c.partId);
        EXPECT_EQ(m.extraWord, c.extraWord);
        EXPECT_EQ(m.facets[0].repeatU, c.repeatU);
        // Both repeats arrive together: either 2 and 3 from the file, or 1 and 1.
        EXPECT_EQ(m.facets[0].repeatV, c.repeatU == 1 ? 1 : 3);
        EXPECT_EQ(!m.facets[0].frames[0].pixels.empty(), c.facetFrame);
        EXPECT_EQ(!m.textureSlots[1].frames[0].pixels.empty(), c.slotFrame);
        EXPECT_EQ(m.textureSlots[1].pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(m.facets[0].normals.size(), 4u);
        EXPECT_EQ(m.familyPoints[1], (Vec3{0, 90, 0}));
    }
}

TEST(ObjectReaderTest, SixteenSlotsFrom262EightBefore) {
    FileDesc s;
    s.slots.resize(16);
    // Each slot has its own id and its own pixel, so a slot read from the wrong place would show.
    for (int i = 0; i < 16; ++i) s.slots[i] = {i + 1, 0, 1, 1, {uint8_t(100 + i)}, {}, {}};
    for (int version : {261, 262}) {
        SCOPED_TRACE(version);
        s.version = version;
        FileDesc written = s;
        // Before 262 the file holds eight slot records. A reader that took sixteen would run into
        // the data behind them, and the length check in MustRead would fail.
        if (version < 262) written.slots.resize(8);
        Model3D m = MustRead(testfiles::Build(written));
        int expected = version < 262 ? 8 : 16;
        for (int i = 0; i < 16; ++i) {
            if (i < expected) {
                EXPECT_EQ(m.textureSlots[i].slotId, i + 1);
                EXPECT_EQ(m.textureSlots[i].pixels, std::vector<uint8_t>{uint8_t(100 + i)});
            } else {
                EXPECT_EQ(m.textureSlots[i], assets::TextureSlot{});
            }
        }
    }
}

TEST(ObjectReaderTest, ZeroPartRecordIsDroppedAndNotCounted) {
    FileDesc s;
    // The middle record has id 0. It is dropped and part 7 moves up to index 1, so the count is 2
    // and the place behind it is empty.
    s.parts = {{5, {1, 1, 1}}, {0, {9, 9, 9}}, {7, {2, 2, 2}}};
    Model3D m = MustRead(testfiles::Build(s));
    ASSERT_EQ(m.partCount, 2);
    EXPECT_EQ(m.parts[0].partIdent, 5);
    EXPECT_EQ(m.parts[1].partIdent, 7);
    EXPECT_EQ(m.parts[1].pivot, (Vec3{32, 32, 32}));  // pivots are scaled with the vertices
    EXPECT_EQ(m.parts[2], assets::MovingPart{});
    EXPECT_EQ(m.parts[0].rest[27], 28);
    EXPECT_EQ(assets::FindPart(&m, 7), &m.parts[1]);
    // Id 0 marks a record to be dropped and is never found as a part.
    EXPECT_EQ(assets::FindPart(&m, 0), nullptr);
    EXPECT_EQ(assets::FindPart(&m, 6), nullptr);
}

TEST(ObjectReaderTest, WindingFollowsTheStoredNormal) {
    // The reader works out which way the vertices turn and compares that with the stored normal.
    // The square runs from (-4, -4) through (4, -4) and (4, 4), which points to +z, so a normal of
    // -128 in z turns the list round.
    FacetDesc reversed = testfiles::Square(4, {0, 0, -128});  // listed against its normal
    // Vertex normals are held within -255 to 255, so the last becomes (255, -255, 255). They must
    // turn round with the vertices, or each vertex would take the normal of another.
    reversed.normals = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {300, -1000, 255}};
    FacetDesc agrees = testfiles::Square(4);
    agrees.normals = reversed.normals;
    // The first three vertices lie on one line: the fourth decides.
    FacetDesc collinear;
    // The edges from the first vertex to the third and fourth, (2, 0) and (2, -3), give 2 * -3 - 0
    // * 2 = -6 in z. That is against the +128 stored, so this list is turned too.
    collinear.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, -3, 0}};
    collinear.normal = {0, 0, 128};
    FacetDesc degenerate;  // two vertices: left alone
    degenerate.vertices = {{5, 0, 0}, {0, 5, 0}};
    degenerate.normal = {0, 0, -128};
    FileDesc s;
    s.facets = {reversed, agrees, collinear, degenerate};
    Model3D m = MustRead(testfiles::Build(s));

    // Loaded vertices are 16 times the file's values, so the expected lists stay in file units.
    auto scaled = [](std::vector<Vec3> v) {
        for (Vec3& p : v) p = {p.x * 16, p.y * 16, p.z * 16};
        return v;
    };
    // The array has a fixed length; only the first vertexCount entries belong to the facet.
    auto vertices = [&](int i) {
        const assets::Facet& f = m.facets[i];
        return std::vector<Vec3>(f.vertices, f.vertices + f.vertexCount);
    };
    EXPECT_EQ(vertices(0), scaled({{-4, 4, 0}, {4, 4, 0}, {4, -4, 0}, {-4, -4, 0}}));
    EXPECT_EQ(m.facets[0].normals,
              (std::vector<Vec3>{{255, -255, 255}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(vertices(1), scaled(agrees.vertices));
    EXPECT_EQ(m.facets[1].normals,
              (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {255, -255, 255}}));
    EXPECT_EQ(vertices(2), scaled({{2, -3, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(vertices(3), scaled(degenerate.vertices));
}

TEST(ObjectReaderTest, LargeFacetIsJudgedWithoutWrapping) {
    // 32-bit products of this facet wrap and would turn it over.
    FacetDesc big = testfiles::Square(30000, {0, 0, 127});
    FileDesc s;
    s.facets = {big};
    Model3D m = MustRead(testfiles::Build(s));
    EXPECT_EQ(m.facets[0].vertices[0], (Vec3{-30000 * 16, -30000 * 16, 0}));
}

TEST(ObjectReaderTest, SphereMapIsTwiceAsWideAsHigh) {
    FacetDesc sphere;
    sphere.kind = 2;
    sphere.vertices = {{0, 0, 0}};
    sphere.texture = 0x10000;
    sphere.size1 = 64;
    sphere.size2 = 500;  // the radius, not a texture height
    // The height is half of size1, so the map takes 64 * 32 = 2048 bytes. Using size2 would ask
    // for 32000, far past the end. The 99 in the last byte shows that the whole map was read.
    sphere.pixels.assign(64 * 32, 0);
    sphere.pixels.back() = 99;
    FileDesc s;
    s.facets = {sphere};
    Model3D m = MustRead(testfiles::Build(s));
    ASSERT_EQ(m.facets[0].ownPixels.size(), 64u * 32u);
    EXPECT_EQ(m.facets[0].ownPixels.back(), 99);
    EXPECT_EQ(m.facets[0].size2, 500);
}

TEST(ObjectReaderTest, CoordinatesAreShiftedOnceAndOnlyCoordinates) {
    FileDesc s = RichFile(266);
    s.facets[0].centre = {3, 4, 5};
    s.facets[0].normal = {0, 0, 128};
    // 0xC5 is 1100 0101 in binary; without its two top bits it is 0x05.
    s.facets[0].flags = 0xC5;
    Model3D m = MustRead(testfiles::Build(s));
    const assets::Facet& f = m.facets[0];
    EXPECT_EQ(m.appliedShift, 4);
    // Vertices and texture axes are shifted by 4 bits, so 10 becomes 160 and 8 becomes 128. The
    // centre, the normal, the family points and the slot axes keep the values of the file.
    EXPECT_EQ(f.vertices[2], (Vec3{160, 160, 0}));
    EXPECT_EQ(f.texAxes[1], (Vec3{128, 0, 0}));
    EXPECT_EQ(f.centre, (Vec3{3, 4, 5}));
    EXPECT_EQ(f.normal, (Vec3{0, 0, 128}));
    EXPECT_EQ(m.familyPoints[1], (Vec3{0, 90, 0}));
    EXPECT_EQ(m.textureSlots[1].slotAxes[0], (Vec3{1, 0, 0}));
    EXPECT_EQ(f.flags, 0x05);  // bits 6 and 7 cleared
    // The shift already applied is recorded in the model, so a second call must change nothing.
    // Otherwise 160 would grow to 2560.
    Model3D again = m;
    assets::Model3DApplyShift(&again);
    EXPECT_EQ(again, m);
    EXPECT_EQ(m.appliedShift, assets::kLoadShift) << "the load shift is the one recorded";
}

TEST(ObjectReaderTest, MountPointsAndHeaderBlockLength) {
    FileDesc s;
    s.tableInUse = 2;
    s.mounts = {{0, 1, 2, 3}, {4, -5, 0, 60}};
    s.families = {{7, 8, 9}};
    Model3D m = MustRead(testfiles::Build(s));
    EXPECT_EQ(m.mountCount, 2);
    EXPECT_EQ(m.mountPoints[1][0], 4);
    EXPECT_EQ(m.mountPoints[1][1], -5);
    EXPECT_EQ(m.blockSize, 404 + 48 * 16);

    // A longer block: the reader goes to where its declared length ends.
    std::vector<uint8_t> bytes = testfiles::Build(s);
    // The declared length is 1178 in place of 1172, and six bytes go in where the usual block
    // ends, at offset 10 + 1172 = 1182. A reader that trusted the usual length would take them for
    // the first family point.
    s.blockSizeOverride = 404 + 48 * 16 + 6;
    std::vector<uint8_t> longer = testfiles::Build(s);
    longer.insert(longer.begin() + 10 + 404 + 48 * 16, {1, 2, 3, 4, 5, 6});
    Model3D l = MustRead(longer);
    EXPECT_EQ(l.familyPoints[0], (Vec3{7, 8, 9}));
    EXPECT_EQ(l.blockSize, 404 + 48 * 16 + 6);
}

TEST(ObjectReaderTest, DamagedFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        FileDesc file;
        const char* reason;  // a word the message must hold
    };
    std::vector<Case> cases;
    // Every case starts from a file that is good and changes one thing, so the refusal must come
    // from that change. The overrides alter only the number stored in the file; the records stay
    // as they were.
    auto add = [&](const char* what, auto change, const char* reason) {
        FileDesc s = RichFile(266);
        change(s);
        cases.push_back({what, s, reason});
    };
    add(
        "negative facet count", [](FileDesc& s) { s.facetCountOverride = -1; }, "negative");
    add(
        "16 families", [](FileDesc& s) { s.families.resize(16); }, "families");
    add(
        "negative families", [](FileDesc& s) { s.familyCountOverride = -2; }, "families");
    add(
        "17 vertices", [](FileDesc& s) { s.facets[0].vertexCountOverride = 17; }, "vertices");
    // Here the 17 records are really in the file, so the limit of 16 refuses them. The 30000 parts
    // further on aren't there, and the file counts as truncated.
    add(
        "17 parts", [](FileDesc& s) { s.parts.assign(17, {1}); }, "moving parts");
    add(
        "negative part count", [](FileDesc& s) { s.partCountOverride = -3; }, "negative");
    add(
        "parts beyond the file", [](FileDesc& s) { s.partCountOverride = 30000; }, "truncated");
    add(
        "facets beyond the file", [](FileDesc& s) { s.facetCountOverride = 32767; }, "truncated");
    // Going back 500 bytes from the block would lead to a place before the start of the file.
    add(
        "negative block", [](FileDesc& s) { s.blockSizeOverride = -500; }, "outside");
    add(
        "negative texture size",
        [](FileDesc& s) {
            s.facets[0].texture = 0x20000;
            s.facets[0].size1 = -4;
            s.facets[0].size2 = 4;
        },
        "negative");
    // The size asks for 32767 * 32767, over a thousand million bytes. The reader has to compare
    // that with what is left before it takes the pixels.
    add(
        "texture larger than the file",
        [](FileDesc& s) {
            s.facets[0].texture = 0x20000;
            s.facets[0].size1 = 32767;
            s.facets[0].size2 = 32767;
        },
        "truncated");
    add(
        "negative frame",
        [](FileDesc& s) {
            s.facets[0].frame0 = {-1, 5, {1}};
        },
        "negative");
    // 30000 by 2 needs 60000 bytes where the slot has four.
    add(
        "slot pixels beyond the file", [](FileDesc& s) { s.slots[1].width = 30000; }, "truncated");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model3D m;
        // A model set up this way isn't blank, so the comparison below would also notice if a
        // refused read had cleared it.
        assets::Model3DInit(&m);
        Model3D before = m;
        std::string why;
        EXPECT_EQ(Read(testfiles::Build(c.file), &m, &why), ObjectFileStatus::Damaged);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(m, before) << "a refused file leaves the model as it was";
    }
}

TEST(ObjectReaderTest, EveryTruncationIsRefused) {
    std::vector<uint8_t> bytes = testfiles::Build(RichFile(266));
    // Every length from 0 to one byte short is tried, so the cut falls within each field once. The
    // reason must be truncation each time: a cut file must not be read far enough to be blamed for
    // something else.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        Model3D m;
        std::string why;
        ASSERT_EQ(Read(cut, &m, &why), ObjectFileStatus::Damaged) << n;
        ASSERT_NE(why.find("truncated"), std::string::npos) << n << ": " << why;
    }
}

// Object files in a temporary main folder, in English. What is shown is read back from the
// headless backend's boxes; a fatal error leaves its line in the log and, instead of ending
// the program, is counted.
std::vector<std::string> gLog;
int gEndings = 0;

class ObjectByNameTest : public testing::Test {
  protected:
    // The records are cleared before the hooks that fill them go in. The hooks capture nothing and
    // write to the globals above. English is set because the display names depend on the language.
    void SetUp() override {
        platform::headless::Reset();
        gLog.clear();
        gEndings = 0;
        platform::SetLogSink([](const char* line) { gLog.push_back(line); });
        foundation::SetEndProgramHook([](int) { ++gEndings; });
        foundation::SetLanguageIndex(foundation::kEnglish);
    }
    // The hooks are global as well; left in place, they would go on collecting lines and endings
    // from later tests.
    void TearDown() override {
        foundation::SetEndProgramHook(nullptr);
        platform::SetLogSink(nullptr);
        platform::headless::Reset();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(folder / name, bytes.data(), bytes.size()));
    }
    // The texts of the boxes shown so far under one caption.
    static std::vector<std::string> Boxes(const std::string& caption) {
        std::vector<std::string> texts;
        for (const auto& box : platform::headless::MessageBoxes()) {
            if (box.caption == caption) texts.push_back(box.text);
        }
        return texts;
    }
    MainDataFolder folder;
};

TEST_F(ObjectByNameTest, VersionBelow259IsTheFatalError) {
    FileDesc s;
    s.version = 258;
    std::vector<uint8_t> bytes = testfiles::Build(s);
    Model3D m;
    std::string why;
    // Reading from memory only reports the status; ending the program is left to the load by name
    // below.
    EXPECT_EQ(Read(bytes, &m, &why), ObjectFileStatus::TooOld);
    EXPECT_NE(why.find("258"), std::string::npos);

    Write("OLD.OB3", bytes);
    // With the hook in place the call comes back, so it can be seen to return false after a single
    // ending, one log line and one box that names the file.
    EXPECT_FALSE(assets::Model3DLoad(&m, "OLD.OB3"));
    EXPECT_EQ(gEndings, 1);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("(Object, line 2037)"), std::string::npos) << gLog[0];
    std::vector<std::string> fatal = Boxes("FATAL");
    ASSERT_EQ(fatal.size(), 1u);
    EXPECT_NE(fatal[0].find("OLD.OB3"), std::string::npos) << fatal[0];
    EXPECT_TRUE(Boxes("ERROR").empty());
}

TEST_F(ObjectByNameTest, TypeFilesMissingOrDamagedAreShown) {
    // The two halves of the name are the Spanish and the English one, and the language set in
    // SetUp picks SHIP.
    std::vector<uint8_t> file = testfiles::TypeHeader("NAVE|SHIP", "", {1, 2}, 2, "", true);
    std::vector<uint8_t> model = testfiles::Build(RichFile(266));
    file.insert(file.end(), model.begin(), model.end());
    Write("NAV1.SPO", file);
    // The ten bytes are lost from the end of the model, so the header in front of it is still
    // whole.
    file.resize(file.size() - 10);
    Write("CUT.SPO", file);

    ObjectTypeHeader h;
    Model3D m;
    ASSERT_TRUE(assets::ObjectTypeHeaderRead(&h, &m, "NAV1.SPO"));
    EXPECT_EQ(h.params[1], 2);
    EXPECT_EQ(m.facetCount, 1);
    std::string name = "kept";
    ASSERT_TRUE(assets::ReadObjectTypeName("NAV1.SPO", &name));
    EXPECT_EQ(name, "SHIP");
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());

    EXPECT_FALSE(assets::ObjectTypeHeaderRead(&h, &m, "CUT.SPO"));
    EXPECT_FALSE(assets::ReadObjectTypeName("MISSING.SPO", &name));
    EXPECT_FALSE(assets::Model3DLoad(&m, "MISSING.OB3"));
    // The failed read above left the name alone.
    EXPECT_EQ(name, "SHIP");
    std::vector<std::string> shown = Boxes("ERROR");
    // One box for each of the three failures, in the order of the calls. None of them is fatal, so
    // nothing has ended the program.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find("CUT.SPO"), std::string::npos);
    EXPECT_NE(shown[0].find("truncated"), std::string::npos);
    EXPECT_NE(shown[1].find("MISSING.SPO"), std::string::npos);
    EXPECT_NE(shown[2].find("MISSING.OB3"), std::string::npos);
    EXPECT_EQ(platform::headless::MessageBoxes().size(), 3u);
    EXPECT_EQ(gEndings, 0);
    // The header-only read does not mind a damaged model behind the header.
    ASSERT_TRUE(assets::ReadObjectTypeName("CUT.SPO", &name));
}

TEST(ObjectWriterTest, WhatIsWrittenReadsBackTheSame) {
    for (int version : {259, 262, 266}) {
        SCOPED_TRACE(version);
        FileDesc s = RichFile(version);
        // Added because a sphere stores its pixels by its own rule: 8 wide and 4 high, so 32
        // bytes.
        FacetDesc sphere;
        sphere.kind = 2;
        sphere.vertices = {{0, 0, 0}};
        sphere.texture = 0x10000;
        sphere.size1 = 8;
        sphere.pixels.assign(32, 3);
        s.facets.push_back(sphere);
        Model3D first = MustRead(testfiles::Build(s));
        std::vector<uint8_t> written;
        std::string why;
        ASSERT_TRUE(assets::WriteModel3D(first, &written, &why)) << why;
        Model3D second = MustRead(written);
        EXPECT_EQ(second.blockSize, 404 + 48 * 16);  // the block of the newest version
        // Writing uses the newest layout, while a model from an older file keeps the block size it
        // came with. With that one field made equal, everything else must match.
        second.blockSize = first.blockSize;
        EXPECT_EQ(second, first);
    }
}

TEST(ObjectWriterTest, ModelBuiltInCodeIsWrittenInFileUnits) {
    Model3D m;
    assets::Model3DInit(&m);
    m.facetCount = 1;
    // One facet and two spare records, as a loaded model has.
    m.facets.assign(3, {});
    assets::Facet& f = m.facets[0];
    f.vertexCount = 3;
    f.vertices[0] = {0, 0, 0};
    f.vertices[1] = {10, 0, 0};
    f.vertices[2] = {0, 10, 0};
    f.normal = {0, 0, 128};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(assets::WriteModel3D(m, &bytes));
    Model3D back = MustRead(bytes);
    // The 10 goes into the file unchanged, because no load shift has been applied to this model,
    // and reading makes it 160. For a loaded model the writer has to undo the shift first, or each
    // round would multiply the coordinates by 16.
    EXPECT_EQ(back.facets[0].vertices[1], (Vec3{160, 0, 0}));
    EXPECT_EQ(back.familyCount, 7);
    // The family points come from Model3DInit and are not scaled on the way.
    EXPECT_EQ(back.familyPoints[3], m.familyPoints[3]);
}

TEST(ObjectWriterTest, RefusesWhatItCannotWriteFaithfully) {
    struct Case {
        const char* what;
        void (*change)(Model3D&);
    };
    // Each change would not survive the file. 40000 * 16 goes back to 40000, above the 16-bit
    // limit of 32767. A part of id 0 would be dropped on reading. The slot is left with three
    // pixels for its 2 by 2. A facet count of 5 is more than the three records the model has.
    const Case cases[] = {
        {"coordinate beyond 16 bits", [](Model3D& m) { m.facets[0].vertices[0].x = 40000 * 16; }},
        {"part of id 0", [](Model3D& m) { m.parts[0].partIdent = 0; }},
        {"17 parts", [](Model3D& m) { m.partCount = 17; }},
        {"16 families", [](Model3D& m) { m.familyCount = 16; }},
        {"17 vertices", [](Model3D& m) { m.facets[0].vertexCount = 17; }},
        {"pixels that do not match", [](Model3D& m) { m.textureSlots[1].pixels.pop_back(); }},
        {"facet count beyond the records", [](Model3D& m) { m.facetCount = 5; }},
    };
    Model3D good = MustRead(testfiles::Build(RichFile(266)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model3D m = good;
        c.change(m);
        // The 42 shows that a refused write leaves the output buffer untouched.
        std::vector<uint8_t> out{42};
        std::string why;
        EXPECT_FALSE(assets::WriteModel3D(m, &out, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(out, std::vector<uint8_t>{42});
    }
}

TEST(ObjectTypeFileTest, HeaderModelAndTheTypeRules) {
    std::vector<int> params(50);
    // Each value tells its own index, so a shifted or skipped parameter would show.
    for (int i = 0; i < 50; ++i) params[i] = 100 + i;
    std::vector<uint8_t> bytes =
        testfiles::TypeHeader("CAZA|FIGHTER", "segundo", params, 1, "Un caza|A fighter", true);
    std::vector<uint8_t> model = testfiles::Build(RichFile(266));
    bytes.insert(bytes.end(), model.begin(), model.end());

    ObjectTypeHeader h;
    Model3D m;
    std::string why;
    ASSERT_EQ(assets::ReadObjectFile(bytes.data(), bytes.size(), &h, &m, &why),
              ObjectFileStatus::Ok)
        << why;
    EXPECT_EQ(h.name, "CAZA|FIGHTER");
    EXPECT_EQ(h.secondName, "segundo");
    EXPECT_EQ(h.objectClass, 1);
    EXPECT_EQ(h.description, "Un caza|A fighter");
    EXPECT_TRUE(h.hasModel);
    EXPECT_EQ(h.params[49], 149);
    EXPECT_EQ(m, MustRead(model));

    auto typeParams = assets::ObjectTypeParameters(h);
    // For an object of class 1 only the first 38 parameters count and the rest read as 0. Class 2
    // keeps all 50.
    EXPECT_EQ(typeParams[37], 137);
    for (int i = 38; i < 50; ++i) EXPECT_EQ(typeParams[i], 0) << i;
    h.objectClass = 2;
    EXPECT_EQ(assets::ObjectTypeParameters(h)[49], 149);
    h.objectClass = 1;

    // The display name is the variant of the interface language.
    const int language = foundation::LanguageIndex();
    foundation::SetLanguageIndex(foundation::kEnglish);
    EXPECT_EQ(assets::ObjectTypeDisplayName(h), "FIGHTER");
    foundation::SetLanguageIndex(foundation::kSpanish);
    EXPECT_EQ(assets::ObjectTypeDisplayName(h), "CAZA");
    foundation::SetLanguageIndex(language);
    // A name without a bar is used for any language, and the display name is cut to 47 characters.
    h.name = std::string(60, 'N');
    EXPECT_EQ(assets::ObjectTypeDisplayName(h).size(), 47u);

    // The header alone, as read at start-up for the display names.
    ObjectTypeHeader only;
    Model3D untouched;
    assets::Model3DInit(&untouched);
    Model3D copy = untouched;
    // With a null model pointer the read ends with the header, so 360 bytes are enough even though
    // the header says that a model follows.
    ASSERT_EQ(assets::ReadObjectFile(bytes.data(), 360, &only, nullptr), ObjectFileStatus::Ok);
    EXPECT_EQ(only.name, "CAZA|FIGHTER");
    ASSERT_EQ(assets::ReadObjectFile(bytes.data(), bytes.size(), &only, &untouched),
              ObjectFileStatus::Ok);
    EXPECT_NE(untouched, copy);

    // Written back, the same header and model.
    std::vector<uint8_t> written;
    // The name was replaced for the length check; it must be the one from the file again before
    // the header is written.
    h.name = "CAZA|FIGHTER";
    ASSERT_TRUE(assets::WriteObjectFile(h, &m, &written, &why)) << why;
    ObjectTypeHeader h2;
    Model3D m2;
    ASSERT_EQ(assets::ReadObjectFile(written.data(), written.size(), &h2, &m2),
              ObjectFileStatus::Ok);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(m2, m);
}

TEST(ObjectTypeFileTest, HeaderWithoutModelAndDamagedHeaders) {
    std::vector<uint8_t> bytes = testfiles::TypeHeader("BOYA", "", {}, 5, "", false);
    ObjectTypeHeader h;
    Model3D m;
    assets::Model3DInit(&m);
    Model3D before = m;
    ASSERT_EQ(assets::ReadObjectFile(bytes.data(), bytes.size(), &h, &m), ObjectFileStatus::Ok);
    EXPECT_FALSE(h.hasModel);
    EXPECT_EQ(h.description, "");
    // Without a model in the file, the model passed in is left as it was.
    EXPECT_EQ(m, before);

    // A name without its NUL stops at the field's last byte.
    std::vector<uint8_t> full = bytes;
    // This fills the whole 100-byte name field, its NUL included, so 99 letters are kept.
    std::fill(full.begin(), full.begin() + 100, 'A');
    ASSERT_EQ(assets::ReadObjectFile(full.data(), full.size(), &h, &m), ObjectFileStatus::Ok);
    EXPECT_EQ(h.name, std::string(99, 'A'));

    std::vector<uint8_t> negative = bytes;
    // The length is a signed 16-bit value, so two bytes of 0xFF make it -1.
    negative[302] = 0xFF;  // description length -1
    negative[303] = 0xFF;
    std::string why;
    EXPECT_EQ(assets::ReadObjectFile(negative.data(), negative.size(), &h, &m, &why),
              ObjectFileStatus::Damaged);
    EXPECT_NE(why.find("description"), std::string::npos);
    // The header promises a model but the bytes end with the description, which counts as damage
    // and not as a type without a model.
    std::vector<uint8_t> withModel = testfiles::TypeHeader("X", "", {}, 1, "abc", true);
    EXPECT_EQ(assets::ReadObjectFile(withModel.data(), withModel.size(), &h, &m, &why),
              ObjectFileStatus::Damaged);
    EXPECT_NE(why.find("model"), std::string::npos) << why;
    EXPECT_EQ(m, before);
}

TEST(Model3DTest, EmptyModelAndRelease) {
    Model3D m;
    assets::Model3DInit(&m);
    EXPECT_EQ(m.headerValue, 420);
    EXPECT_EQ(m.blockSize, 2472);
    EXPECT_EQ(m.version, 266);
    EXPECT_EQ(m.facetCount, 0);
    // The two spare records are there even with no facets.
    EXPECT_EQ(m.facets.size(), 2u);
    ASSERT_EQ(m.familyCount, 7);
    EXPECT_EQ(m.familyPoints[0], (Vec3{0, 0, 0}));
    const Vec3 axes[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        Vec3 p = m.familyPoints[i + 1];
        // The product with a unit axis gives the length along it, which may be one off 90 for
        // rounding. Below, the factor is 0 on the axis itself and 1 elsewhere, so x and y must be
        // 0 wherever the axis has no part in them.
        int length = p.x * axes[i].x + p.y * axes[i].y + p.z * axes[i].z;
        EXPECT_GE(length, 89) << i;
        EXPECT_LE(length, 91) << i;
        EXPECT_EQ(p.x * (1 - std::abs(axes[i].x)), 0);
        EXPECT_EQ(p.y * (1 - std::abs(axes[i].y)), 0);
    }
    Model3D empty = m;
    Model3D loaded = MustRead(testfiles::Build(RichFile(266)));
    assets::Model3DFree(&loaded);
    // Freeing leaves the model as Model3DInit sets it up, ready for use again.
    EXPECT_EQ(loaded, empty);
}

TEST(FacetTextureTest, OwnPixelsSlotsAndTableImages) {
    FileDesc s = RichFile(266);
    FacetDesc own = testfiles::Square(2);
    // The textures used here are read in two ways. A value above 0xFFFF means that the facet has
    // pixels of its own. A smaller one names an image, with the index in the low byte and the kind
    // in the high byte: 0x0136 is index 54, kind 1, and 0x01FF is index 255, which picks any row
    // of kind 1.
    own.texture = 0x12345;
    own.size1 = 2;
    own.size2 = 2;
    own.pixels = {1, 1, 1, 1};
    own.frame0 = {1, 3, {9, 9, 9}};
    FacetDesc plain = own;
    plain.frame0 = {};
    FacetDesc slotted = testfiles::Square(2);
    slotted.kind = 1;
    slotted.slotId = 4;
    FacetDesc table = testfiles::Square(2);
    table.texture = 0x0136;  // row 54 (mira.iab), kind 1
    FacetDesc animated = testfiles::Square(2);
    animated.texture = 0x01FF;  // any explosion frame
    FacetDesc missing = testfiles::Square(2);
    missing.slotId = 9;
    s.facets = {own, plain, slotted, table, animated, missing};
    // The slots with ids 2 and 4 stand at positions 1 and 3, so they have to be looked up by id.
    s.slots = {{}, s.slots[1], {}, {4, 0, 3, 1, {4, 5, 6}, {}, {}}};
    Model3D m = MustRead(testfiles::Build(s));

    // A facet's own pixels give way to its first frame, once.
    const uint8_t* t = assets::FacetTexture(&m, &m.facets[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0], 9);
    EXPECT_EQ(m.facets[0].size1, 1);
    EXPECT_EQ(m.facets[0].size2, 3);
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[0]), t);
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[1])[0], 1);

    // Slot 2 has a frame: its size and pixels win; slot 4 sizes a kind-1 facet.
    m.facets[1].texture = 0;
    m.facets[1].slotId = 2;
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[1])[0], 77);
    EXPECT_EQ(m.facets[1].size1, 1);
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[2])[0], 4);
    EXPECT_EQ(m.facets[2].size1, 3);
    EXPECT_EQ(m.facets[2].size2, 1);
    // No slot has id 9, so callers must be ready for a null texture.
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[5]), nullptr);

    // The images the facets name, each a pixel of the second letter of its name; the other
    // files of the table are missing (their boxes go to the headless backend).
    MainDataFolder folder;
    for (std::string name : {"e1.iab", "e2.iab", "e3.iab", "e4.iab", "e5.iab", "mira.iab"}) {
        std::vector<uint8_t> bytes = {1, 0, 1, 0, uint8_t(name[1])};
        ASSERT_TRUE(platform::WriteWholeFile(folder / name, bytes.data(), bytes.size()));
    }
    platform::headless::Reset();
    // Releasing sets the counter back to 0 and empties the rows, so the load reads the files just
    // written. The table facet takes step 1, and the five calls for the animated one take steps 2
    // to 6.
    assets::ReleaseImageTable();
    assets::loadImageTable();
    EXPECT_EQ(assets::FacetTexture(&m, &m.facets[3])[0], 'i');
    std::string frames;
    for (int i = 0; i < 5; ++i) frames += char(assets::FacetTexture(&m, &m.facets[4])[0]);
    EXPECT_EQ(assets::animationCounter, 6);
    EXPECT_EQ(frames, "34512");  // rows 16 + c mod 5 for c = 2 ... 6
    // Later tests must not find the rows loaded from this folder, which is gone once the test
    // ends.
    assets::ReleaseImageTable();
    platform::headless::Reset();
}

}  // namespace
