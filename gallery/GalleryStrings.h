#pragma once
// String-table ids of the gallery node and the gallery iterator.

inline constexpr unsigned IDS_VARIABLE_WITHOUT_OBJECT = 152;
inline constexpr unsigned IDS_INVALID_OBJECT_NAME = 153;
inline constexpr unsigned IDS_TEMPLATE_PAGE_WITHOUT_EXTENSION = 165;
