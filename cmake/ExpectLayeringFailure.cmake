# cmake -DCHECK=<check-layers.sh> -DROOT=<source tree> -DMAP=<layer map> -DEXPECT=<regex> -P ...
# Runs the layering check on a tree that breaks the layering and passes only when the check
# fails and names the offending place (EXPECT, a regular expression of "file:line: ...").
execute_process(COMMAND bash ${CHECK} ${ROOT} ${MAP}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 1)
    message(FATAL_ERROR "the check should have failed (exit 1), it gave: ${result}")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the check should have named: ${EXPECT}")
endif()
