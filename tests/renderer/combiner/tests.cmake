# Translation, formula text and the pool need no game memory.
set(_rdir ${CMAKE_SOURCE_DIR}/renderer/interpreter)
zp2_plain_test(combiner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translate_test.cpp ${CMAKE_CURRENT_LIST_DIR}/formula_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pool_test.cpp
          ${_rdir}/combiner_translate.cpp ${_rdir}/combiner_formula.cpp ${_rdir}/combiner_pool.cpp
          ${_rdir}/cc_features.cpp)
# The C-callable clear acts on a registered interpreter.
zp2_fixed_test(shader_cache_clear_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cache_clear_test.cpp)
