# The release packages, made by CPack from the install rules (cmake/install.cmake): a zip of the
# Windows build, a .deb of the command-line program elsewhere. `bash scripts/package.sh` builds
# both. Every name and version comes from the project() line.
set(CPACK_PACKAGE_NAME tervane-line-changer)
set(CPACK_PACKAGE_VENDOR "Tervane team")
set(CPACK_PACKAGE_CONTACT "${TERVANE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "rewrite the key=value lines of a game save file in place, keeping a backup")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_THREADS 1)
# The same bytes from every build of one commit: files and folders get fixed permissions and the
# release's time (cmake/package_files.cmake) before they are packed.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_TERVANE_RELEASE_EPOCH "${TERVANE_RELEASE_EPOCH}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package_files.cmake")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "tervane-line-changer-${PROJECT_VERSION}-windows-x64")
  # The files sit at the top of the zip: Explorer's Extract All makes the folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Packed as components, CPack lists the files in sorted order, not in the order the folder
  # gives them (which differs between file systems); there is one, CMake's default, and one zip.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
else()
  set(CPACK_GENERATOR DEB)
  # The Windows programs are stripped when linked (preset package-windows): strip would give
  # their headers a time stamp again.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME tervane-line-changer-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Every line of the save file whose key is the chosen name and whose integer
value is above a threshold becomes name=replacement; all other lines keep
their text, and every line is written with CR LF, as the game writes it. The
former content is kept as a .bak backup beside the file, and --restore swaps
the two back. The file is rewritten safely: the new content is flushed to disk
before it replaces the save.")
endif()

include(CPack)
