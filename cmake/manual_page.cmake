# Writes the manual page from cli/tervane-line-changer-cli.1.in: its OPTIONS and EXIT STATUS
# sections from the command line's tables (the files OPTIONS and STATUSES, which manual_sections
# wrote), the version and the release's date.
#   cmake -DIN=... -DOUT=... -DOPTIONS=... -DSTATUSES=... -DPROJECT_VERSION=... \
#     -DTERVANE_MANUAL_DATE=... -P manual_page.cmake
file(READ ${OPTIONS} TERVANE_MANUAL_OPTIONS)
file(READ ${STATUSES} TERVANE_MANUAL_EXIT_STATUS)
string(STRIP "${TERVANE_MANUAL_OPTIONS}" TERVANE_MANUAL_OPTIONS)
string(STRIP "${TERVANE_MANUAL_EXIT_STATUS}" TERVANE_MANUAL_EXIT_STATUS)
configure_file(${IN} ${OUT} @ONLY)
