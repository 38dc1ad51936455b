# Turns a text file (a page script) into a C++ source defining a std::string_view constant,
# so scripts are edited as .js files and compiled into the executable.
function(orlith_embed_text out_var symbol input)
  set(out "${CMAKE_BINARY_DIR}/generated/embedded/${symbol}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS "${input}" ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${input}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
