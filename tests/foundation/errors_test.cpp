/*
 * Drives the fatal and non-fatal error calls and checks what the player is shown and whether the
 * program is told to end. The fixture hooks a recorder in place of the real ending, so a fatal
 * call returns and the test can go on to inspect it. Message boxes are recorded by the headless
 * platform and read back through the fixture.
 */
#include "foundation/errors.h"

#include <gtest/gtest.h>

#include "foundation/language.h"
#include "foundation/strings.h"
#include "platform/dialogs.h"
#include "platform/headless.h"
#include "platform/log.h"

namespace foundation {
namespace {

int gEndCalls = 0;
int gEndCode = -1;
void RecordEnd(int code) {
    ++gEndCalls;
    gEndCode = code;
}
void QuietLog(const char*) {}

class Errors : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Reset();
        platform::SetLogSink(QuietLog);
        SetEndProgramHook(RecordEnd);
        gEndCalls = 0;
        gEndCode = -1;
    }
    // The hook, owner window, language and log sink outlive a test, so each is put back here or
    // the next test would inherit, say, Spanish texts.
    void TearDown() override {
        SetEndProgramHook(nullptr);
        SetErrorOwnerWindow(platform::kNoWindow);
        SetLanguageIndex(kEnglish);
        platform::SetLogSink(nullptr);
    }
    // Expects exactly one box since the last Reset, so a test raising several errors must reset
    // between them. With no box it returns an empty static record, keeping the reference valid
    // while the failure is reported.
    const platform::headless::BoxRecord& OnlyBox() {
        const auto& boxes = platform::headless::MessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        static platform::headless::BoxRecord none;
        return boxes.empty() ? none : boxes.back();
    }
};

TEST_F(Errors, OutOfMemoryStopShowsItsBoxThenEnds) {
    SetErrorOwnerWindow(42);  // the stop has no owner even while a simulation runs
    OutOfMemoryStop();
    const auto& box = OnlyBox();
    EXPECT_EQ(box.text, "SIN MEMORIA");
    EXPECT_EQ(box.caption, "FATAL");
    EXPECT_EQ(box.owner, platform::kNoWindow);
    EXPECT_EQ(box.flags, platform::kBoxOk);
    EXPECT_EQ(gEndCalls, 1);
    EXPECT_EQ(gEndCode, kFailureExitCode);
}

TEST_F(Errors, FatalErrorShowsTheLanguageVariant) {
    SetErrorOwnerWindow(42);
    SetLanguageIndex(kSpanish);
    // The bar separates the variants: Spanish before it, English after.
    FatalError("Objeto roto|Broken object", "Object", 120);
    const auto& box = OnlyBox();
    EXPECT_EQ(box.text, "Objeto roto");
    EXPECT_EQ(box.caption, "FATAL");
    EXPECT_EQ(box.owner, 42u);
    EXPECT_EQ(gEndCalls, 1);
    EXPECT_EQ(gEndCode, kFailureExitCode);
}

TEST_F(Errors, FatalErrorWithoutMessageEndsSilently) {
    FatalError(nullptr, "Master", 7);
    EXPECT_TRUE(platform::headless::MessageBoxes().empty());
    EXPECT_EQ(gEndCalls, 1);
}

TEST_F(Errors, FatalErrorWithTheNumberFiveShowsTheGeneralText) {
    for (int language : {kSpanish, kEnglish}) {
        platform::headless::Reset();
        SetLanguageIndex(language);
        FatalError(5, "Universe", 300);
        const auto& box = OnlyBox();
        EXPECT_FALSE(box.text.empty());
        EXPECT_EQ(box.text, ToWide(StringText(kStringInternalError + language)));
    }
    platform::headless::Reset();
    FatalError(1100, "Master", 1);  // an id with a text shows that text
    EXPECT_EQ(OnlyBox().text, "Window error");
    platform::headless::Reset();
    // The loop left the language at kEnglish, hence the general text at offset 1 below.
    FatalError(31000, "States", 1);  // an id without one falls back to the general text
    EXPECT_EQ(OnlyBox().text, ToWide(StringText(kStringInternalError + 1)));
}

TEST_F(Errors, ShowErrorGoesOn) {
    // The message goes in as CP1252, where á is the single byte E1, and the box holds it as UTF-8,
    // C3 A1.
    ShowError("Archivo no v\xE1lido");
    const auto& box = OnlyBox();
    EXPECT_EQ(box.text, "Archivo no v\xC3\xA1lido");
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.owner, platform::kNoWindow);
    EXPECT_EQ(box.flags, platform::kBoxOk | platform::kBoxIconStop);
    EXPECT_EQ(gEndCalls, 0);
}

}  // namespace
}  // namespace foundation
