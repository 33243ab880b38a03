# Warnings for the system's own code (never for the JUCE modules) and ccache.

find_program(OSKRA_CCACHE ccache)
if(OSKRA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${OSKRA_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${OSKRA_CCACHE}")
endif()

add_library(oskra_warnings INTERFACE)
target_compile_options(oskra_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers -Wno-dangling-pointer)
