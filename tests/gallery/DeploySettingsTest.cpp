/*
 * Tests the deployment settings object: its defaults and Reset, the folder derived from a project
 * path, copying, and the XML round trip through one deploy_settings element under the project
 * root. Customised moves the settable fields away from their defaults. It is both the value that
 * gets saved and the starting point that reading must update or keep. LoadFrom writes a body into
 * a scratch project file, parses it and calls Load on the root element, so each reading case
 * starts from its own copy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Include/xmldomutils.h"
#include "core/ComError.h"
#include "gallery/DeploySettings.h"
#include "support/ScratchFolder.h"

namespace {

CDeploySettings Customised()
{
    // The redeploy mode is left at its default of 1, which both the saved element and the reading
    // cases expect.
    CDeploySettings s;
    s.SetFolder(L"/srv/web/holiday");
    s.SetDestinationKind(CDeploySettings::kDestinationFtp);
    s.SetFtpDirectory(L"albums/2008");
    s.SetFtpDestination(65537);
    s.SetOpenBrowserAfterDeploy(false);
    return s;
}

// Reads settings from a document whose root holds the given XML.
CDeploySettings LoadFrom(const CScratchFolder& folder, const std::string& body, CDeploySettings start)
{
    // Every call rewrites the same file name, so only the current body is on disk and the file
    // name appears in any error.
    const std::string path = folder.Write("p.gallery", "<project>" + body + "</project>");
    const CXmlDocument document = LoadDOMDocument(CString(path));
    // start was taken by value, so Load changes this copy and the caller's settings are untouched.
    start.Load(document.GetDocumentElement());
    return start;
}

} // namespace

TEST(DeploySettingsTest, NewAndResetValues)
{
    const CDeploySettings fresh;
    EXPECT_EQ(fresh.GetFolder(), L"");
    EXPECT_EQ(fresh.GetDestinationKind(), 0);
    EXPECT_EQ(fresh.GetFtpDirectory(), L"");
    EXPECT_EQ(fresh.GetFtpDestination(), -1);
    EXPECT_EQ(fresh.GetRedeployMode(), 1);
    EXPECT_TRUE(fresh.GetOpenBrowserAfterDeploy());

    // Reset also forgets both folders: a project opened next must not
    // deploy into the folders of the one before it.
    CDeploySettings used = Customised();
    used.Reset();
    EXPECT_EQ(used, fresh);
}

TEST(DeploySettingsTest, DefaultFolderFromTheProjectPath)
{
    // The derived folder is the project path cut at the first dot of its file name. Dots in
    // directory names stay, so '/docs/My.Trip.gallery' gives '/docs/My' and
    // '/web.sites/Trip.gallery' gives '/web.sites/Trip'. A folder that is already set is kept.
    const struct
    {
        const wchar_t* projectPath;
        const wchar_t* folderBefore;
        const wchar_t* expected;
    } cases[] = {
        {L"/docs/Holiday.gallery", L"", L"/docs/Holiday"},
        {L"/docs/My.Trip.gallery", L"", L"/docs/My"},
        {L"/web.sites/Trip.gallery", L"", L"/web.sites/Trip"},
        {L"/web.sites/Trip.gallery", L"/srv/site", L"/srv/site"},
        {L"Trip.gallery", L"", L"Trip"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.projectPath).ToUtf8());
        CDeploySettings s;
        // SetFolder runs before SetProjectPath, so the fourth case shows that the derived folder
        // only replaces an empty one.
        s.SetFolder(c.folderBefore);
        s.SetProjectPath(c.projectPath);
        EXPECT_EQ(s.GetFolder(), c.expected);
    }
}

TEST(DeploySettingsTest, CopiesAreIndependent)
{
    const CDeploySettings original = Customised();
    CDeploySettings copy(original);
    EXPECT_EQ(copy, original);
    CDeploySettings assigned;
    assigned = original;
    EXPECT_EQ(assigned, original);
    // Changing the copy after both comparisons shows that it shares neither text nor numbers with
    // the original.
    copy.SetFolder(L"/elsewhere");
    copy.SetFtpDestination(3);
    EXPECT_EQ(original.GetFolder(), L"/srv/web/holiday");
    EXPECT_EQ(original.GetFtpDestination(), 65537);
}

TEST(DeploySettingsTest, ElementIsWrittenInOrderAndReadsBack)
{
    CScratchFolder folder;
    const CString path(folder / "deploy.xml");
    {
        CXmlDocument document = CreateDOMDocument();
        CXmlNode root = document.CreateElement(L"project");
        Customised().Save(document, root);
        document.SetDocumentElement(root);
        document.Save(path);
    }
    // The attribute order is checked exactly: the kind and the redeploy mode as integers, the
    // browser flag as 0, and the element self-closing with a space before '/>'.
    EXPECT_NE(ReadBytes(path.ToUtf8()).find(
                  "<deploy_settings folder=\"/srv/web/holiday\" destination_kind=\"1\" redeploy_mode=\"1\" "
                  "ftp_destination=\"65537\" ftp_directory=\"albums/2008\" open_browser_after_deploy=\"0\" />"),
              std::string::npos)
        << ReadBytes(path.ToUtf8());
    const CXmlDocument document = LoadDOMDocument(path);
    CDeploySettings read;
    read.Load(document.GetDocumentElement());
    EXPECT_EQ(read, Customised());
}

TEST(DeploySettingsTest, ReadingTolerances)
{
    CScratchFolder folder;
    const CDeploySettings start = Customised();
    struct Case
    {
        const char* label;
        std::string body;
        const wchar_t* folder;
        int kind;
        const wchar_t* ftpDirectory;
        int ftpDestination;
        int redeployMode;
        bool openBrowser;
    };
    // Every case starts from Customised, whose values are: folder /srv/web/holiday, kind 1,
    // directory albums/2008, destination 65537, redeploy 1 and browser off. A present element sets
    // absent numbers to 0 and the destination to -1, while absent or empty texts keep the earlier
    // folders. A destination of 0 also reads as -1, any non-zero browser value reads as true,
    // blanks around numbers are accepted, and only the first element is read.
    const Case cases[] = {
        {"no element: nothing changes", "<other/>", L"/srv/web/holiday", 1, L"albums/2008", 65537, 1, false},
        {"empty element: texts stay, numbers 0, no connection", "<deploy_settings/>", L"/srv/web/holiday", 0,
         L"albums/2008", -1, 0, false},
        {"empty texts keep the folders",
         R"(<deploy_settings folder="" ftp_directory="" destination_kind="0" redeploy_mode="1" open_browser_after_deploy="1"/>)",
         L"/srv/web/holiday", 0, L"albums/2008", -1, 1, true},
        {"connection 0 is none", R"(<deploy_settings ftp_destination="0"/>)", L"/srv/web/holiday", 0,
         L"albums/2008", -1, 0, false},
        {"any non-zero opens the browser", R"(<deploy_settings open_browser_after_deploy="-7" ftp_destination="4"/>)",
         L"/srv/web/holiday", 0, L"albums/2008", 4, 0, true},
        {"the first element counts",
         R"(<deploy_settings folder="/a" redeploy_mode="2"/><deploy_settings folder="/b" redeploy_mode="3"/>)", L"/a",
         0, L"albums/2008", -1, 2, false},
        {"blanks around numbers", R"(<deploy_settings destination_kind=" 1 " ftp_destination=" 12"/>)",
         L"/srv/web/holiday", 1, L"albums/2008", 12, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const CDeploySettings read = LoadFrom(folder, c.body, start);
        EXPECT_EQ(read.GetFolder(), c.folder);
        EXPECT_EQ(read.GetDestinationKind(), c.kind);
        EXPECT_EQ(read.GetFtpDirectory(), c.ftpDirectory);
        EXPECT_EQ(read.GetFtpDestination(), c.ftpDestination);
        EXPECT_EQ(read.GetRedeployMode(), c.redeployMode);
        EXPECT_EQ(read.GetOpenBrowserAfterDeploy(), c.openBrowser);
    }
}

TEST(DeploySettingsTest, ANumberThatIsNotANumberFailsAndChangesNothing)
{
    CScratchFolder folder;
    // Each body sets a new folder first, then a value that does not read as an integer: a word, or
    // a number too large for the field.
    for (const char* body : {R"(<deploy_settings folder="/new" destination_kind="ftp"/>)",
                             R"(<deploy_settings folder="/new" open_browser_after_deploy="yes"/>)",
                             R"(<deploy_settings folder="/new" ftp_destination="99999999999"/>)"})
    {
        SCOPED_TRACE(body);
        CDeploySettings settings = Customised();
        const std::string path = folder.Write("bad.gallery", std::string("<project>") + body + "</project>");
        const CXmlDocument document = LoadDOMDocument(CString(path));
        try
        {
            settings.Load(document.GetDocumentElement());
            ADD_FAILURE() << "no exception";
        }
        catch (const CComError& e)
        {
            EXPECT_NE(CString(e.GetWhat()).Find(L"bad.gallery"), -1) << e.GetWhat();
            EXPECT_NE(CString(e.GetWhy()).Find(L"deploy_settings"), -1) << e.GetWhy();
            EXPECT_STRNE(e.GetTodo(), L"");
        }
        // Even the valid folder attribute must not have been stored, so Load has to check every
        // value before it changes any field.
        EXPECT_EQ(settings, Customised());
    }
}
