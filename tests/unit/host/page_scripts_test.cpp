#include "host/page_scripts.hpp"

#include <gtest/gtest.h>

namespace lanternwell::host {
namespace {

TEST(PageScripts, AreTheThreeConstantInterfacesInInjectionOrder) {
    const auto scripts = page_api_scripts();
    ASSERT_EQ(scripts.size(), 3u);
    for (const auto script : scripts) EXPECT_FALSE(script.empty());
    // The scripts are the program's constant texts, not copies made per call.
    EXPECT_EQ(scripts[0].data(), page_api_scripts()[0].data());
    EXPECT_NE(scripts[1].find("log"), std::string_view::npos);
    EXPECT_NE(scripts[2].find("notification"), std::string_view::npos);
    EXPECT_FALSE(RELAY_SCRIPT.empty());
}

}  // namespace
}  // namespace lanternwell::host
