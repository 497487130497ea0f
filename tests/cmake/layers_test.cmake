# cmake -DCHECK=check_layers.cmake -DWORK=DIR -P layers_test.cmake
#
# The layers check over small trees of its own: each case a tree, the arrows it is checked
# against, and what the check must say.

cmake_minimum_required(VERSION 3.25)

set(arrows "## Rooms\n\n```\nlow  ->\nmid  -> low\nhigh -> mid\nlow  -> mid/bytes.h: for now\n```\n")
set(circle "## Rooms\n\n```\nlow  -> high\nmid  -> low\nhigh -> mid\n```\n")

# name | arrows | file=include,... | what the check says ("" when it passes)
set(cases
  "down|arrows|high/a.cpp=mid/b.h,mid/b.h=low/c.h|"
  "down past a room|arrows|high/a.cpp=low/c.h|"
  "within a room and beside|arrows|mid/a.cpp=mid/b.h,mid/b.h=c.h|"
  "up|arrows|low/a.cpp=high/b.h|low may not reach high"
  "up from a subfolder|arrows|mid/win32/a.cpp=high/b.h|mid may not reach high"
  "the one header allowed|arrows|low/a.cpp=mid/bytes.h|"
  "another header of that room|arrows|low/a.cpp=mid/other.h|low may not reach mid"
  "a room not listed|arrows|extra/a.cpp=low/b.h|which .* does not list"
  "an arrow to a room not listed|arrows|high/a.cpp=elsewhere/b.h|high may not reach elsewhere"
  "a circle|circle|low/a.cpp=high/b.h|make a circle: low -> high -> mid -> low")

set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 which)
  list(GET fields 2 files)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 3)
    list(GET fields 3 expected)
  endif()
  math(EXPR n "${n} + 1")
  set(tree "${WORK}/case${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/ARROWS.md" "${${which}}")
  string(REPLACE "," ";" files "${files}")
  foreach(entry IN LISTS files)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 include)
    file(WRITE "${tree}/src/${file}" "#include \"${include}\"\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree}/src -DARROWS=${tree}/ARROWS.md
    -P ${CHECK} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " out "${out}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${name}: the check failed: ${out}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${name}: the check passed; it should say \"${expected}\"")
  elseif(NOT out MATCHES "${expected}")
    message(SEND_ERROR "${name}: the check said ${out}; it should say \"${expected}\"")
  endif()
endforeach()
