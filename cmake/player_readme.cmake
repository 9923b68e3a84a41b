# Writes the players' read-me of the Windows package, README.txt, from docs/player-readme.md: plain
# UTF-8 text with Windows line ends, which every Notepad shows. Markdown becomes text: headings are
# underlined, emphasis, code marks and pictures go, a link keeps its text, and a table's columns are
# lined up.
#   cmake -DREADME=docs/player-readme.md -DOUTPUT=README.txt -P player_readme.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable README OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "player_readme.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ ${README} markdown)
# CMake lists are ';'-separated: the text's own ';' and brackets are stood in for while it is split
# into lines, and put back at the end.
string(REPLACE ";" "<semicolon>" markdown "${markdown}")
string(REPLACE "[" "<open>" markdown "${markdown}")
string(REPLACE "]" "<close>" markdown "${markdown}")
string(REPLACE "\n" ";" lines "${markdown}")

set(text "")
set(table_rows "")

# The length of a UTF-8 text in characters, for lining up: every byte but the continuation bytes
# (0x80 to 0xBF) begins a character.
string(ASCII 128 continuation_first)
string(ASCII 191 continuation_last)
function(character_length text out)
  string(REGEX REPLACE "[${continuation_first}-${continuation_last}]" "" starts "${text}")
  string(LENGTH "${starts}" length)
  set(${out} ${length} PARENT_SCOPE)
endfunction()

# Appends the table gathered in table_rows to text, each column as wide as its widest cell. A macro
# shares the caller's variables: it leaves `line` alone.
macro(flush_table)
  if(table_rows)
    set(widths "")
    foreach(row IN LISTS table_rows)
      string(REPLACE "<cell>" ";" cells "${row}")
      set(index 0)
      foreach(cell IN LISTS cells)
        character_length("${cell}" length)
        list(LENGTH widths known)
        if(index LESS known)
          list(GET widths ${index} width)
          if(length GREATER width)
            list(REMOVE_AT widths ${index})
            list(INSERT widths ${index} ${length})
          endif()
        else()
          list(APPEND widths ${length})
        endif()
        math(EXPR index "${index} + 1")
      endforeach()
    endforeach()
    foreach(row IN LISTS table_rows)
      string(REPLACE "<cell>" ";" cells "${row}")
      set(table_line "")
      set(index 0)
      foreach(cell IN LISTS cells)
        list(GET widths ${index} width)
        character_length("${cell}" length)
        math(EXPR pad "${width} - ${length} + 2")
        string(REPEAT " " ${pad} spaces)
        string(APPEND table_line "${cell}${spaces}")
        math(EXPR index "${index} + 1")
      endforeach()
      string(STRIP "${table_line}" table_line)
      string(APPEND text "  ${table_line}\n")
    endforeach()
    set(table_rows "")
  endif()
endmacro()

foreach(line IN LISTS lines)
  # Inline marks, except in indented code, which stands as it is.
  if(NOT line MATCHES "^    ")
    string(REGEX REPLACE "!<open>[^>]*<close>\\([^)]*\\)" "" line "${line}")
    string(REGEX REPLACE "<open>([^<]*)<close>\\(([^)]*)\\)" "\\1 (\\2)" line "${line}")
    string(REPLACE "**" "" line "${line}")
    string(REPLACE "`" "" line "${line}")
  endif()

  if(line MATCHES "^\\|")
    # A table row; the row of dashes under the head goes.
    if(NOT line MATCHES "^\\|[-| :]+\\|$")
      string(REGEX REPLACE "^\\| *(.*[^ ]) *\\|$" "\\1" row "${line}")
      string(REGEX REPLACE " *\\| *" "<cell>" row "${row}")
      list(APPEND table_rows "${row}")
    endif()
    continue()
  endif()
  flush_table()

  if(line MATCHES "^#+ (.*)$")
    set(heading "${CMAKE_MATCH_1}")
    character_length("${heading}" length)
    string(REPEAT "-" ${length} rule)
    string(APPEND text "${heading}\n${rule}\n")
  else()
    string(APPEND text "${line}\n")
  endif()
endforeach()
flush_table()

# Blank lines where pictures were do not pile up.
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(STRIP "${text}" text)
string(REPLACE "<semicolon>" ";" text "${text}")
string(REPLACE "<open>" "[" text "${text}")
string(REPLACE "<close>" "]" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}\n")
# The byte order mark tells Notepad before Windows 10 that the text is UTF-8.
string(ASCII 239 187 191 utf8_mark)
file(WRITE ${OUTPUT} "${utf8_mark}${text}")
