#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

TEST(Loading, ExampleLoads) {
    unsigned code = 99;
    boost::shared_ptr<HwDb> db = CreateHwDb(TARVOHWDB_EXAMPLES "/dual_core.xml", &code);
    ASSERT_TRUE(db);
    EXPECT_EQ(code, HwDb::ERROR_NONE);
}
