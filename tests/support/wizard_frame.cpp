#include "support/wizard_frame.h"

#include "res/resource.h"

#include "support/options.h"
#include "support/payload_builder.h"

#include <string>

namespace glt::test {

void WizardFrame::SetUp() {
    m_options = WizardOptions();
    ASSERT_TRUE(CreateDirectoryW(m_dir.Path(L"Programs").c_str(), nullptr));
    m_options.installDir = m_dir.Path(L"Programs\\Glintora 7");
    m_options.sourceDir = m_dir.Path(L"Payload");
    ASSERT_TRUE(BuildPayload(m_options.sourceDir,
                             {{L"Glintr7.exe", "product"},
                              {L"StartGT7.exe", "starter"},
                              {L"agreement.txt", std::string("A\0c\0c\0o\0r\0d\0", 12)}},
                             {"File Copy: Glintr7.exe", "File Copy prt: StartGT7.exe"}));
}

void WizardFrame::NextTo(WizardDriver& w, WizardPage page) {
    for (int i = 0; i < 6 && w.Page() != page; ++i) ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), page) << PageName(w.Page());
}

RECT WizardFrame::PictureInFrame(const WizardDriver& w) {
    RECT r = {};
    GetWindowRect(GetDlgItem(w.frame(), IDC_SIDE_PICTURE), &r);
    MapWindowPoints(nullptr, w.frame(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace glt::test
