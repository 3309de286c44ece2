// The fixture of the wizard frame's tests: the wizard's options with an installation folder and
// a payload of a short folder of the test's own, and the moves every such test makes.
#pragma once

#include "core/setup_options.h"

#include "support/test_support.h"
#include "support/wizard_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace glt::test {

class WizardFrame : public ::testing::Test {
protected:
    void SetUp() override;

    // From the welcome page with Next ("Oui" on the agreement) up to the page.
    static void NextTo(WizardDriver& w, WizardPage page);

    // The side picture's rectangle in the frame's client area.
    static RECT PictureInFrame(const WizardDriver& w);

    // Short: the folder browser walks through it.
    TempDir m_dir{TempDir::Short{}};

    SetupOptions m_options;
};

}  // namespace glt::test
