#pragma once
// What the user is told of the pictures, layouts and styles a project names
// that are away (CMissingContent), and when.
//
// Opening a project tells it once, in the main window's notice: each open
// the user makes (at start, File Open, a recent project, a recovered copy)
// replaces the notice of the project before, and a project with nothing
// missing takes it away. Refreshing the views tells nothing. A deployment
// asks first whether to go on, because the site it makes lacks them: over
// FTP it replaces the gallery online, which may still have them.

// Ours
#include "core/String.h"
#include "gallery/MissingContent.h"

class CDeployRun;
class CWizardDialogs;

// The answers of the question before a deployment (string-table ids).
inline constexpr unsigned IDS_DEPLOY_MISSING_GO_ON = 23055;
inline constexpr unsigned IDS_DEPLOY_MISSING_STOP = 23056;

class CMissingContentNotice
{
public:
    enum class EDestination { Folder, Ftp };

    // The notice of an open: empty when nothing is missing (no notice).
    static CString AtOpen(const CMissingContent& missing);
    // The question before a deployment to the destination: empty when
    // nothing is missing (nothing to ask).
    static CString BeforeDeploy(const CMissingContent& missing, EDestination destination);
    // Asks, when the run's project misses anything, whether the deployment
    // goes on; true to go on (also when nothing was asked).
    static bool ConfirmDeploy(const CDeployRun& run, CWizardDialogs& dialogs, EDestination destination);
};
