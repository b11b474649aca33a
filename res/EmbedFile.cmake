# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -P EmbedFile.cmake
# Writes a C++ source that holds INPUT's bytes and returns them from
# folvex::SYMBOL() as a std::string_view. Bytes, not a string literal: the
# file can hold anything, and compilers limit the length of literals.
#
# An HTML page may name its one plain <script> element's hash in its
# Content-Security-Policy as 'sha256-@SCRIPT_SHA256@': the hash is put in
# here, so the browser runs that script and nothing else, whatever a page
# made from it holds.
file(READ "${INPUT}" text)
string(FIND "${text}" "@SCRIPT_SHA256@" hashAt)
if(NOT hashAt EQUAL -1)
  string(FIND "${text}" "<script>" scriptAt)
  if(scriptAt EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a hash is asked for, but there is no <script> element")
  endif()
  math(EXPR scriptAt "${scriptAt} + 8")
  string(SUBSTRING "${text}" ${scriptAt} -1 rest)
  string(FIND "${rest}" "</script>" scriptEnd)
  string(SUBSTRING "${rest}" 0 ${scriptEnd} script)
  string(SHA256 digest "${script}")
  # Hex to base64, three bytes at a time; 32 bytes leave two for the end.
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(base64 "")
  foreach(at RANGE 0 63 6)
    string(SUBSTRING "${digest}" ${at} 6 group)
    string(LENGTH "${group}" groupLength)
    while(groupLength LESS 6)
      string(APPEND group "0")
      string(LENGTH "${group}" groupLength)
    endwhile()
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 letter)
      string(APPEND base64 "${letter}")
    endforeach()
  endforeach()
  string(SUBSTRING "${base64}" 0 43 base64)
  string(APPEND base64 "=")
  string(REPLACE "@SCRIPT_SHA256@" "${base64}" text "${text}")
endif()
string(HEX "${text}" hex)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace folvex {\n\nstd::string_view ${SYMBOL}();\n\nnamespace {\nconstexpr unsigned char kBytes[] = {\n${bytes}0};\n}  // namespace\n\nstd::string_view ${SYMBOL}() { return {reinterpret_cast<const char*>(kBytes), ${size}}; }\n\n}  // namespace folvex\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
