// How fast a generated 90-picture site is uploaded over loopback FTP by the
// deploy page's engine, beside lftp's "mirror -R" with one connection
// uploading the same staging folder to the same server: pure-ftpd (Debian
// package pure-ftpd, started here with a virtual user; needs root) or
// pyftpdlib (the tests' server).
//
//   bench_deployupload [photograph folder] [pure-ftpd|pyftpdlib]
//        (/usr/share/wallpapers, pure-ftpd when it can run)
//
// The site is generated once, as an FTP deployment generates it, into a
// staging folder, and its upload list written to a file. Then each side
// uploads it five times into a fresh remote folder, alternating, each as a
// whole process with its start and login: ours is this program again,
// reading the list and uploading it with CFTPEngine as the deploy page does.
// The best time of each is reported.

#include "BuildPaths.h"
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FtpServers.h"
#include "Photographs.h"
#include "SiteProject.h"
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

using bench::kFtpPassword;
using bench::kFtpUser;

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
    if (!bench::RunSession(session)) return false;
    items = session.GetUploadItems();
    return true;
}

// The upload list as lines of local path, remote folder and file name,
// separated by tabs.
bool WriteUploadList(const CFTPUploadList& items, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto& [local, item] : items)
        out << local.ToUtf8() << '\t' << item.GetRemoteFolder().ToUtf8() << '\t' << item.GetFileName().ToUtf8()
            << '\n';
    return static_cast<bool>(out);
}

CFTPUploadList ReadUploadList(const std::string& path)
{
    CFTPUploadList items;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
    {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const CString local = CString::FromUtf8(line.substr(0, first));
        items.emplace(local, CFTPUploadItem(local, CString::FromUtf8(line.substr(second + 1)),
                                            CString::FromUtf8(line.substr(first + 1, second - first - 1))));
    }
    return items;
}

// The child's side: the list into `remote` (which exists), as the deploy
// page sends it.
int UploadList(uint16_t port, const std::string& listPath, const std::string& remote)
{
    CFTPConnectionSettings settings;
    settings.SetServer(L"127.0.0.1");
    settings.SetPort(port);
    settings.SetUserName(CString(kFtpUser));
    settings.SetPassword(CString(kFtpPassword));
    settings.SetDirectory(CString::FromUtf8(remote));
    auto waiter = std::make_shared<CUploadWaiter>();
    CFTPEngine engine;
    engine.Upload(settings, L"1", ReadUploadList(listPath), waiter);
    return waiter->Wait() == 0 ? 0 : 1;
}

// The bytes of the regular files below `folder`.
std::uintmax_t BytesBelow(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--upload")
        return UploadList(static_cast<uint16_t>(std::atoi(argv[2])), argv[3], argv[4]);

    const std::string source = argc > 1 ? argv[1] : "/usr/share/wallpapers";
    const std::string serverKind =
        argc > 2 ? argv[2] : (geteuid() == 0 && access("/usr/sbin/pure-ftpd", X_OK) == 0 ? "pure-ftpd" : "pyftpdlib");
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
    const std::uintmax_t bytes = BytesBelow(staging);

    const std::string listPath = folder + "upload-list.txt";
    if (!WriteUploadList(items, listPath)) return 1;

    const std::string root = folder + "ftproot";
    CreateDirectoryRecursive(CString::FromUtf8(root));
    const bench::CBenchFtpServer server(root, serverKind);
    if (server.GetPort() == 0) return 1;
    const std::string port = std::to_string(server.GetPort());
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::printf("%zu files, %.1f MiB, uploaded over loopback to %s; whole processes, best of 5 rounds\n\n",
                items.size(), static_cast<double>(bytes) / (1024.0 * 1024.0), serverKind.c_str());

    double ours = 1e9;
    double theirs = 1e9;
    // Each round takes the two in the other order, so that neither always
    // runs right after the other's writes.
    for (int round = 0; round < 5; ++round)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            // What the previous client left for the disk is written first,
            // so that no client pays for another's writes.
            sync();
            if ((turn + round) % 2 == 0)
            {
                const std::string ourFolder = "ours" + std::to_string(round);
                bench::CBenchFtpServer::MakeWritableFolder(root + "/" + ourFolder);
                const bench::ChildRun run = Run({self, "--upload", port, listPath, ourFolder});
                if (!run.ok || BytesBelow(root + "/" + ourFolder) != bytes)
                {
                    std::fprintf(stderr, "our upload failed\n");
                    return 1;
                }
                ours = std::min(ours, run.seconds);
                continue;
            }
            const std::string theirFolder = "lftp" + std::to_string(round);
            const std::string script = "set net:connection-limit 1; set ftp:passive-mode on; set ftp:ssl-allow no; "
                                       "set cmd:fail-exit yes; mirror -R --parallel=1 " + staging + " " +
                                       theirFolder + "; quit";
            const bench::ChildRun lftp =
                Run({"lftp", "-u", std::string(kFtpUser) + "," + kFtpPassword, "-p", port, "-e", script, "127.0.0.1"},
                    true);
            if (!lftp.ok || BytesBelow(root + "/" + theirFolder) != bytes)
            {
                std::fprintf(stderr, "lftp failed\n");
                return 1;
            }
            theirs = std::min(theirs, lftp.seconds);
        }
    }
    std::printf("%12s %12s %8s\n", "ours s", "lftp s", "ours/lftp");
    std::printf("%12.3f %12.3f %8.2f\n", ours, theirs, ours / theirs);
    return 0;
}
