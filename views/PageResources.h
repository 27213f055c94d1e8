#pragma once
// Resource ids of the page pieces that the folder view and the galleries
// view both write.

inline constexpr unsigned IDR_PAGE_START = 226;
