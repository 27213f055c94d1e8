#pragma once
// String-table ids of the site-generation run (resources/strings/sitegen.tsv).

inline constexpr unsigned IDS_CANNOT_CREATE_FILE = 185;
inline constexpr unsigned IDS_FILE_NAME_INVALID = 186;
inline constexpr unsigned IDS_CHECK_FOLDER_AND_NAME = 187;
inline constexpr unsigned IDS_CANNOT_WRITE_FILE = 21400;
inline constexpr unsigned IDS_DISK_FULL_OR_GONE = 21401;
inline constexpr unsigned IDS_CHECK_DISK_SPACE = 21402;
inline constexpr unsigned IDS_SITE_NOT_GENERATED = 21403;
inline constexpr unsigned IDS_NO_DESTINATION = 21404;
inline constexpr unsigned IDS_CHOOSE_DESTINATION = 21405;
inline constexpr unsigned IDS_GENERATION_OUT_OF_MEMORY = 21406;
inline constexpr unsigned IDS_NOT_ENOUGH_MEMORY = 21407;
inline constexpr unsigned IDS_CLOSE_PROGRAMS = 21408;
inline constexpr unsigned IDS_UNKNOWN_GENERATION_FAILURE = 21409;
inline constexpr unsigned IDS_GENERATION_NOT_STARTED = 21410;
// Putting a finished site in place of the destination's entries.
inline constexpr unsigned IDS_SITE_FILE_NOT_PLACED = 21450;
inline constexpr unsigned IDS_CHECK_FOLDER_RIGHTS = 21451;
// Putting a destination in order after a deployment that was cut off.
inline constexpr unsigned IDS_LEFTOVERS_NOT_IN_ORDER = 21470;
inline constexpr unsigned IDS_COULD_NOT_CHANGE = 21471;
inline constexpr unsigned IDS_FOLDER_PUT_IN_ORDER = 21472;
inline constexpr unsigned IDS_CUT_OFF_WORK_REMOVED = 21473;
inline constexpr unsigned IDS_CUT_OFF_PLACEMENT_UNDONE = 21474;
inline constexpr unsigned IDS_CUT_OFF_PLACEMENT_FINISHED = 21475;
// A deployment to a folder that met a full disk: the folder, what to do.
inline constexpr unsigned IDS_DISK_FULL = 21480;
inline constexpr unsigned IDS_QUOTA_USED_UP = 21481;
inline constexpr unsigned IDS_ROOM_FOR_BOTH_SITES = 21482;
// Something of the user's where the site puts a folder or a file.
inline constexpr unsigned IDS_SITE_FOLDER_BLOCKED = 21483;
inline constexpr unsigned IDS_FILE_IN_THE_WAY = 21484;
inline constexpr unsigned IDS_SITE_FILE_BLOCKED = 21485;
inline constexpr unsigned IDS_FOLDER_IN_THE_WAY = 21486;
inline constexpr unsigned IDS_MOVE_WHAT_IS_IN_THE_WAY = 21487;
