/*
 * Gives each catalog message a named constant, so code names the id and its number is set here
 * only.
 */
#pragma once
// String-table ids of the template and style catalog.

inline constexpr unsigned IDS_TEMPLATE_NOT_ACCESSIBLE = 140;
// Being inline constexpr, each id is one compile-time constant shared by every file that includes
// this header.
inline constexpr unsigned IDS_COULD_NOT_OPEN_FILE = 146;
inline constexpr unsigned IDS_FILE_PROBABLY_MISSING = 147;
inline constexpr unsigned IDS_INFORM_TEMPLATE_DEVELOPER = 148;
inline constexpr unsigned IDS_DESCRIPTOR_ELEMENT_MISSING = 149;
inline constexpr unsigned IDS_TEMPLATE_KIND_MISSING = 220;
inline constexpr unsigned IDS_DESCRIPTOR_PATH_OUTSIDE = 20601;
// These five ids run one after another; a new id here must not reuse one of these numbers.
inline constexpr unsigned IDS_NO_PROGRAM_TEMPLATES = 23110;
inline constexpr unsigned IDS_NO_PROGRAM_STYLES = 23111;
inline constexpr unsigned IDS_PROGRAM_DATA_LOOKED_IN = 23112;
inline constexpr unsigned IDS_INSTALL_PROGRAM_DATA = 23113;
inline constexpr unsigned IDS_NO_PROGRAM_TEMPLATES_OR_STYLES = 23114;
