# OSKRA_SANITIZE selects a sanitizer build for the whole tree, JUCE included:
#   address   AddressSanitizer + UndefinedBehaviorSanitizer
#   thread    ThreadSanitizer

set(OSKRA_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")

if(OSKRA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # An instrumented executable is a few hundred megabytes; as a position
    # independent executable the loader would relocate it at every start,
    # which costs every test process (each test runs in its own) about a
    # fifth of a second.
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
elseif(OSKRA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT OSKRA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "OSKRA_SANITIZE must be empty, address or thread")
endif()

# Instrumented code at -O2 takes about twice as long to compile as at -O1,
# the level the sanitizers are meant for. The audio code keeps its own -O3, so
# the real-time paths stay as fast as the tests of missed blocks need.
if(NOT OSKRA_SANITIZE STREQUAL "")
    add_compile_options(-O1)
endif()
