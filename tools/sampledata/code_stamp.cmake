# Writes STAMP with a hash of PROGRAM's code and data, its debug information and build id left out,
# and leaves STAMP untouched when the hash is the one it holds: what depends on the stamp is made
# again only when the program would behave differently, not when a comment or a line number moved.
# cmake -DPROGRAM=... -DOBJCOPY=... -DSTAMP=... -P code_stamp.cmake
set(stripped ${STAMP}.stripped)
execute_process(COMMAND ${OBJCOPY} --strip-debug --remove-section=.note.gnu.build-id ${PROGRAM} ${stripped}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJCOPY} could not read ${PROGRAM}")
endif()
file(SHA256 ${stripped} hash)
file(REMOVE ${stripped})
set(old "")
if(EXISTS ${STAMP})
  file(READ ${STAMP} old)
endif()
if(NOT old STREQUAL "${hash}\n")
  file(WRITE ${STAMP} "${hash}\n")
endif()
