# Writes one C++ source (OUTPUT) that carries the reading child's program (CHILD) inside
# the program's file, for shell::reading_child_image(). The bytes come in by the
# assembler's .incbin (which a compiler cache declines to keep); the source also names
# their digest, so a changed child changes the source.
# Run as: cmake -DCHILD=... -DOUTPUT=... -P embed_reading_child.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${CHILD}")
  message(FATAL_ERROR "no reading child at ${CHILD}")
endif()
file(SHA256 "${CHILD}" digest)
string(REPLACE "\\" "\\\\\\\\" path "${CHILD}")
string(REPLACE "\"" "\\\\\\\"" path "${path}")

file(WRITE "${OUTPUT}" "// Generated from ${CHILD} by embed_reading_child.cmake; do not edit.
#include \"shell/reading_start.hpp\"

// The reading child's digest: ${digest}

asm(\".section .rodata.korvelin_reading_child,\\\"a\\\",@progbits\\n\"
    \".balign 64\\n\"
    \".globl korvelin_reading_child_begin\\n.hidden korvelin_reading_child_begin\\n\"
    \"korvelin_reading_child_begin:\\n\"
    \".incbin \\\"${path}\\\"\\n\"
    \".globl korvelin_reading_child_end\\n.hidden korvelin_reading_child_end\\n\"
    \"korvelin_reading_child_end:\\n\"
    \".previous\\n\");

extern \"C\" [[gnu::visibility(\"hidden\")]] const unsigned char korvelin_reading_child_begin[];
extern \"C\" [[gnu::visibility(\"hidden\")]] const unsigned char korvelin_reading_child_end[];

namespace korvelin::shell {

std::span<const unsigned char> reading_child_image() {
    return {korvelin_reading_child_begin, korvelin_reading_child_end};
}

}  // namespace korvelin::shell
")
