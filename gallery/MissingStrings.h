/*
 * String-table ids that DescribeMissingContent formats into sentences. Most come as one/many
 * pairs, chosen by a count of pictures, keys or groups.
 */
#pragma once
// String-table ids of the report on what a project names that is away.

inline constexpr unsigned IDS_MISSING_ONE_PICTURE = 23000;
inline constexpr unsigned IDS_MISSING_PICTURES = 23001;
// DescribeFolders uses this id and the next two for exactly 2, exactly 3, or 4 or more folders.
inline constexpr unsigned IDS_MISSING_TWO_FOLDERS = 23002;
inline constexpr unsigned IDS_MISSING_ONE_OTHER_FOLDER = 23003;
inline constexpr unsigned IDS_MISSING_OTHER_FOLDERS = 23004;
// With the next three, these are for keys written on another system, picked by whether one or
// several are foreign.
inline constexpr unsigned IDS_MISSING_ONE_LAYOUT = 23005;
inline constexpr unsigned IDS_MISSING_LAYOUTS = 23006;
inline constexpr unsigned IDS_MISSING_ONE_STYLE = 23007;
inline constexpr unsigned IDS_MISSING_STYLES = 23008;
// Picked when the total of pictures, layouts and styles is not exactly 1.
inline constexpr unsigned IDS_MISSING_KEPT_MANY = 23009;
inline constexpr unsigned IDS_MISSING_KEPT_ONE = 23010;
inline constexpr unsigned IDS_MISSING_ONE_FOREIGN_PICTURE = 23011;
inline constexpr unsigned IDS_MISSING_FOREIGN_PICTURES = 23012;
// Up to 498, these are for groups whose first key lies in the folder beside the project.
inline constexpr unsigned IDS_OWN_LAYOUT_AWAY = 23013;
inline constexpr unsigned IDS_OWN_LAYOUTS_AWAY = 23014;
inline constexpr unsigned IDS_OWN_STYLE_AWAY = 23015;
inline constexpr unsigned IDS_OWN_STYLES_AWAY = 23016;
// Used by JoinNames once there are more than four names; three are listed and the rest counted.
inline constexpr unsigned IDS_MISSING_AND_MORE = 23017;
inline constexpr unsigned IDS_STAND_IN_OF_PROGRAM = 23030;
inline constexpr unsigned IDS_STAND_IN_FROM_FOLDER = 23031;
inline constexpr unsigned IDS_LAYOUT_AWAY = 23032;
inline constexpr unsigned IDS_LAYOUTS_AWAY = 23033;
inline constexpr unsigned IDS_STYLE_AWAY = 23034;
inline constexpr unsigned IDS_STYLES_AWAY = 23035;
// Carries the total number of keys in the groups past the third.
inline constexpr unsigned IDS_MORE_LAYOUTS_AWAY = 23036;
inline constexpr unsigned IDS_MORE_STYLES_AWAY = 23037;
