# Dates shown to the user follow the user's locale through ICU
# (platform/LocaleDates.cpp is the only user of its headers).
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
target_link_libraries(orv_model PUBLIC PkgConfig::ICU)
