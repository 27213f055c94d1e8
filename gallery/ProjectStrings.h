/*
 * String-table ids for the project document's messages. The variable reader uses three of them to
 * build its error for a number it cannot convert.
 */
#pragma once
// String-table ids of the project document and its file.

inline constexpr unsigned IDS_DEFAULT_PROJECT_NAME = 173;
// Formatted with the document path as the error's first text. IDS_PROJECT_CORRECT_FILE is loaded
// as is as its last text.
inline constexpr unsigned IDS_PROJECT_FILE_INVALID = 12560;
inline constexpr unsigned IDS_PROJECT_CORRECT_FILE = 12564;
// Formatted with the element name, its line and the attribute text.
inline constexpr unsigned IDS_PROJECT_DATE_RANGE = 20900;
inline constexpr unsigned IDS_PROJECT_OPEN_FAILED = 20901;
inline constexpr unsigned IDS_PROJECT_DAMAGED = 20902;
inline constexpr unsigned IDS_PROJECT_READING_STOPPED = 20903;
inline constexpr unsigned IDS_PROJECT_RESTORE_FROM_COPY = 20904;
inline constexpr unsigned IDS_PROJECT_NOT_READ = 20905;
inline constexpr unsigned IDS_PROJECT_IS_FOLDER = 20906;
inline constexpr unsigned IDS_CHOOSE_PROJECT_FILE = 20907;
inline constexpr unsigned IDS_PROJECT_IS_PIPE = 20911;
inline constexpr unsigned IDS_PROJECT_IS_SOCKET = 20912;
inline constexpr unsigned IDS_PROJECT_IS_DEVICE = 20913;
inline constexpr unsigned IDS_NOT_AN_ORVELSTRAND_PROJECT = 23100;
inline constexpr unsigned IDS_NOT_AN_XML_PROJECT = 23101;
inline constexpr unsigned IDS_OPEN_A_GALLERY_FILE = 23102;
