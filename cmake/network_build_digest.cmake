# Computes the network build digest: SHA-256 over the sources that decide
# network compatibility. Run as a script at every build:
#   cmake -DSOURCE_DIR=<repo> -DOUTPUT=<file.cpp> -P network_build_digest.cmake
# Each file contributes its path relative to the repository, a tab, the
# SHA-256 of its bytes and a line feed, in byte-wise order of the paths.
# The output is rewritten only when the digest changes.

set(folders util core rules map)
set(files "")
foreach(folder IN LISTS folders)
  if(EXISTS "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/src/*" "${SOURCE_DIR}/${folder}/CMakeLists.txt")
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files COMPARE STRING)

set(manifest "")
foreach(path IN LISTS files)
  file(SHA256 "${SOURCE_DIR}/${path}" content_digest)
  string(APPEND manifest "${path}\t${content_digest}\n")
endforeach()
string(SHA256 digest "${manifest}")

set(content "// Generated at build time; do not edit.\n#include \"app/network_build.h\"\n\nnamespace app::network_build {\n\nconst char kNetworkBuildDigest[] = \"${digest}\";\n\n}  // namespace app::network_build\n")
set(temp "${OUTPUT}.tmp")
file(WRITE "${temp}" "${content}")
file(COPY_FILE "${temp}" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${temp}")
