#pragma once
// The parameters of one FTP connection. A value: every engine call and every
// task takes its own copy, so the caller may change or drop its settings as
// soon as a call returns. The password is plain text in memory only.

#include <cstdint>

#include "core/String.h"

class CFTPConnectionSettings
{
public:
    static constexpr std::uint16_t kDefaultPort = 21;

    CString GetDisplayName() const { return m_displayName; }
    CString GetUserName() const { return m_userName; }
    CString GetPassword() const { return m_password; }
    CString GetServer() const { return m_server; }
    // The remote folder to work in; empty for the login folder.
    CString GetDirectory() const { return m_directory; }
    std::uint16_t GetPort() const { return m_port; }

    void SetDisplayName(const CString& text) { m_displayName = text; }
    void SetUserName(const CString& text) { m_userName = text; }
    void SetPassword(const CString& text) { m_password = text; }
    void SetServer(const CString& text) { m_server = text; }
    // Drops every "/" at the end: "pub//" is kept as "pub", "/" as "".
    void SetDirectory(const CString& text);
    void SetPort(std::uint16_t port) { m_port = port; }

    // "ftp://" server [":" port, unless 21] "/" directory. A directory that
    // starts with "/" gives two slashes after the server.
    CString GetURL() const;

private:
    CString m_displayName;
    CString m_userName;
    CString m_password;
    CString m_server;
    CString m_directory;
    std::uint16_t m_port = kDefaultPort;
};
