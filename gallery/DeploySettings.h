#pragma once
// Where and how a project is deployed: into a folder on the local disk or to
// a stored FTP connection. A plain value: the project holds one and stores
// it in its file as the "deploy_settings" element, a deployment starts with
// a copy, the deployment wizard edits that copy and writes it back.

#include "core/String.h"

class CXmlDocument;
class CXmlNode;

class CDeploySettings
{
public:
    static constexpr int kDestinationFolder = 0;
    static constexpr int kDestinationFtp = 1;
    static constexpr int kNoFtpDestination = -1;

    // The settings a project starts with (and returns to when cleared): no
    // folder and no remote folder; a shallower reset would let a new project
    // deploy into the folder of the project opened before it.
    void Reset();

    // The project file is now at that path. When no folder is set, or the
    // folder is the default of the path given before (the project was
    // saved under another name), the folder becomes the default of this
    // path: the project file's folder and file name cut at the name's
    // first "." (/docs/My.Trip.gallery gives /docs/My); a "." in a folder
    // name of the path does not shorten it. A folder chosen otherwise stays.
    void SetProjectPath(const CString& projectFilePath);
    static CString DefaultFolder(const CString& projectFilePath);

    CString GetFolder() const { return m_folder; }
    void SetFolder(const CString& folder) { m_folder = folder; }
    // 0 a folder on the local disk, 1 a site over FTP; the site generation
    // does nothing for another value.
    int GetDestinationKind() const { return m_destinationKind; }
    void SetDestinationKind(int kind) { m_destinationKind = kind; }
    // The remote folder the site goes to: below the login folder, or from
    // the server's root when it starts with "/".
    CString GetFtpDirectory() const { return m_ftpDirectory; }
    void SetFtpDirectory(const CString& directory) { m_ftpDirectory = directory; }
    // The id of the stored FTP connection; -1 when none is chosen.
    int GetFtpDestination() const { return m_ftpDestination; }
    void SetFtpDestination(int id) { m_ftpDestination = id; }
    // Stored, loaded and copied; nothing acts on it.
    int GetRedeployMode() const { return m_redeployMode; }
    bool GetOpenBrowserAfterDeploy() const { return m_openBrowserAfterDeploy; }
    void SetOpenBrowserAfterDeploy(bool open) { m_openBrowserAfterDeploy = open; }

    // Appends a "deploy_settings" element with the six values to parent.
    void Save(CXmlDocument& document, CXmlNode& parent) const;
    // Reads the first "deploy_settings" child of parent; nothing changes
    // when there is none. Empty texts keep the folder and the remote folder,
    // an absent number reads as 0, and a connection id of 0 (never a stored
    // connection's) as -1. A number attribute that is not a number throws
    // CComError and changes nothing.
    void Load(const CXmlNode& parent);

    // The six stored values are equal; the project path does not count.
    friend bool operator==(const CDeploySettings& a, const CDeploySettings& b)
    {
        return a.m_folder == b.m_folder && a.m_destinationKind == b.m_destinationKind &&
               a.m_ftpDirectory == b.m_ftpDirectory && a.m_ftpDestination == b.m_ftpDestination &&
               a.m_redeployMode == b.m_redeployMode && a.m_openBrowserAfterDeploy == b.m_openBrowserAfterDeploy;
    }

private:
    CString m_folder;
    int m_destinationKind = kDestinationFolder;
    CString m_ftpDirectory;
    int m_ftpDestination = kNoFtpDestination;
    int m_redeployMode = 1;
    bool m_openBrowserAfterDeploy = true;
    // The last path given to SetProjectPath; not stored in the file.
    CString m_projectPath;
};
