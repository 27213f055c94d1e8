# Every file under resources/ except the string table is compiled into
# orv_model (cmake/GenResources.cmake; read through core/Resources.h). The
# list of files is written to a file of its own, so that removing or adding
# a resource also remakes the table.
file(GLOB_RECURSE ORV_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(ORV_EMBEDDED_RESOURCES "")
foreach(resource IN LISTS ORV_RESOURCE_FILES)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/resources ${resource})
  if(NOT relative MATCHES "^strings/")
    list(APPEND ORV_EMBEDDED_RESOURCES ${resource})
  endif()
endforeach()
file(CONFIGURE OUTPUT ${ORV_GENERATED_DIR}/ResourceList.txt CONTENT "${ORV_EMBEDDED_RESOURCES}\n")
add_custom_command(
  OUTPUT ${ORV_GENERATED_DIR}/ResourceTable.inc
  COMMAND ${CMAKE_COMMAND} -DOUT=${ORV_GENERATED_DIR}/ResourceTable.inc -DIN_DIR=${CMAKE_SOURCE_DIR}/resources
          -P ${CMAKE_SOURCE_DIR}/cmake/GenResources.cmake
  DEPENDS ${ORV_EMBEDDED_RESOURCES} ${ORV_GENERATED_DIR}/ResourceList.txt ${CMAKE_SOURCE_DIR}/cmake/GenResources.cmake
  COMMENT "Embedding the resources")
target_sources(orv_model PRIVATE ${ORV_GENERATED_DIR}/ResourceTable.inc)
