# Writes OUTPUT, a C++ source defining i18n::SYMBOL() as the bytes of INPUT
# in a raw string literal. Run as: cmake -DINPUT=… -DOUTPUT=… -DSYMBOL=… -P embed_catalog.cmake

file(READ "${INPUT}" text)
set(delimiter "tilmark_catalog")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter )${delimiter}\"")
endif()

set(source "// Generated from ${INPUT}; edit that file instead.\n\n")
string(APPEND source "#include <string_view>\n\nnamespace i18n {\n\n")
string(APPEND source "std::string_view ${SYMBOL}() {\n")
string(APPEND source "  static constexpr std::string_view kText = R\"${delimiter}(${text})${delimiter}\";\n")
string(APPEND source "  return kText;\n}\n\n}  // namespace i18n\n")

file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
