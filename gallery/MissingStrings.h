#pragma once
// String-table ids of the report on what a project names that is away.

inline constexpr unsigned IDS_MISSING_ONE_PICTURE = 23000;
inline constexpr unsigned IDS_MISSING_PICTURES = 23001;
inline constexpr unsigned IDS_MISSING_TWO_FOLDERS = 23002;
inline constexpr unsigned IDS_MISSING_ONE_OTHER_FOLDER = 23003;
inline constexpr unsigned IDS_MISSING_OTHER_FOLDERS = 23004;
inline constexpr unsigned IDS_MISSING_ONE_LAYOUT = 23005;
inline constexpr unsigned IDS_MISSING_LAYOUTS = 23006;
inline constexpr unsigned IDS_MISSING_ONE_STYLE = 23007;
inline constexpr unsigned IDS_MISSING_STYLES = 23008;
inline constexpr unsigned IDS_MISSING_KEPT_MANY = 23009;
inline constexpr unsigned IDS_MISSING_KEPT_ONE = 23010;
