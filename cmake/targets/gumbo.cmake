# Page texts are read as a browser reads them before the previews show them
# (platform/HtmlFragment.cpp is the only user of its headers).
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
target_link_libraries(orv_model PUBLIC PkgConfig::GUMBO)
