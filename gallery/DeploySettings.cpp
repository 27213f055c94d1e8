/*
 * Holds one project's deployment settings as a value, derives a default output folder from the
 * project file path, and reads and writes the six stored values as attributes of one XML element;
 * the project path itself stays in memory only.
 */
#include "gallery/DeploySettings.h"

#include "Include/xmldomutils.h"
#include "core/Paths.h"

// Assigning a default-constructed object resets every member, the remembered project path
// included.
void CDeploySettings::Reset() { *this = CDeploySettings(); }

void CDeploySettings::SetProjectPath(const CString& projectFilePath)
{
    // A default folder left to name the old project would make the next
    // deployment write over that project's site.
    if (m_folder.IsEmpty() || (!m_projectPath.IsEmpty() && m_folder == DefaultFolder(m_projectPath)))
        m_folder = DefaultFolder(projectFilePath);
    m_projectPath = projectFilePath;
}

CString CDeploySettings::DefaultFolder(const CString& projectFilePath)
{
    // ReverseFind gives -1 when there is no "/", making nameStart 0 and the whole text the name.
    // Example: /docs/My.Trip.gallery gives nameStart 6, the folder part /docs/ and the name
    // My.Trip.gallery; only the name goes to RemoveExtension, so a dot in a folder name cannot
    // shorten the path.
    const int nameStart = projectFilePath.ReverseFind(L'/') + 1;
    CString name = projectFilePath.Mid(nameStart);
    RemoveExtension(name);
    return projectFilePath.Left(nameStart) + name;
}

void CDeploySettings::Save(CXmlDocument& document, CXmlNode& parent) const
{
    CXmlNode element = document.CreateElement(L"deploy_settings");
    element.SetAttribute(L"folder", m_folder);
    element.SetAttribute(L"destination_kind", m_destinationKind);
    element.SetAttribute(L"redeploy_mode", m_redeployMode);
    element.SetAttribute(L"ftp_destination", m_ftpDestination);
    element.SetAttribute(L"ftp_directory", m_ftpDirectory);
    element.SetAttribute(L"open_browser_after_deploy", m_openBrowserAfterDeploy ? 1 : 0);
    parent.AppendChild(element);
}

void CDeploySettings::Load(const CXmlNode& parent)
{
    const CXmlNode element = parent.SelectSingleNode(L"deploy_settings");
    if (element.IsNull()) return;
    // Reading into a copy and assigning it at the end means an exception from any attribute read
    // leaves this object as it was.
    CDeploySettings read = *this;
    const CString folder = GetAttributeString(element, L"folder");
    if (!folder.IsEmpty()) read.m_folder = folder;
    read.m_destinationKind = GetAttributeInt(element, L"destination_kind");
    read.m_redeployMode = GetAttributeInt(element, L"redeploy_mode");
    // An absent attribute reads as 0, and 0 is never a stored connection.
    read.m_ftpDestination = GetAttributeInt(element, L"ftp_destination");
    if (read.m_ftpDestination == 0) read.m_ftpDestination = kNoFtpDestination;
    const CString directory = GetAttributeString(element, L"ftp_directory");
    if (!directory.IsEmpty()) read.m_ftpDirectory = directory;
    read.m_openBrowserAfterDeploy = GetAttributeInt(element, L"open_browser_after_deploy") != 0;
    *this = read;
}
