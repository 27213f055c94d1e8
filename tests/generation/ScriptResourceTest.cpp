#include <gtest/gtest.h>

#include <sstream>

#include "generation/ScriptResource.h"

namespace {

TEST(ScriptResourceTest, WritesTheScriptBetweenTags)
{
    std::ostringstream out;
    WriteScriptResource("contextmenu", out);
    const std::string page = out.str();
    ASSERT_EQ(page.rfind("<script type=\"text/javascript\" >", 0), 0u);
    EXPECT_NE(page.find("document.oncontextmenu"), std::string::npos);
    EXPECT_NE(page.find("document.ondragstart"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 9), "</script>");
}

TEST(ScriptResourceTest, MissingScriptWritesOnlyTheTags)
{
    std::ostringstream out;
    WriteScriptResource("no-such-script", out);
    EXPECT_EQ(out.str(), "<script type=\"text/javascript\" ></script>");
}

} // namespace
