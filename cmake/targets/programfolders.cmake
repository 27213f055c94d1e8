# A program run from its build folder finds the shipped layouts and styles in
# the source tree (GetProgramFolderPath), so it needs to know that folder.
target_compile_definitions(orv_model PRIVATE ORV_BUILD_DIR="${CMAKE_BINARY_DIR}")
