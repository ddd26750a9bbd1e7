// Error texts, the last-error text, the error box and the framework's way out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/d3dapp.h"
#include "core/errors.h"
#include "platform/calllog.h"
#include "platform/os/window.h"
#include "shell/shell_state.h"
#include "tests/support/program_fixture.h"

namespace {
// Held as a std::string so that comparing it with the returned char pointer compares the
// characters and not the addresses.
const std::string kUnrecognized = "Unrecognized error value.";
}

// The rows sit on the edges of each code family. A code inside a family without a text of its own
// may get a numbered sentence, as 3 does, while one just past the end, such as 6119 after 6118, is
// unrecognized. Families also have holes, as 35 shows.
TEST(ErrorText, CodesAndTheirTexts) {
    struct Case {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0, "No error."},
        {35, "Unrecognized error value."},
        {0xFFFFFFFF, "Invalid input handle."},
        {0xFFFFFFF8, "Compression algorithm not recognized."},
        {2, "The system cannot find the file specified."},
        {34, "The wrong disk is in the drive. Insert %2 (Volume Serial Number: %3) into drive %1."},
        {3, "The system reported error 3."},
        {6118, "The system reported error 6118."},
        {6119, "Unrecognized error value."},
        {0x80004005, "Generic failure."},
        {0x80070057, "One or more of the parameters passed to the function are incorrect."},
        {0x887601C2, "Access to this surface is being refused because the surface memory is gone. The "
                     "DirectDrawSurface object representing this surface should have Restore called on it."},
        {0x88760005, "The display driver reported error 0x88760005."},
        {0x8876024F, "The display driver reported error 0x8876024F."},
        {0x88760250, "Unrecognized error value."},
        {0x887602BD, "D3DERR_BADMINORVERSION"},
        {0x887602BE, "Unrecognized error value."},
        {0x887602E4, "D3DERR_MATERIAL_CREATE_FAILED"},
        {0x88760307, "D3DERR_NOCURRENTVIEWPORT"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(D3DAppErrorText(static_cast<int32_t>(c.code)), c.text) << std::hex << c.code;
    // Codes from two different families can share one text, so a text can't be turned back into
    // its code.
    EXPECT_STREQ(D3DAppErrorText(static_cast<int32_t>(0x8007000E)),
                 D3DAppErrorText(static_cast<int32_t>(0x8876017C)));
}

// Counts the codes in each range that give anything but the unrecognized text, numbered sentences
// included. A row added to or lost from the tables changes a count even if no test names that
// code.
TEST(ErrorText, EveryFamilyHasItsRows) {
    struct Span {
        uint32_t first, last;
        int withText;
    } spans[] = {
        {0, 7000, 486},              // no error and the system codes
        {0x80004000, 0x80004010, 5}, // component results
        {0x80070000, 0x80070060, 4},
        {0x88760000, 0x887602BC, 88}, // display results
        {0x887602BD, 0x88760310, 53}, // 3D device results
        {0xFFFFFFF0, 0xFFFFFFFF, 8},  // decompression results
    };
    for (const Span& s : spans) {
        int n = 0;
        // The end is tested inside the loop, because the last range runs to 0xFFFFFFFF. A
        // condition of c <= last would hold for every value there, and c would wrap to 0 and go on
        // forever.
        for (uint32_t c = s.first;; ++c) {
            if (D3DAppErrorText(static_cast<int32_t>(c)) != kUnrecognized) ++n;
            if (c == s.last) break;
        }
        EXPECT_EQ(n, s.withText) << std::hex << s.first;
    }
}

class ErrorBoxes : public testing_support::ProgramTest {};

TEST_F(ErrorBoxes, BoxShowsTheFormattedTextWithPresentationSuspended) {
    EXPECT_EQ(ErrorBox("Lost surface %d.\n", 7), 1);
    ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
    // The box adds its own line end after the formatted text, even when the message already ends
    // in a newline.
    EXPECT_EQ(Backend().MessageBoxes()[0].text, "Lost surface 7.\n\r\n");
    EXPECT_EQ(Backend().MessageBoxes()[0].caption, "ZarvoR");
    // Presentation must be paused before the box opens and resumed only after it closes, so the
    // order is checked and not just the presence of the calls.
    EXPECT_EQ(LoggedAmong({"SetPaused(1)", "MessageBox(ZarvoR)", "SetPaused(0)"}),
              (std::vector<std::string>{"SetPaused(1)", "MessageBox(ZarvoR)", "SetPaused(0)"}));
    EXPECT_EQ(d3dappi.bRenderPaused, 0);

    std::string longText(2000, 'x');
    ErrorBox("%s", longText.c_str());
    const std::string& shown = Backend().MessageBoxes().back().text;
    // The limit includes the added line end: 1021 characters of the message survive and "\r\n"
    // fills the last two places.
    EXPECT_EQ(shown.size(), 1023u);
    EXPECT_EQ(shown.substr(1021), "\r\n");
}

TEST_F(ErrorBoxes, LastErrorTextIsKeptAndShownAsItStands) {
    SetLastErrorText("Unsupported Z-buffer depth requested by device.\n");
    EXPECT_STREQ(GetLastErrorText(), "Unsupported Z-buffer depth requested by device.\n\r\n");
    ReportLastError();
    // Two line ends follow the message: one was added when the text was stored, the other by the
    // box that shows it.
    EXPECT_EQ(Backend().MessageBoxes().back().text,
              "Unsupported Z-buffer depth requested by device.\n\r\n\r\n");

    // A stored text is never a format.
    SetLastErrorText("%s", "100%s done %n");
    // If the stored text were used as a format, %s and %n would reach for arguments that nobody
    // passed, and %n would even write through one.
    ReportLastError();
    EXPECT_EQ(Backend().MessageBoxes().back().text, "100%s done %n\r\n\r\n");

    std::string longText(300, 'y');
    SetLastErrorText("%s", longText.c_str());
    // The stored text has a smaller limit than the box: 253 characters and the line end, 255 in
    // all.
    EXPECT_EQ(std::strlen(GetLastErrorText()), 255u);
    EXPECT_EQ(std::string(GetLastErrorText()).substr(253), "\r\n");
}

TEST_F(ErrorBoxes, QuitAppRunsOnce) {
    // The flag is a global that outlives a single test, so it is cleared here. Left at 1, it would
    // make the first call do nothing.
    QuitAppDone = 0;
    QuitApp();
    const std::vector<std::string> steps = {"D3DAppDestroy", "ResetTPages", "FreeTPageBuffers", "StopCD",
                                            "PostQuitMessage(0)"};
    // The order counts as well as the set: the device goes first and the quit message is posted
    // last, after everything else is released.
    EXPECT_EQ(LoggedAmong(steps), steps);
    EXPECT_EQ(QuitAppDone, 1);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekMessageRemove(&m));
    EXPECT_EQ(m.message, plat::MSG_QUIT);

    plat::StartCallLog();
    // With QuitAppDone set, a second call returns without a single logged step, so nothing is
    // released twice and no second quit message is posted.
    QuitApp();
    EXPECT_TRUE(plat::CallLog().empty());
}
