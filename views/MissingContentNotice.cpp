/*
 * Builds what the user is told of a project's missing pictures, layouts and styles. The open
 * notice is the description alone. The deployment question adds sentences chosen by what is
 * missing and where the site goes, and ConfirmDeploy shows it only when there is text.
 */
#include "views/MissingContentNotice.h"

// Standard headers
#include <cstddef>
#include <vector>

// Ours
#include "core/FormattedString.h"
#include "views/DeployStrings.h"
#include "views/WizardServices.h"

namespace {

constexpr unsigned IDS_SITE_LEAVES_PICTURES_OUT = 23050;
constexpr unsigned IDS_ITS_PAGES_USE_DEFAULTS = 23051;
constexpr unsigned IDS_SITE_USES_DEFAULTS = 23052;
constexpr unsigned IDS_SITE_REPLACES_ONLINE_GALLERY = 23053;
constexpr unsigned IDS_DEPLOY_ALL_THE_SAME = 23054;

} // namespace

CString CMissingContentNotice::AtOpen(const CMissingContent& missing)
{
    return DescribeMissingContent(missing);
}

CString CMissingContentNotice::BeforeDeploy(const CMissingContent& missing, EDestination destination)
{
    // Nothing missing gives an empty text, and ConfirmDeploy then asks nothing.
    if (missing.IsEmpty())
        return CString();
    // What the site will lack, then what it does to the one online.
    std::vector<unsigned> sentences;
    const bool pictures = missing.m_pictureCount > 0;
    if (pictures)
        sentences.push_back(IDS_SITE_LEAVES_PICTURES_OUT);
    if (!missing.m_templates.empty() || !missing.m_styles.empty())
        sentences.push_back(pictures ? IDS_ITS_PAGES_USE_DEFAULTS : IDS_SITE_USES_DEFAULTS);
    if (destination == EDestination::Ftp)
        sentences.push_back(IDS_SITE_REPLACES_ONLINE_GALLERY);
    sentences.push_back(IDS_DEPLOY_ALL_THE_SAME);
    CString text = DescribeMissingContent(missing) + L"\n\n";
    // The sentences come after a blank line under the description, joined by single spaces.
    for (std::size_t i = 0; i < sentences.size(); ++i)
        text += (i == 0 ? CString() : CString(L" ")) + LoadStringText(sentences[i]);
    return text;
}

bool CMissingContentNotice::ConfirmDeploy(const CDeployRun& run, CWizardDialogs& dialogs, EDestination destination)
{
    const CString question = BeforeDeploy(run.GetMissingContent(), destination);
    // An empty question returns true without showing the dialog.
    return question.IsEmpty() || dialogs.AskToDeployDespiteMissing(question, LoadStringText(IDS_WIZARD_CAPTION));
}
