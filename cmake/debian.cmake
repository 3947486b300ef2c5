# SPDX-License-Identifier: MIT
# The Debian package's own files, made at configure time from files of the
# project so that nothing is written twice:
#   debian/changelog  from CHANGELOG.md, in Debian's changelog format
#   debian/copyright  machine-readable, with the licence text from LICENSE
# The version of the newest changelog entry must be the project's.

set(debian_dir ${CMAKE_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)

# "Sat, 12 Dec 2026" from 2026 12 12 (Sakamoto's day of the week).
function(debian_date year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${month} - 1")
  list(GET offsets ${i} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} weekday_name)
  list(GET months ${i} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year}" PARENT_SCOPE)
endfunction()

set(heading "^## ([0-9.]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
# ENCODING: without it, file(STRINGS) drops the bytes of non-ASCII text.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md lines ENCODING UTF-8)
# Each entry's date, newest first. Entries of one day get a minute each, in
# order, so that each is later than the one before it, as Debian wants.
set(dates "")
foreach(line IN LISTS lines)
  if(line MATCHES "${heading}")
    list(APPEND dates "${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
  endif()
endforeach()
set(changelog "")
set(entry_end "")
set(newest "")
set(entry 0)
foreach(line IN LISTS lines)
  if(line MATCHES "${heading}")
    set(version ${CMAKE_MATCH_1})
    if(newest STREQUAL "")
      set(newest ${version})
    endif()
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    debian_date(${CMAKE_MATCH_2} ${month} ${day} date)
    # The minute: how many older entries share this day.
    list(LENGTH dates count)
    set(minute 0)
    math(EXPR older "${entry} + 1")
    while(older LESS count)
      list(GET dates ${entry} this_day)
      list(GET dates ${older} that_day)
      if(this_day STREQUAL that_day)
        math(EXPR minute "${minute} + 1")
      endif()
      math(EXPR older "${older} + 1")
    endwhile()
    math(EXPR entry "${entry} + 1")
    math(EXPR hours "${minute} / 60")
    math(EXPR minutes "${minute} % 60")
    string(REGEX REPLACE "^([0-9])$" "0\\1" hours "${hours}")
    string(REGEX REPLACE "^([0-9])$" "0\\1" minutes "${minutes}")
    string(APPEND changelog "${entry_end}${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${CPACK_PACKAGE_CONTACT}  ${date} ${hours}:${minutes}:00 +0000\n\n")
  elseif(line MATCHES "^- (.*)$" AND NOT newest STREQUAL "")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$" AND NOT newest STREQUAL "")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" entry_end "${entry_end}")
string(APPEND changelog "${entry_end}")
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is ${newest}, the project is ${PROJECT_VERSION}: "
                      "add a '## ${PROJECT_VERSION} - YYYY-MM-DD' entry")
endif()
file(WRITE ${debian_dir}/changelog "${changelog}")

# The MIT licence's text after its copyright line, as a copyright file's
# license paragraph: each line indented by a space, an empty one as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2026 the pelkorn authors
License: MIT

License: MIT
${licence}
")
