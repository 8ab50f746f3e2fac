# Run by CTest before the tests (from the include file qorin_test writes for
# each test program): lists the program's tests and writes the CTest entries
# that run them. Each test suite runs in one process, not each test: starting
# a checked test program (relocating and registering a few hundred megabytes
# of instrumented code and data, starting Qt) costs about two seconds of CPU,
# more than most tests take, and on a small CI machine a process a test made
# that cost most of the suite's time. Tests listed to run apart (they need an
# environment of their own) and every test of a program of long tests get an
# entry of their own.
#
# Input variables: QORIN_PROGRAM (the program's file), QORIN_PROGRAM_NAME,
# QORIN_OUTPUT (the CTest file to write), QORIN_WORKDIR, QORIN_LABELS,
# QORIN_TIMEOUT (seconds a test may take), QORIN_ENVIRONMENT, QORIN_EACH_TEST
# (ON: an entry a test), QORIN_APART (regular expressions of full test names
# that run in a process of their own), QORIN_EMULATOR (a command the tests
# run through, or empty).

# CTest reads this file with no policies set.
cmake_policy(VERSION 3.25)

# Test names, filters and paths hold no "]==]".
function(_qorin_quote out value)
  set(${out} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

function(qorin_write_suite_tests)
  execute_process(
    COMMAND "${QORIN_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${QORIN_WORKDIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${QORIN_PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
  endif()

  # Suites in the order the program lists them, with their tests.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${suite}" id)
      list(APPEND suites "${suite}")
      set(tests_${id} "")
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      string(MAKE_C_IDENTIFIER "${suite}" id)
      list(APPEND tests_${id} "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  set(names "")
  # Entry: name, gtest filter, number of tests it runs.
  macro(_qorin_entry name filter count)
    # A suite may take what its tests could take one by one: a loaded
    # machine slows each of a long parameterised suite alike.
    math(EXPR timeout "${QORIN_TIMEOUT} * ${count}")
    _qorin_quote(qname "${name}")
    _qorin_quote(qfilter "--gtest_filter=${filter}")
    set(qprogram "")
    foreach(word IN LISTS QORIN_EMULATOR)
      _qorin_quote(qword "${word}")
      string(APPEND qprogram "${qword} ")
    endforeach()
    _qorin_quote(qword "${QORIN_PROGRAM}")
    string(APPEND qprogram "${qword}")
    _qorin_quote(qenv "${QORIN_ENVIRONMENT}")
    _qorin_quote(qlabels "${QORIN_LABELS}")
    _qorin_quote(qdir "${QORIN_WORKDIR}")
    # CTest starts the costliest entries first. A test of the slow programs
    # takes minutes on its own (one took eleven, waiting on real polls):
    # started last, it alone drew the run out by as much, so those go first.
    set(cost ${count})
    if("slow" IN_LIST QORIN_LABELS)
      math(EXPR cost "${count} + 1000")
    endif()
    string(APPEND script
      "add_test(${qname} ${qprogram} ${qfilter})\n"
      "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${qdir} ENVIRONMENT ${qenv}"
      " LABELS ${qlabels} TIMEOUT ${timeout} COST ${cost})\n")
    list(APPEND names "${name}")
  endmacro()

  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" id)
    set(together "")
    foreach(test IN LISTS tests_${id})
      set(apart OFF)
      if(QORIN_EACH_TEST)
        set(apart ON)
      else()
        foreach(pattern IN LISTS QORIN_APART)
          if("${suite}.${test}" MATCHES "${pattern}")
            set(apart ON)
          endif()
        endforeach()
      endif()
      if(apart)
        _qorin_entry("${suite}.${test}" "${suite}.${test}" 1)
      else()
        list(APPEND together "${test}")
      endif()
    endforeach()
    list(LENGTH together count)
    if(count GREATER 0)
      list(LENGTH tests_${id} all)
      if(count EQUAL all)
        _qorin_entry("${suite}.*" "${suite}.*" ${count})
      else()
        # The tests that run apart are left out by name.
        set(negative "")
        foreach(test IN LISTS tests_${id})
          if(NOT test IN_LIST together)
            list(APPEND negative "${suite}.${test}")
          endif()
        endforeach()
        string(JOIN ":" negative ${negative})
        _qorin_entry("${suite}.*" "${suite}.*-${negative}" ${count})
      endif()
    endif()
  endforeach()
  _qorin_quote(qnames "${names}")
  string(APPEND script "set(${QORIN_PROGRAM_NAME}_TESTS ${qnames})\n")
  file(WRITE "${QORIN_OUTPUT}" "${script}")
endfunction()

qorin_write_suite_tests()
