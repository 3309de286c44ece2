// A fixture for tests that use the product's real list of running instances.
#pragma once

#include "instances/instance_list.h"
#include "product/product_names.h"

#include "support/raw_instance_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace glt::test {

// Keeps the real list alive for the test and starts it empty: entries left by processes that
// were terminated earlier must not leak into the next test.
class RealInstanceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_keeper = std::make_unique<COXInstanceManager>(product::kInstanceListName, 1024, false);
        m_raw = std::make_unique<RawInstanceList>(product::kInstanceListName);
        ASSERT_TRUE(m_raw->ok());
        m_raw->Reset({});
    }
    RawInstanceList& raw() { return *m_raw; }

    TempDir m_dir;

private:
    std::unique_ptr<COXInstanceManager> m_keeper;
    std::unique_ptr<RawInstanceList> m_raw;
};

}  // namespace glt::test
