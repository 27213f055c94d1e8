#pragma once
// String-table ids of the deployment wizard and the FTP dialogs
// (resources/strings/deploy.tsv, resources/strings/ftpdialogs.tsv).

inline constexpr unsigned IDS_DEPLOYED_PAGES = 184;
inline constexpr unsigned IDS_FOLDER_PAGE_SUBTITLE = 197;
inline constexpr unsigned IDS_FOLDER_PAGE_TITLE = 198;
inline constexpr unsigned IDS_NEW_INTERNET_CONNECTION = 199;
inline constexpr unsigned IDS_FTP_PAGE_SUBTITLE = 200;
inline constexpr unsigned IDS_FTP_PAGE_TITLE = 201;
inline constexpr unsigned IDS_TESTING_CONNECTION = 202;
inline constexpr unsigned IDS_WIZARD_CAPTION = 203;
inline constexpr unsigned IDS_TEST_FAILED_LOGIN = 204;
inline constexpr unsigned IDS_TEST_FAILED_SERVER = 205;
// The server was found but could not be reached: host, port, reason.
inline constexpr unsigned IDS_TEST_FAILED_CONNECT = 21767;
inline constexpr unsigned IDS_DELETE_CONNECTION = 206;
inline constexpr unsigned IDS_STEP_GENERATING = 207;
inline constexpr unsigned IDS_STEP_UPLOADING = 208;
inline constexpr unsigned IDS_STEP_PREPARING = 209;
inline constexpr unsigned IDS_UPLOADING_FILE = 210;
inline constexpr unsigned IDS_UPLOAD_SUCCEEDED = 211;
inline constexpr unsigned IDS_FTP_FOLDER_PAGE_SUBTITLE = 212;
inline constexpr unsigned IDS_FTP_FOLDER_PAGE_TITLE = 213;
inline constexpr unsigned IDS_UPLOAD_FAILED = 214;
inline constexpr unsigned IDS_SERVER_ERROR = 215;
inline constexpr unsigned IDS_CHECK_FTP_PARAMETERS = 216;
inline constexpr unsigned IDS_CONNECTION_LOST = 217;
inline constexpr unsigned IDS_CANNOT_CONNECT = 218;
inline constexpr unsigned IDS_UPLOAD_LATER = 219;

inline constexpr unsigned IDS_CHOOSE_SITE_FOLDER = 21750;
inline constexpr unsigned IDS_FOLDER_NOT_ABSOLUTE = 21751;
inline constexpr unsigned IDS_CREATE_MISSING_FOLDER = 21752;
inline constexpr unsigned IDS_FOLDER_NOT_USABLE = 21753;
inline constexpr unsigned IDS_CHOOSE_OTHER_FOLDER = 21754;
inline constexpr unsigned IDS_CONNECTION_NOT_STORED = 21755;
inline constexpr unsigned IDS_NO_RIGHT_ALL_USERS = 21756;
inline constexpr unsigned IDS_STORE_FOR_YOURSELF = 21757;
inline constexpr unsigned IDS_PORT_INVALID = 21758;
inline constexpr unsigned IDS_CANCELLING = 21759;
inline constexpr unsigned IDS_DEPLOYMENT_CANCELLED = 21760;
inline constexpr unsigned IDS_CONNECTION_GONE = 21761;
inline constexpr unsigned IDS_FOLDER_NOT_WRITABLE = 21762;
inline constexpr unsigned IDS_PATH_IS_FILE = 21763;
inline constexpr unsigned IDS_DEPLOY_SUCCEEDED = 21765;
inline constexpr unsigned IDS_NO_BROWSER = 21766;
// What the deploy pages ask before Next, and show until the first page is
// written.
inline constexpr unsigned IDS_DEPLOY_FOLDER_INSTRUCTION = 21795;
inline constexpr unsigned IDS_DEPLOY_FTP_INSTRUCTION = 21796;
inline constexpr unsigned IDS_MAKING_FIRST_PAGES = 21797;
// An upload cancelled after files reached the server: files done, files in all.
inline constexpr unsigned IDS_SITE_INCOMPLETE = 21784;
// An upload that failed after files reached the server: files done, files in
// all.
inline constexpr unsigned IDS_SITE_PART_OLD_PART_NEW = 21830;
// Why an upload ended: the server closed the connection where a reply was due.
inline constexpr unsigned IDS_SERVER_CLOSED_CONNECTION = 21831;

inline constexpr unsigned IDS_CONNECTION_SUCCEED = 12288;
inline constexpr unsigned IDS_CONNECTION_FAILED = 12289;
inline constexpr unsigned IDS_GETTING_FOLDERS = 12290;
inline constexpr unsigned IDS_FOLDERS_COLUMN = 12291;
inline constexpr unsigned IDS_PARENT_FOLDER = 12292;
inline constexpr unsigned IDS_ERROR_NUMBER = 12293;
inline constexpr unsigned IDS_UNKNOWN_ERROR = 12294;
inline constexpr unsigned IDS_NO_ADDITIONAL_INFO = 12296;
inline constexpr unsigned IDS_INVALID_NAME = 21770;
inline constexpr unsigned IDS_INVALID_NAME_DESCRIPTION = 21771;
inline constexpr unsigned IDS_TOO_MUCH_DATA = 21772;
inline constexpr unsigned IDS_TOO_MUCH_DATA_DESCRIPTION = 21773;
// A server that greets with 120 (busy, ready later).
inline constexpr unsigned IDS_SERVER_NOT_READY = 21780;
inline constexpr unsigned IDS_SERVER_NOT_READY_DESCRIPTION = 21781;
// As the reason of a failed connection test: the greeting.
inline constexpr unsigned IDS_SERVER_NOT_READY_REASON = 21782;
// As why an upload failed: the greeting.
inline constexpr unsigned IDS_SERVER_NOT_READY_WHY = 21783;
// What a deployment that stopped left as it was: the folder, the server.
inline constexpr unsigned IDS_FOLDER_UNCHANGED = 21805;
inline constexpr unsigned IDS_NOTHING_UPLOADED = 21806;
inline constexpr unsigned IDS_CANCELLED_FOLDER_UNCHANGED = 21807;
inline constexpr unsigned IDS_CANCELLING_FOLDER_UNCHANGED = 21808;
// What a deployment that stopped did with the folder made for it: the
// folder (and the outermost folder made above it).
inline constexpr unsigned IDS_MADE_FOLDER_REMOVED = 21840;
inline constexpr unsigned IDS_MADE_FOLDERS_REMOVED = 21841;
inline constexpr unsigned IDS_MADE_FOLDER_KEPT = 21842;
inline constexpr unsigned IDS_CANCELLING_MADE_FOLDER_REMOVED = 21843;
