/*
 * Gives each deployment wizard page a distinct id. The order array lists the pages in the same
 * order in which the sheet is built, so kWizardNeighbour steps through them in that order.
 */
#pragma once
// The deployment wizard's pages by id, and their order in the sheet.

inline constexpr int IDD_DEPLOY_DESTINATION = 241;
inline constexpr int IDD_SELECT_FOLDER = 256;
inline constexpr int IDD_DEPLOY_TO_FOLDER = 107;
inline constexpr int IDD_EDIT_FTP = 237;
inline constexpr int IDD_SELECT_FTP_FOLDER = 257;
inline constexpr int IDD_DEPLOY_TO_FTP = 239;
inline constexpr int IDD_DEPLOY_ERROR = 245;

inline constexpr int kDeployWizardPageOrder[] = {IDD_DEPLOY_DESTINATION, IDD_SELECT_FOLDER,     IDD_DEPLOY_TO_FOLDER,
                                                 IDD_EDIT_FTP,           IDD_SELECT_FTP_FOLDER, IDD_DEPLOY_TO_FTP,
                                                 IDD_DEPLOY_ERROR};
