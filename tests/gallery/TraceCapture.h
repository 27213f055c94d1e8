#pragma once
// Switches the process's trace on for a test, writing to a file in the
// test's key store folder, and reads back what was traced; switches it off
// again when it goes, so later tests of the same process run without it.
// Make it after the CScopedKeyStore and before the first trace line of the
// test.

#include <string>

#include "core/String.h"
#include "core/TraceLog.h"
#include "platform/RegKey.h"
#include "support/ScratchFolder.h"

class CTraceCapture
{
public:
    explicit CTraceCapture(const std::string& folder) : m_path(folder + "/trace.log")
    {
        CRegKey key;
        if (key.Create(HKEY_CURRENT_USER, L"Software\\Skyferry\\Trace") != ERROR_SUCCESS ||
            key.SetStringValue(L"File", CString(m_path)) != ERROR_SUCCESS)
            ADD_FAILURE() << "could not switch the trace on";
        CTraceLog::Instance().Refresh();
    }

    ~CTraceCapture()
    {
        CRegKey key;
        if (key.Open(HKEY_CURRENT_USER, L"Software\\Skyferry") == ERROR_SUCCESS) key.RecurseDeleteKey(L"Trace");
        CTraceLog::Instance().Refresh();
    }
    CTraceCapture(const CTraceCapture&) = delete;
    CTraceCapture& operator=(const CTraceCapture&) = delete;

    // The lines traced so far (the file is UTF-16LE).
    CString Text() const
    {
        const std::string bytes = ReadBytes(m_path);
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        return CString::FromUtf16(units);
    }

private:
    std::string m_path;
};
