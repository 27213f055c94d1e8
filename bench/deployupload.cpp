// How fast a generated 90-picture site is uploaded over loopback FTP by the
// deploy page's engine, beside lftp's "mirror -R" with one connection
// uploading the same staging folder to the same server (pyftpdlib, the
// tests' server script).
//
//   bench_deployupload [photograph folder]   (/usr/share/wallpapers by default)
//
// The site is generated once, as an FTP deployment generates it, into a
// staging folder; then each side uploads it three times into a fresh remote
// folder, alternating, and the best time of each is reported.

#include "BuildPaths.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Photographs.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/TempFolder.h"
#include "ftpengine/FTPEngine.h"
#include "ftpengine/TaskResult.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "generation/DeploySession.h"

namespace {

namespace fs = std::filesystem;
using bench::Now;
using bench::Run;

constexpr char kUser[] = "bench";
constexpr char kPassword[] = "bench-pw";

// The tests' FTP server on loopback, for as long as the object lives.
class CServer
{
public:
    explicit CServer(const std::string& root)
    {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string script = std::string(ORV_SOURCE_DIR) + "/tests/ftpengine/ftp_server.py";
        const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), kUser, kPassword, nullptr};
        posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_stdin = toChild[1];
        std::string line;
        char c = 0;
        while (read(fromChild[0], &c, 1) == 1 && c != '\n') line += c;
        close(fromChild[0]);
        if (line.rfind("PORT ", 0) == 0) m_port = static_cast<uint16_t>(std::stoi(line.substr(5)));
    }
    ~CServer()
    {
        if (m_stdin >= 0) close(m_stdin);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    uint16_t Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    uint16_t m_port = 0;
};

// Waits for the end of an upload.
class CUploadWaiter : public CFTPNotifyWindow
{
public:
    int Wait()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_done; });
        return m_status;
    }

protected:
    void OnUploadDone(std::unique_ptr<CTaskResult> result, CString) override
    {
        std::lock_guard lock(m_lock);
        m_status = result ? result->GetStatus() : 1;
        m_done = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    int m_status = 1;
};

// Generates the project into the staging folder as an FTP deployment does.
bool GenerateStaging(const std::vector<std::string>& pictures, const CString& staging, CFTPUploadList& items)
{
    CGalleryProject project;
    project.New();
    CGallery* gallery = project.GetGallery(project.GetRootGalleryIndex());
    for (const std::string& file : pictures) gallery->AddPicture(CString::FromUtf8(file));
    project.GetDeploySettings().SetDestinationKind(CDeploySettings::kDestinationFtp);
    CDeploySession session(project);
    session.SetWorkFolder(staging);
    session.Start(nullptr);
    session.Wait();
    if (const CExceptionBase* error = session.GetError())
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(*error).ToUtf8().c_str());
        return false;
    }
    items = session.GetUploadItems();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";
    const std::vector<std::string> photographs = bench::FindPhotographs(source);
    if (photographs.empty())
    {
        std::fprintf(stderr, "no JPEG photographs under %s (Debian: plasma-workspace-wallpapers)\n", source.c_str());
        return 1;
    }
    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    setenv("ORVELSTRAND_MACHINE_STORE", (folder + "machine/registry.xml").c_str(), 1);
    unsetenv("ORVELSTRAND_USER_STORE");

    std::vector<std::string> pictures;
    CreateDirectoryRecursive(CString::FromUtf8(folder + "in"));
    for (int i = 0; i < 90; ++i)
    {
        const std::string name = folder + "in/photo" + std::to_string(100 + i) + ".jpg";
        if (CopyFile(CString::FromUtf8(photographs[static_cast<size_t>(i) % photographs.size()]),
                     CString::FromUtf8(name), false) != 0)
            return 1;
        pictures.push_back(name);
    }
    const std::string staging = folder + "staging";
    CreateDirectoryRecursive(CString::FromUtf8(staging));
    CFTPUploadList items;
    if (!GenerateStaging(pictures, CString::FromUtf8(staging), items)) return 1;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(staging))
        if (entry.is_regular_file()) bytes += entry.file_size();

    const std::string root = folder + "ftproot";
    CreateDirectoryRecursive(CString::FromUtf8(root));
    CServer server(root);
    if (server.Port() == 0)
    {
        std::fprintf(stderr, "the FTP server did not start (python3-pyftpdlib)\n");
        return 1;
    }
    std::printf("%zu files, %.1f MiB, uploaded over loopback to pyftpdlib; best of 3 rounds\n\n", items.size(),
                static_cast<double>(bytes) / (1024.0 * 1024.0));

    double ours = 1e9;
    double theirs = 1e9;
    CFTPEngine engine;
    for (int round = 0; round < 3; ++round)
    {
        const std::string ourFolder = "ours" + std::to_string(round);
        CFTPConnectionSettings settings;
        settings.SetServer(L"127.0.0.1");
        settings.SetPort(server.Port());
        settings.SetUserName(CString(kUser));
        settings.SetPassword(CString(kPassword));
        CreateDirectoryRecursive(CString::FromUtf8(root + "/" + ourFolder));
        settings.SetDirectory(CString::FromUtf8(ourFolder));
        auto waiter = std::make_shared<CUploadWaiter>();
        const double start = Now();
        engine.Upload(settings, L"1", items, waiter);
        if (waiter->Wait() != 0)
        {
            std::fprintf(stderr, "our upload failed\n");
            return 1;
        }
        ours = std::min(ours, Now() - start);

        const std::string theirFolder = "lftp" + std::to_string(round);
        const std::string script = "set net:connection-limit 1; set ftp:passive-mode on; set ftp:ssl-allow no; "
                                   "mirror -R --parallel=1 " + staging + " " + theirFolder + "; quit";
        const bench::ChildRun lftp = Run({"lftp", "-u", std::string(kUser) + "," + kPassword, "-p",
                                          std::to_string(server.Port()), "-e", script, "127.0.0.1"},
                                         true);
        if (!lftp.ok)
        {
            std::fprintf(stderr, "lftp failed\n");
            return 1;
        }
        theirs = std::min(theirs, lftp.seconds);
    }
    std::printf("%12s %12s %8s\n", "ours s", "lftp s", "ratio");
    std::printf("%12.3f %12.3f %8.2f\n", ours, theirs, ours / theirs);
    return 0;
}
