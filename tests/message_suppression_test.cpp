// A run that nobody watches ("-nomsg") shows no message box at all: once suppressed, every box
// of the process answers at once with its default button. A program of its own, since the
// suppression lasts for the rest of the process.
#include "framework/message_box.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace glt::test;

TEST(MessageBoxDefaults, EachKindAnswersWithTheButtonItMarksAsDefault) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        // A default beyond the box's buttons falls back to its first.
        {MB_OK | MB_DEFBUTTON3, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DefaultButtonOf(c.type), c.answer);
    }
}

TEST(MessageBoxSuppression, NoBoxIsShownOnceSuppressed) {
    MessageBoxAnswerer answerer(GetCurrentProcessId(), {IDOK, IDOK});
    AfxSuppressMessageBoxes();
    EXPECT_EQ(AfxMessageBox(L"not to be seen", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(AfxMessageBox(L"not to be seen either", MB_OK | MB_ICONERROR), IDOK);
    Sleep(500);
    EXPECT_TRUE(answerer.Boxes().empty());
}

}  // namespace
