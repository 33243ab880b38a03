# Every source file of a target parses the same JUCE module headers (and the
# test or benchmark framework's) and instantiates the same templates from
# them, which costs far more than the file's own code. Each target compiles
# the headers once into a precompiled header, and compiles its files in
# batches (each batch one translation unit), so a batch loads the header and
# instantiates the templates once for all its files: about a sixth of the
# compile time of file by file. A batch holds files of one folder only, so a
# file added to a folder moves no other folder's files from their batch (nor
# their compiled objects out of the cache). A folder of more than
# OSKRA_BATCH_SIZE files is cut into batches of equal size in the order of the
# file names. Names a file keeps to itself therefore meet those of its
# folder's other files only; layout constants and colours are members of
# their classes or the look-and-feel's palette, so that they meet none. The
# lists follow the layers: a layer is not handed the headers of the layers
# above it.

option(OSKRA_PRECOMPILE_HEADERS "Compile the JUCE headers once per target" ON)
option(OSKRA_BATCH_COMPILE "Compile each target's files in batches" ON)
set(OSKRA_BATCH_SIZE 16 CACHE STRING "Most files in one batch (a folder of more is cut in equal parts)")

set(OSKRA_MODEL_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_data_structures/juce_data_structures.h>
    <juce_graphics/juce_graphics.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>)
set(OSKRA_AUDIO_HEADERS
    ${OSKRA_MODEL_HEADERS}
    <juce_audio_devices/juce_audio_devices.h>
    <juce_audio_processors/juce_audio_processors.h>
    <juce_dsp/juce_dsp.h>)
set(OSKRA_INTERFACE_HEADERS
    ${OSKRA_AUDIO_HEADERS}
    <juce_gui_basics/juce_gui_basics.h>
    <juce_gui_extra/juce_gui_extra.h>
    <juce_audio_utils/juce_audio_utils.h>)

# Puts each source file of the target in the batch of its folder.
function(oskra_batch_by_folder target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_folder ${target} SOURCE_DIR)
    set(folders "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_folder}")
        if(NOT path MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        get_filename_component(folder "${path}" DIRECTORY)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
        string(MAKE_C_IDENTIFIER "${folder}" key)
        list(APPEND folders ${key})
        list(APPEND files_${key} "${path}")
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(key IN LISTS folders)
        list(SORT files_${key})
        list(LENGTH files_${key} count)
        math(EXPR parts "(${count} + ${OSKRA_BATCH_SIZE} - 1) / ${OSKRA_BATCH_SIZE}")
        set(index 0)
        foreach(path IN LISTS files_${key})
            math(EXPR part "${index} * ${parts} / ${count}")
            set_source_files_properties("${path}" TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP "${key}_${part}")
            math(EXPR index "${index} + 1")
        endforeach()
    endforeach()
endfunction()

function(oskra_share_compile_work target)
    if(OSKRA_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
    if(OSKRA_BATCH_COMPILE)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
        oskra_batch_by_folder(${target})
    endif()
endfunction()
