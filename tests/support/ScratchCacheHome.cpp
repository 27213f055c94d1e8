// Linked into every test program: whatever a test makes in the user's cache
// folder (covers, previews, thumbnails) goes to a scratch folder of the
// program's own, removed when it ends, and never into the real one. A test
// that sets XDG_CACHE_HOME itself gets this folder back when it is done.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class CScratchCacheHome
{
public:
    CScratchCacheHome()
    {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp == '/' ? temp : "/tmp") + "/orv-test-cache-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
        setenv("XDG_CACHE_HOME", m_path.c_str(), 1);
    }
    ~CScratchCacheHome()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    CScratchCacheHome(const CScratchCacheHome&) = delete;
    CScratchCacheHome& operator=(const CScratchCacheHome&) = delete;

private:
    std::string m_path;
};

const CScratchCacheHome g_scratchCacheHome;

} // namespace
