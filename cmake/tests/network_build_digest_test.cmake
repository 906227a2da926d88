# Checks cmake/network_build_digest.cmake on a small source tree of its own:
# the same sources give the same digest wherever they lie, any change to a
# file under util/, core/, rules/ or map/ changes it, and other folders do not.
#   cmake -DSCRIPT=<network_build_digest.cmake> -DWORK=<scratch folder> -P network_build_digest_test.cmake

function(digest_of tree out_var)
  set(output "${WORK}/network_build.cpp")
  file(REMOVE "${output}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -DOUTPUT=${output} -P "${SCRIPT}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the digest script failed over ${tree}: ${rc}")
  endif()
  file(READ "${output}" text)
  if(NOT text MATCHES "kNetworkBuildDigest\\[\\] = \"([0-9a-f]+)\";")
    message(FATAL_ERROR "no digest in the generated file:\n${text}")
  endif()
  string(LENGTH "${CMAKE_MATCH_1}" length)
  if(NOT length EQUAL 64)
    message(FATAL_ERROR "the digest ${CMAKE_MATCH_1} is not 64 hexadecimal digits")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(expect_same label a b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${label}: the digest changed (${a} -> ${b})")
  endif()
endfunction()

function(expect_changed label a b)
  if(a STREQUAL b)
    message(FATAL_ERROR "${label}: the digest stayed ${a}")
  endif()
endfunction()

set(tree "${WORK}/one")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${tree}/util/CMakeLists.txt" "tilmark_library(tilmark_util)\n")
file(WRITE "${tree}/util/src/util/a.cpp" "int a = 1;\n")
file(WRITE "${tree}/util/src/util/a.h" "extern int a;\n")
file(WRITE "${tree}/util/tests/a_test.cpp" "// not a network source\n")
file(WRITE "${tree}/app/src/app/main.cpp" "int main() {}\n")

digest_of("${tree}" first)
digest_of("${tree}" again)
expect_same("a second run over the same tree" "${first}" "${again}")

file(COPY "${tree}/" DESTINATION "${WORK}/elsewhere/two")
digest_of("${WORK}/elsewhere/two" moved)
expect_same("the same sources in another folder" "${first}" "${moved}")

file(WRITE "${tree}/app/src/app/main.cpp" "int main() { return 0; }\n")
file(WRITE "${tree}/util/tests/a_test.cpp" "// changed\n")
digest_of("${tree}" outside)
expect_same("a change outside the network sources" "${first}" "${outside}")

file(WRITE "${tree}/util/src/util/a.cpp" "int a = 2;\n")
digest_of("${tree}" edited)
expect_changed("one byte of a source" "${first}" "${edited}")
file(WRITE "${tree}/util/src/util/a.cpp" "int a = 1;\n")
digest_of("${tree}" restored)
expect_same("the source put back" "${first}" "${restored}")

file(WRITE "${tree}/util/CMakeLists.txt" "tilmark_library(tilmark_util PRIVATE_DEPS z)\n")
digest_of("${tree}" listed)
expect_changed("the folder's CMakeLists.txt" "${first}" "${listed}")
file(WRITE "${tree}/util/CMakeLists.txt" "tilmark_library(tilmark_util)\n")

file(RENAME "${tree}/util/src/util/a.h" "${tree}/util/src/util/b.h")
digest_of("${tree}" renamed)
expect_changed("a renamed source" "${first}" "${renamed}")
file(RENAME "${tree}/util/src/util/b.h" "${tree}/util/src/util/a.h")

file(WRITE "${tree}/map/src/map/m.cpp" "int m;\n")
digest_of("${tree}" added)
expect_changed("a new folder's source" "${first}" "${added}")

file(REMOVE_RECURSE "${WORK}")
