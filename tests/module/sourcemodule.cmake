# quorin_test_sourcemodule: loads the product module into a test process as COM would, and sets up
# emulated cameras. Shared by the module, pin, filter and graph tests; whichever folder comes first
# defines it.
if(NOT TARGET quorin_test_sourcemodule)
  add_library(quorin_test_sourcemodule STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sourcemodule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emulatedcameras.cpp)
  target_include_directories(quorin_test_sourcemodule PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quorin_test_sourcemodule PUBLIC quorin_test_support quorin_velto)
  add_dependencies(quorin_test_sourcemodule quorin_module)
endif()
