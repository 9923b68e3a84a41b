# Where `cmake --install` puts the programs and their files, and so what the release packages
# (cmake/package.cmake) hold. On Windows: one folder with both programs, the license and the
# players' read-me. Elsewhere: the command-line program, its Russian catalogue, its manual page, its
# bash completion, and the license and change log in Debian's formats. A new file to ship is one install() line here.
include(GNUInstallDirs)

set(TERVANE_MAINTAINER "Tervane team <team@tervane.example>")
# The release's time: SOURCE_DATE_EPOCH, which scripts/package.sh takes from the last commit, so
# that two builds of one commit write the same dates; the time of configuring otherwise.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TERVANE_RELEASE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  string(TIMESTAMP TERVANE_RELEASE_EPOCH "%s" UTC)
endif()

if(WIN32)
  install(TARGETS tervane-line-changer tervane-line-changer-cli RUNTIME DESTINATION .)
  # Notepad before Windows 10 shows a text with LF line ends as one long line.
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  add_custom_command(OUTPUT README.txt
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/docs/player-readme.md
      -DOUTPUT=${PROJECT_BINARY_DIR}/README.txt -P ${PROJECT_SOURCE_DIR}/cmake/player_readme.cmake
    DEPENDS docs/player-readme.md cmake/player_readme.cmake
    COMMENT "Writing the players' read-me from docs/player-readme.md")
  add_custom_target(player_readme ALL DEPENDS README.txt)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS tervane-line-changer-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The Russian catalogue of its messages, where the program looks beside itself (bin/../share/locale).
  install(FILES ${TERVANE_RUSSIAN_MO} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/ru/LC_MESSAGES)
  install(FILES cli/completion.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME tervane-line-changer-cli)

  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tervane-line-changer-cli)
  # The license in Debian's machine-readable copyright format, taken from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE: no \"Copyright (c) YEAR HOLDER\" line followed by the terms")
  endif()
  set(copyright_holder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms " ${terms}")
  file(CONFIGURE OUTPUT copyright @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tervane-line-changer
Upstream-Contact: @TERVANE_MAINTAINER@

Files: *
Copyright: @copyright_holder@
License: Expat
@terms@
]])
  # Debian's change log of the package: one entry, for this version.
  string(TIMESTAMP release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(CONFIGURE OUTPUT changelog @ONLY CONTENT [[
tervane-line-changer-cli (@PROJECT_VERSION@) unstable; urgency=medium

  * Release @PROJECT_VERSION@ of Tervane line changer.

 -- @TERVANE_MAINTAINER@  @release_date@
]])
  add_custom_command(OUTPUT changelog.gz
    COMMAND gzip -9nkf changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
  add_custom_target(debian_changelog ALL DEPENDS changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${doc_dir})

  # The manual page, written by hand in cli/ but for its OPTIONS and EXIT STATUS sections, which a
  # build tool writes from the command line's tables (cli/options.h); given the version and the
  # release's date here.
  string(TIMESTAMP TERVANE_MANUAL_DATE "%Y-%m-%d" UTC)
  add_executable(manual_sections cli/manual_sections.cpp)
  target_include_directories(manual_sections PRIVATE cli engine/run)
  set(manual_in ${PROJECT_SOURCE_DIR}/cli/tervane-line-changer-cli.1.in)
  add_custom_command(OUTPUT tervane-line-changer-cli.1
    COMMAND manual_sections options > manual-options.troff
    COMMAND manual_sections exit-status > manual-exit-status.troff
    COMMAND ${CMAKE_COMMAND} -DIN=${manual_in} -DOUT=${PROJECT_BINARY_DIR}/tervane-line-changer-cli.1
      -DOPTIONS=manual-options.troff -DSTATUSES=manual-exit-status.troff
      -DPROJECT_VERSION=${PROJECT_VERSION} -DTERVANE_MANUAL_DATE=${TERVANE_MANUAL_DATE}
      -P ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake
    DEPENDS manual_sections ${manual_in} ${PROJECT_SOURCE_DIR}/cmake/manual_page.cmake
    COMMENT "Writing the manual page")
  add_custom_command(OUTPUT tervane-line-changer-cli.1.gz
    COMMAND gzip -9nkf tervane-line-changer-cli.1
    DEPENDS ${PROJECT_BINARY_DIR}/tervane-line-changer-cli.1)
  add_custom_target(manual_page ALL DEPENDS tervane-line-changer-cli.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/tervane-line-changer-cli.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
