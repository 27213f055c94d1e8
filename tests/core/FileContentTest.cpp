#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "core/FileContent.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Files a killed save left beside its target go with the next save of the
// same file, but only when they are old and named as that writer names them.
TEST(FileContentTest, StaleTemporaryFilesOfTheSameFileGo)
{
    CScratchFolder folder;
    const auto age = [&](const std::string& name, std::chrono::minutes minutes) {
        folder.Write(name, "left over");
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - minutes);
    };
    for (const char* name : {"Trip.gallery.1f2e3d4c5b6a7980.tmp", "registry.xml.aB3dE9"})
        age(name, std::chrono::minutes(90));
    // Too young, another file's, another pattern, or the user's own.
    age("Trip.gallery.abc.tmp", std::chrono::minutes(30));
    age("Other.gallery.1f2e.tmp", std::chrono::minutes(90));
    age("Trip.gallery.backup", std::chrono::minutes(90));
    age("Trip.gallery.notes.tmp", std::chrono::minutes(90));
    age("registry.xml.corrupt-1", std::chrono::minutes(90));
    fs::create_directory(folder / "Trip.gallery.dead.tmp");
    fs::create_symlink(folder / "Other.gallery.1f2e.tmp", folder / "Trip.gallery.beef.tmp");
    fs::last_write_time(folder / "Trip.gallery.dead.tmp", fs::file_time_type::clock::now() - std::chrono::hours(2));

    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "Trip.gallery"), "<project/>"), 0);
    RemoveStaleTemporaryFiles(CString::FromUtf8(folder / "Trip.gallery"), ETemporaryNames::Atomic);
    ASSERT_EQ(WriteFileAtomically(CString::FromUtf8(folder / "registry.xml"), "<registry/>"), 0);
    RemoveStaleTemporaryFiles(CString::FromUtf8(folder / "registry.xml"), ETemporaryNames::Mkstemp);

    EXPECT_EQ(Names(folder.Path()),
              (std::set<std::string>{"Trip.gallery", "registry.xml", "Trip.gallery.abc.tmp", "Other.gallery.1f2e.tmp",
                                     "Trip.gallery.backup", "Trip.gallery.notes.tmp", "registry.xml.corrupt-1",
                                     "Trip.gallery.dead.tmp", "Trip.gallery.beef.tmp"}));
}

} // namespace
