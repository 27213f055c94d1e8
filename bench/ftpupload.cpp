// How fast the FTP engine uploads, beside lftp ("mirror -R", one
// connection) and, on pyftpdlib, curl ("-T"), all to the same real FTP server on
// 127.0.0.1: pure-ftpd (Debian package pure-ftpd, started here with a virtual
// user; needs root) or pyftpdlib (the tests' server):
//
//   bench_ftpupload [MiB of the large file] [runs] [pure-ftpd|pyftpdlib]
//                                        (500, 3, pure-ftpd when it can run)
//
// Two inputs: one large file, and a tree of 300 files of 200 KiB (10
// folders of 30). Each client runs in a child process of its own (ours is
// this program again, uploading with CFTPEngine as the deployment wizard
// does) into a new remote folder, so each is timed whole, with its start
// and login; the best of the runs counts. The last column is our time over
// lftp's.

#include "BuildPaths.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "core/TempFolder.h"
#include "ftpengine/FTPEngine.h"

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Run;

using bench::kFtpPassword;
using bench::kFtpUser;

// The upload's done report, awaited by the child.
class CDoneWindow : public CFTPNotifyWindow
{
public:
    int WaitForStatus()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_status >= 0; });
        return m_status;
    }

protected:
    void OnUploadDone(std::unique_ptr<CTaskResult> result, CString) override
    {
        std::lock_guard lock(m_lock);
        m_status = result->GetStatus();
        if (m_status != 0) std::fprintf(stderr, "upload failed: error %d\n", result->GetSocketError());
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_status = -1;
};

// The child's side: every file below `stage` into the same folder below
// `remote` (which exists), over one engine.
int Upload(uint16_t port, const fs::path& stage, const std::string& remote)
{
    CFTPUploadList list;
    for (const auto& entry : fs::recursive_directory_iterator(stage))
    {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), stage);
        const CString local = CString::FromUtf8(entry.path().string());
        list.emplace(local, CFTPUploadItem(local, CString::FromUtf8(relative.filename().string()),
                                           CString::FromUtf8(relative.parent_path().generic_string())));
    }
    CFTPConnectionSettings settings;
    settings.SetServer(L"127.0.0.1");
    settings.SetPort(port);
    settings.SetUserName(CString::FromUtf8(kFtpUser));
    settings.SetPassword(CString::FromUtf8(kFtpPassword));
    settings.SetDirectory(CString::FromUtf8(remote));
    auto window = std::make_shared<CDoneWindow>();
    CFTPEngine engine;
    engine.Upload(settings, L"bench", list, window);
    return window->WaitForStatus() == 0 ? 0 : 1;
}

void WriteFile(const fs::path& path, size_t size, unsigned seed)
{
    fs::create_directories(path.parent_path());
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + seed) % 251);
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < size; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
}

bool SameTree(const fs::path& a, const fs::path& b)
{
    for (const auto& entry : fs::recursive_directory_iterator(a))
    {
        if (!entry.is_regular_file()) continue;
        const fs::path other = b / fs::relative(entry.path(), a);
        if (!fs::exists(other) || fs::file_size(other) != entry.file_size()) return false;
    }
    return true;
}

struct CInput
{
    const char* name;
    fs::path stage;
    std::vector<fs::path> files;  // relative to stage
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--upload")
        return Upload(static_cast<uint16_t>(std::atoi(argv[2])), argv[3], argv[4]);

    const size_t largeMiB = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string serverKind =
        argc > 3 ? argv[3] : (geteuid() == 0 && access("/usr/sbin/pure-ftpd", X_OK) == 0 ? "pure-ftpd" : "pyftpdlib");
    const CTempFolder temp;
    const fs::path base = temp.GetPath().ToUtf8();
    const fs::path root = base / "server";
    fs::create_directories(root);

    CInput inputs[] = {{"one large file", base / "large", {}}, {"300 files", base / "tree", {}}};
    WriteFile(inputs[0].stage / "large.bin", largeMiB << 20, 1);
    inputs[0].files.push_back("large.bin");
    for (int folder = 0; folder < 10; ++folder)
    {
        for (int file = 0; file < 30; ++file)
        {
            const fs::path relative = fs::path("f" + std::to_string(folder)) / ("p" + std::to_string(file) + ".jpg");
            WriteFile(inputs[1].stage / relative, 200 * 1024, static_cast<unsigned>(folder * 30 + file));
            inputs[1].files.push_back(relative);
        }
    }

    const bench::CBenchFtpServer server(root, serverKind);
    if (server.GetPort() == 0) return 1;
    const std::string port = std::to_string(server.GetPort());
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string url = "ftp://127.0.0.1:" + port + "/";

    std::printf("%s MiB file and 300 x 200 KiB files to %s on 127.0.0.1; best of %d runs, seconds, whole "
                "processes\n\n",
                std::to_string(largeMiB).c_str(), serverKind.c_str(), runs);
    std::printf("%-16s %10s %10s %10s %12s\n", "input", "ours", "lftp", "curl", "ours/lftp");
    // curl waits about 0.4 s after each file on pure-ftpd, which would only
    // lengthen the run; it is a second anchor on pyftpdlib alone.
    const int clients = serverKind == "pure-ftpd" ? 2 : 3;
    int failures = 0;
    int upload = 0;
    for (const CInput& input : inputs)
    {
        double best[3] = {1e30, 1e30, 1e30};
        for (int run = 0; run < runs; ++run)
        {
            // Each run takes the clients in the other order, so that neither
            // always runs right after the other's writes.
            for (int turn = 0; turn < clients; ++turn)
            {
                const int client = run % 2 == 0 ? turn : clients - 1 - turn;
                const std::string remote = "up" + std::to_string(++upload);
                std::vector<std::string> command;
                if (client == 0)
                {
                    bench::CBenchFtpServer::MakeWritableFolder(root / remote);
                    command = {self, "--upload", port, input.stage.string(), remote};
                }
                else if (client == 1)
                {
                    command = {"lftp", "-u", std::string(kFtpUser) + "," + kFtpPassword, "-p", port, "-e",
                               "set cmd:fail-exit yes; set ftp:ssl-allow no; set ftp:passive-mode on; "
                               "mirror -R --parallel=1 " + input.stage.string() + " " + remote + "; quit",
                               "127.0.0.1"};
                }
                else
                {
                    command = {"curl", "-s", "-S", "--ftp-create-dirs", "--user", std::string(kFtpUser) + ":" + kFtpPassword};
                    for (const fs::path& file : input.files)
                    {
                        command.push_back("-T");
                        command.push_back((input.stage / file).string());
                        command.push_back(url + remote + "/" + file.parent_path().generic_string() +
                                          (file.has_parent_path() ? "/" : ""));
                    }
                }
                // What the previous client left for the disk is written
                // first, so that no client pays for another's writes.
                sync();
                const ChildRun result = Run(command, client != 0);
                if (!result.ok || !SameTree(input.stage, root / remote))
                {
                    std::fprintf(stderr, "%s: client %d failed\n", input.name, client);
                    ++failures;
                }
                best[client] = std::min(best[client], result.seconds);
                fs::remove_all(root / remote);
            }
        }
        const std::string curl = clients > 2 ? std::to_string(best[2]).substr(0, 6) : "-";
        std::printf("%-16s %10.3f %10.3f %10s %12.2f\n", input.name, best[0], best[1], curl.c_str(), best[0] / best[1]);
    }
    return failures == 0 ? 0 : 1;
}
