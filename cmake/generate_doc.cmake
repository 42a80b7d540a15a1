# Writes what `vlk --generate KIND` prints to OUT, replacing OUT only when that succeeded.
# cmake -DVLK=program -DKIND=man|complete-bash|... -DOUT=file -P generate_doc.cmake
execute_process(COMMAND "${VLK}" --no-config --generate "${KIND}"
  OUTPUT_FILE "${OUT}.tmp" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "vlk --generate ${KIND} failed (${rc}): ${err}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
