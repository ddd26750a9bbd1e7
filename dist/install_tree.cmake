# Installs the generated data tree into its folder under the prefix: the top-level entries that the sample
# data writer lists in its manifest. The folders the game writes into ship as folders alone, for a
# run of the build tree's own program leaves its saves and ghosts there; half-written files of a
# killed writer are left out everywhere.
file(STRINGS "${ZARVOR_TREE}/sampledata.manifest" entries)
if(NOT entries)
  message(FATAL_ERROR "No sample data tree in ${ZARVOR_TREE}: build the project before installing it")
endif()
set(destination "${CMAKE_INSTALL_PREFIX}/${ZARVOR_DATA_DIR}")
set(permissions FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(entry IN LISTS entries)
  if(entry MATCHES "(^|/)\\.\\.?(/|$)|^/")
    message(FATAL_ERROR "Unexpected entry '${entry}' in ${ZARVOR_TREE}/sampledata.manifest")
  endif()
  set(source "${ZARVOR_TREE}/${entry}")
  if(NOT IS_DIRECTORY "${source}")
    file(INSTALL DESTINATION "${destination}" TYPE FILE ${permissions} FILES "${source}")
  elseif(entry STREQUAL "save" OR entry STREQUAL "ghost")
    file(INSTALL DESTINATION "${destination}" TYPE DIRECTORY ${permissions} FILES "${source}"
         FILES_MATCHING PATTERN "*.none-shipped")
  else()
    file(INSTALL DESTINATION "${destination}" TYPE DIRECTORY ${permissions} FILES "${source}"
         PATTERN "*.tmp[0-9]*_*" EXCLUDE)
  endif()
endforeach()
