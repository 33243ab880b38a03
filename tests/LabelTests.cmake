# Included by ctest after the discovered tests of oskra_tests (see
# tests/CMakeLists.txt): gives each test its labels and locks. The test program
# lists its tests with the source file each is written in; a test written in a
# threaded file gets the label "threads"; a test of an end-to-end suite gets
# the label "end-to-end", the locks of its suite and a run of its own; a test
# of a display suite gets the display lock. A test learns its locks from
# OSKRA_TEST_LOCKS. The result is kept in `labels` and made again whenever the
# test program, the tables or this script change.
#
# Set by the includer: test_program, tables (the file holding tests_folder,
# threaded_files, end_to_end_suites, display_suites and
# only_threaded_files_built) and labels (the file to keep).

# ctest reads this with the oldest behaviour of every command unless told.
cmake_policy(VERSION 3.22)

if(NOT EXISTS "${test_program}")
    # Not built yet: the discovered tests say so themselves.
    return()
endif()

function(oskra_write_test_labels)
    include("${tables}")

    set(listing "${labels}.json")
    execute_process(
        COMMAND "${test_program}" --gtest_list_tests "--gtest_output=json:${listing}"
        RESULT_VARIABLE result
        OUTPUT_QUIET
        ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT EXISTS "${listing}")
        message(FATAL_ERROR "${test_program} could not list its tests (${result}): ${errors}")
    endif()
    file(READ "${listing}" listing_text)
    file(REMOVE "${listing}")

    # What each end-to-end suite holds.
    set(end_to_end_names "")
    foreach(entry IN LISTS end_to_end_suites)
        string(REGEX MATCHALL "[^ ]+" words "${entry}")
        list(POP_FRONT words suite)
        list(APPEND end_to_end_names "${suite}")
        string(REPLACE ";" "," "locks_of_${suite}" "${words}")
    endforeach()
    foreach(suite IN LISTS display_suites)
        set("locks_of_${suite}" display)
    endforeach()

    set(threaded_paths "")
    foreach(file IN LISTS threaded_files)
        list(APPEND threaded_paths "${tests_folder}/${file}")
    endforeach()

    # Tests that get the same properties are set together, one group per
    # combination of labels and locks.
    set(groups "")
    set(threaded_files_with_tests "")
    set(suites_found "")
    set(problems "")
    string(JSON suite_count LENGTH "${listing_text}" testsuites)
    set(i 0)
    while(i LESS suite_count)
        string(JSON suite_text GET "${listing_text}" testsuites ${i})
        math(EXPR i "${i} + 1")
        string(JSON suite GET "${suite_text}" name)
        # A parameterised suite is listed as Instance/Suite.
        string(REGEX REPLACE "^.*/" "" suite_name "${suite}")
        list(APPEND suites_found "${suite_name}")

        set(end_to_end FALSE)
        if(suite_name IN_LIST end_to_end_names)
            set(end_to_end TRUE)
        elseif(suite_name MATCHES "OnJack|Desktop")
            list(APPEND problems "suite ${suite_name} looks end-to-end but is not in OSKRA_END_TO_END_SUITES")
        endif()
        set(suite_locks "${locks_of_${suite_name}}")

        string(JSON test_count LENGTH "${suite_text}" testsuite)
        math(EXPR last_test "${test_count} - 1")
        foreach(j RANGE ${last_test})
            string(JSON test_name GET "${suite_text}" testsuite ${j} name)
            string(JSON test_file GET "${suite_text}" testsuite ${j} file)
            set(test_labels "")
            if(test_file IN_LIST threaded_paths)
                list(APPEND test_labels threads)
                list(APPEND threaded_files_with_tests "${test_file}")
            endif()
            if(end_to_end)
                list(APPEND test_labels end-to-end)
            endif()
            set(test_locks "${suite_locks}")
            if(test_labels OR test_locks)
                string(REPLACE ";" "," key "${test_labels}|${test_locks}")
                string(MAKE_C_IDENTIFIER "${key}" group)
                if(NOT group IN_LIST groups)
                    list(APPEND groups "${group}")
                    set(labels_of_${group} "${test_labels}")
                    set(locks_of_group_${group} "${test_locks}")
                    set(tests_of_${group} "")
                endif()
                string(APPEND tests_of_${group} " [==[${suite}.${test_name}]==]")
            endif()
        endforeach()
    endwhile()

    # A stale or mistyped entry in a table would leave tests without their
    # labels or locks without a word. (A build of the threaded tests alone
    # has none of the suites that hold locks.)
    if(NOT only_threaded_files_built)
        foreach(table end_to_end_names display_suites)
            foreach(suite IN LISTS ${table})
                if(NOT suite IN_LIST suites_found)
                    list(APPEND problems "${suite} is listed as a suite that holds a lock, but it has no tests")
                endif()
            endforeach()
        endforeach()
    endif()
    foreach(file IN LISTS threaded_files)
        if(file MATCHES "Test[.]cpp$" AND NOT "${tests_folder}/${file}" IN_LIST threaded_files_with_tests)
            list(APPEND problems "OSKRA_THREADED_TEST_FILES lists ${file}, which has no tests")
        endif()
    endforeach()
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "Test labels (tests/CMakeLists.txt):\n  ${text}")
    endif()

    set(content "")
    foreach(group IN LISTS groups)
        string(APPEND content "set_tests_properties(${tests_of_${group}}\n    PROPERTIES")
        if(labels_of_${group})
            string(APPEND content " LABELS \"${labels_of_${group}}\"")
        endif()
        if("end-to-end" IN_LIST labels_of_${group})
            string(APPEND content " RUN_SERIAL TRUE")
        endif()
        if(locks_of_group_${group})
            string(REPLACE "," ";" locks "${locks_of_group_${group}}")
            string(APPEND content " RESOURCE_LOCK \"${locks}\" ENVIRONMENT \"OSKRA_TEST_LOCKS=${locks_of_group_${group}}\"")
        endif()
        string(APPEND content ")\n")
    endforeach()
    # Written whole and then moved, so that a ctest started meanwhile reads the
    # old labels or the new ones, never half of them.
    file(WRITE "${labels}.new" "${content}")
    file(RENAME "${labels}.new" "${labels}")
endfunction()

if(NOT EXISTS "${labels}"
   OR "${test_program}" IS_NEWER_THAN "${labels}"
   OR "${tables}" IS_NEWER_THAN "${labels}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${labels}")
    oskra_write_test_labels()
endif()
include("${labels}")
