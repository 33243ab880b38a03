# Warnings for the system's own code (never for the JUCE modules), debug
# information and ccache.

# Line tables are enough for the backtraces of a debugger and the sanitizers'
# reports, and cost far less to compile than full debug information.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# ccache caches files compiled with a precompiled header only when told that
# the header's time macros and definitions may be taken as they are; and a
# header several hundred megabytes large is known by its size and times
# instead of being read again for every file. A file changed while it is
# being compiled is not cached (ccache's own check, kept): otherwise the
# object of the new text is stored under the old text, and a later build of
# the old text, in any checkout sharing the cache, gets the wrong object.
find_program(OSKRA_CCACHE ccache)
if(OSKRA_CCACHE)
    set(OSKRA_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,file_stat_matches" "${OSKRA_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${OSKRA_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${OSKRA_CCACHE_LAUNCHER})
endif()

add_library(oskra_warnings INTERFACE)
target_compile_options(oskra_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers -Wno-dangling-pointer)
