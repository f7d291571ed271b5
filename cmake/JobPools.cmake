# On a machine several builds share, -DZP2_COMPILE_JOBS=N caps one build's
# compile jobs (and links at two); 0, the default, leaves Ninja's own count.
set(ZP2_COMPILE_JOBS 0 CACHE STRING "Parallel compile jobs of one build (0: no cap)")
if(ZP2_COMPILE_JOBS GREATER 0)
  set_property(GLOBAL PROPERTY JOB_POOLS zp2_compile=${ZP2_COMPILE_JOBS} zp2_link=2)
  set(CMAKE_JOB_POOL_COMPILE zp2_compile)
  set(CMAKE_JOB_POOL_LINK zp2_link)
endif()
