#pragma once
// The FTP servers the upload benchmarks send to, on 127.0.0.1, for as long
// as the object lives: pure-ftpd (Debian package pure-ftpd, started by hand
// with one virtual user; needs root) or pyftpdlib (the tests' server
// script). Both serve one folder to the user kUser with kPassword.
//
//   CBenchFtpServer server(root, "pure-ftpd" or "pyftpdlib");
//   server.GetPort() == 0: it did not start (the reason is on stderr).

#include "BuildPaths.h"
#include <crypt.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline constexpr char kFtpUser[] = "bench";
inline constexpr char kFtpPassword[] = "bench-pw";

class CBenchFtpServer
{
public:
    CBenchFtpServer(const std::filesystem::path& root, const std::string& kind) : m_kind(kind)
    {
        if (kind == "pure-ftpd") StartPureFtpd(root);
        else StartPyFtpdlib(root);
    }
    ~CBenchFtpServer()
    {
        if (m_stdin >= 0) close(m_stdin);
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_work.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_work, ignored);
        }
    }
    CBenchFtpServer(const CBenchFtpServer&) = delete;
    CBenchFtpServer& operator=(const CBenchFtpServer&) = delete;

    uint16_t GetPort() const { return m_port; }
    const std::string& GetKind() const { return m_kind; }

    // Makes a folder below the served root that the server may write into.
    static void MakeWritableFolder(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        chmod(folder.c_str(), 0777);
    }

private:
    static constexpr int kQuiet = -2;

    // Runs `argv` with `in` as its standard input and `out` as its output
    // (-1: inherited, kQuiet: none).
    static pid_t Spawn(const std::vector<std::string>& argv, int in, int out)
    {
        const int opened = out == kQuiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
        if (out == kQuiet) out = opened;
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            if (in >= 0) dup2(in, 0);
            if (out >= 0) dup2(out, 1);
            execv(args[0], args.data());
            _exit(127);
        }
        if (opened >= 0) close(opened);
        return pid;
    }

    void StartPyFtpdlib(const std::filesystem::path& root)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        const std::string script = std::string(ORV_SOURCE_DIR) + "/tests/ftpengine/ftp_server.py";
        m_pid = Spawn({"/usr/bin/python3", script, root.string(), kFtpUser, kFtpPassword}, in[0], out[1]);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 && read(out[0], &c, 1) == 1) line += c;
        close(out[0]);
        if (line.rfind("PORT ", 0) == 0) m_port = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
        else std::fprintf(stderr, "pyftpdlib did not start (python3-pyftpdlib)\n");
    }

    // One virtual user whose files belong to the calling user, or to nobody
    // when that is root (which pure-ftpd refuses as a login).
    void StartPureFtpd(const std::filesystem::path& root)
    {
        if (access("/usr/sbin/pure-ftpd", X_OK) != 0 || geteuid() != 0)
        {
            std::fprintf(stderr, "pure-ftpd needs the Debian package pure-ftpd and root\n");
            return;
        }
        char pattern[] = "/tmp/orv-pureftpd-XXXXXX";
        if (!mkdtemp(pattern)) return;
        m_work = pattern;
        const std::string passwd = (m_work / "pureftpd.passwd").string();
        const std::string database = (m_work / "pureftpd.pdb").string();
        const std::string uid = getuid() == 0 ? "65534" : std::to_string(getuid());
        const std::string gid = getuid() == 0 ? "65534" : std::to_string(getgid());
        chmod(root.c_str(), 0777);

        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        const pid_t add = Spawn({"/usr/bin/pure-pw", "useradd", kFtpUser, "-u", uid, "-g", gid, "-d", root.string(),
                                 "-f", passwd},
                                in[0], kQuiet);
        close(in[0]);
        const std::string twice = std::string(kFtpPassword) + "\n" + kFtpPassword + "\n";
        if (write(in[1], twice.data(), twice.size()) != static_cast<ssize_t>(twice.size())) return;
        close(in[1]);
        if (!Succeeded(add) || !UseQuickHash(passwd) ||
            !Succeeded(Spawn({"/usr/bin/pure-pw", "mkdb", database, "-f", passwd}, -1, kQuiet)))
        {
            std::fprintf(stderr, "pure-pw could not make the virtual user\n");
            return;
        }
        for (uint16_t port = 22100; port < 22200 && m_port == 0; ++port)
        {
            m_pid = Spawn({"/usr/sbin/pure-ftpd", "-S", "127.0.0.1," + std::to_string(port), "-4", "-E", "-A",
                           "-H", "-l", "puredb:" + database, "-p", "40000:49999", "-c", "50", "-C", "50"},
                          -1, kQuiet);
            if (WaitListening(port)) m_port = port;
            else Stop();
        }
        if (m_port == 0) std::fprintf(stderr, "pure-ftpd did not start\n");
    }

    static bool Succeeded(pid_t pid)
    {
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // pure-pw keeps the password as an argon2id hash, made to cost seconds:
    // every login would take about 3 s and the benchmarks would time the
    // login instead of the upload. A SHA-512 crypt hash of the same password
    // checks in microseconds.
    static bool UseQuickHash(const std::string& passwd)
    {
        std::ifstream in(passwd);
        std::string line;
        if (!std::getline(in, line)) return false;
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        crypt_data data{};
        const char* hash = crypt_r(kFtpPassword, "$6$orvbench$", &data);
        if (second == std::string::npos || !hash || hash[0] != '$') return false;
        line.replace(first + 1, second - first - 1, hash);
        in.close();
        std::ofstream out(passwd, std::ios::trunc);
        out << line << '\n';
        return static_cast<bool>(out.flush());
    }

    bool WaitListening(uint16_t port)
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, ":%04X", port);
        for (int i = 0; i < 100; ++i)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return false;
            }
            std::ifstream tcp("/proc/net/tcp");
            for (std::string line; std::getline(tcp, line);)
                if (line.find(std::string("0100007F") + hex + " 00000000:0000 0A") != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }

    void Stop()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    std::string m_kind;
    std::filesystem::path m_work;
    pid_t m_pid = -1;
    int m_stdin = -1;
    uint16_t m_port = 0;
};

} // namespace bench
