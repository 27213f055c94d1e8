#include "BuildPaths.h"
#include <gtest/gtest.h>

#include <filesystem>

#include "ParseHelpers.h"
#include "support/ReadBytes.h"

namespace {

namespace fs = std::filesystem;

// Every page of the fuzzing seed and of the shipped layouts parses: the seed
// must start from valid templates, and a shipped layout that fails would
// show its users an error page.
TEST(TemplateFiles, SeedAndShippedTemplatesParse)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(ORV_TEST_DIR) / "templates" / "corpus"))
        files.push_back(entry.path());
    const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "data" / "Templates";
    if (fs::is_directory(shipped))
        for (const auto& entry : fs::recursive_directory_iterator(shipped))
            if (entry.is_regular_file() && entry.path().extension().string().starts_with(".htm"))
                files.push_back(entry.path());
    ASSERT_GE(files.size(), 4u);
    for (const auto& file : files)
    {
        const ParseOutcome outcome = ParseTemplateText(ReadBytes(file));
        EXPECT_FALSE(outcome.failed) << file << ": " << outcome.why << " at " << outcome.begin << ".." << outcome.end;
    }
}

TEST(TemplateFiles, RootClosingTagEndsTheFile)
{
    const ParseOutcome outcome = ParseTemplateText(ReadBytes(fs::path(ORV_TEST_DIR) / "templates" / "corpus" / "header.htm"));
    ASSERT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.dump, R"((compound "<div class=\"header\">" (textspan property:"gallery.header" default:"" name:"header") " 50% off "))");
}

} // namespace
