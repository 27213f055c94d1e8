// libFuzzer target over the project-file reader: every input must load or
// end in one of the program's own exceptions, never in a crash, a hang, a
// leak or any other exception; and a project that loaded must save and load
// again from what it saved. The first reload may still settle what the
// reader sets by design (a gallery without a style element is shown on its
// first page, whose style is then recorded); from the second save on,
// saving and loading change nothing, byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Exceptions.h"
#include "gallery/GalleryProject.h"

namespace {

std::string g_folder;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Settings, caches and temporary files go to a folder of the run's own, so
// the fuzzer never reads or changes the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-fuzz-project-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_folder + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", g_folder.c_str(), 1);
    setenv("ORVELSTRAND_MACHINE_STORE", (g_folder + "/machine/registry.xml").c_str(), 1);
    unsetenv("ORVELSTRAND_USER_STORE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = g_folder + "/input.gallery";
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    CGalleryProject project;
    try
    {
        project.Load(CString(input));
    }
    catch (const CExceptionBase&)
    {
        return 0;
    }
    // Saved under another name, a deployment folder that was the default of
    // the old name follows the new one: the fixed point is a file saved
    // again under its own name.
    const std::string first = g_folder + "/first.gallery";
    const std::string second = g_folder + "/second.gallery";
    std::string saved;
    try
    {
        project.Save(CString(first));
        CGalleryProject reloaded;
        reloaded.Load(CString(first));
        reloaded.Save(CString(second));
        saved = ReadAll(second);
        CGalleryProject again;
        again.Load(CString(second));
        again.Save(CString(second));
    }
    catch (const CExceptionBase&)
    {
        std::abort();
    }
    if (ReadAll(second) != saved) std::abort();
    return 0;
}
