// A fixture for the helpers that go through the process's looked-up entry points: whatever a
// test changes of them is put back after it.
#pragma once

#include "core/system_entry_points.h"

#include <gtest/gtest.h>

namespace glt::test {

class SavedEntryPointsTest : public ::testing::Test {
protected:
    void TearDown() override { g_entryPoints = m_savedEntryPoints; }

private:
    SystemEntryPoints m_savedEntryPoints = g_entryPoints;
};

}  // namespace glt::test
