# A build gives the same bytes wherever and whenever it runs, so that anyone can check a release
# against the tree it was made from: the binaries hold no build folder (file names in debug
# information and assertions are relative to the tree), and Windows programs no link time.
if(NOT MSVC)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
