// How fast the FTP engine uploads, beside lftp ("mirror -R", one
// connection) and curl ("-T"), all three to the same real FTP server
// (pyftpdlib, as the tests run it) on 127.0.0.1:
//
//   bench_ftpupload [MiB of the large file] [runs]     (500 and 3 by default)
//
// Two inputs: one large file, and a tree of 300 files of 200 KiB (10
// folders of 30). Each client runs in a child process of its own (ours is
// this program again, uploading with CFTPEngine as the deployment wizard
// does) into a new remote folder; the best of the runs counts. The last
// column is our time over the faster of lftp and curl.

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
#include "core/TempFolder.h"
#include "ftpengine/FTPEngine.h"

namespace {

namespace fs = std::filesystem;
using bench::ChildRun;
using bench::Run;

const char* const kUser = "joe";
const char* const kPassword = "s3cret";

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
    settings.SetUserName(CString::FromUtf8(kUser));
    settings.SetPassword(CString::FromUtf8(kPassword));
    settings.SetDirectory(CString::FromUtf8(remote));
    auto window = std::make_shared<CDoneWindow>();
    CFTPEngine engine;
    engine.Upload(settings, L"bench", list, window);
    return window->WaitForStatus() == 0 ? 0 : 1;
}

// pyftpdlib serving `root`, as the tests start it; stops with the object.
class CServer
{
public:
    explicit CServer(const fs::path& root)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        const std::string script = std::string(ORV_SOURCE_DIR) + "/tests/ftpengine/ftp_server.py";
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), kUser, kPassword, nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1) line += c;
        close(out[0]);
        if (line.rfind("PORT ", 0) == 0) m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
    ~CServer()
    {
        if (m_stdin >= 0) close(m_stdin);
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    uint16_t GetPort() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    uint16_t m_port = 0;
};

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

    const CServer server(root);
    if (server.GetPort() == 0)
    {
        std::fprintf(stderr, "the FTP server (python3-pyftpdlib) did not start\n");
        return 1;
    }
    const std::string port = std::to_string(server.GetPort());
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string url = "ftp://127.0.0.1:" + port + "/";

    std::printf("%s MiB file and 300 x 200 KiB files to pyftpdlib on 127.0.0.1; best of %d runs, seconds\n\n",
                std::to_string(largeMiB).c_str(), runs);
    std::printf("%-16s %10s %10s %10s %12s\n", "input", "ours", "lftp", "curl", "ours/faster");
    int failures = 0;
    int upload = 0;
    for (const CInput& input : inputs)
    {
        double best[3] = {1e30, 1e30, 1e30};
        for (int run = 0; run < runs; ++run)
        {
            for (int client = 0; client < 3; ++client)
            {
                const std::string remote = "up" + std::to_string(++upload);
                std::vector<std::string> command;
                if (client == 0)
                {
                    fs::create_directories(root / remote);
                    command = {self, "--upload", port, input.stage.string(), remote};
                }
                else if (client == 1)
                {
                    command = {"lftp", "-u", std::string(kUser) + "," + kPassword, "-p", port, "-e",
                               "set cmd:fail-exit yes; set ftp:ssl-allow no; set ftp:passive-mode on; "
                               "mirror -R --parallel=1 " + input.stage.string() + " " + remote + "; quit",
                               "127.0.0.1"};
                }
                else
                {
                    command = {"curl", "-s", "-S", "--ftp-create-dirs", "--user", std::string(kUser) + ":" + kPassword};
                    for (const fs::path& file : input.files)
                    {
                        command.push_back("-T");
                        command.push_back((input.stage / file).string());
                        command.push_back(url + remote + "/" + file.parent_path().generic_string() +
                                          (file.has_parent_path() ? "/" : ""));
                    }
                }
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
        std::printf("%-16s %10.3f %10.3f %10.3f %12.2f\n", input.name, best[0], best[1], best[2],
                    best[0] / std::min(best[1], best[2]));
    }
    return failures == 0 ? 0 : 1;
}
