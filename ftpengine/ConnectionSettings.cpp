/*
 * Keeps the remote folder without trailing slashes and builds the connection's ftp URL from
 * server, port and folder.
 */
#include "ftpengine/ConnectionSettings.h"

#include <string>

void CFTPConnectionSettings::SetDirectory(const CString& text)
{
    m_directory = text;
    m_directory.TrimRight(L'/');
}

CString CFTPConnectionSettings::GetURL() const
{
    CString url = L"ftp://" + m_server;
    if (m_port != kDefaultPort) url += L":" + CString(std::to_wstring(m_port));
    return url + L"/" + m_directory;
}
