find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(${TEST_TARGET} PRIVATE OmbrixPictureQt Qt6::Widgets Qt6::Test)
# The same tests again on a screen of twice the density (whole-ratio scaling).
gtest_discover_tests(${TEST_TARGET} TEST_PREFIX "hidpi." WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
  "QT_SCALE_FACTOR=2;OMBRIX_REGISTRY=${CMAKE_BINARY_DIR}/test-registry/qt-hidpi.reg")
# The accessibility tests build a bridge of Qt's readers into the program.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/AccessibleEvents.h)
set_target_properties(${TEST_TARGET} PROPERTIES AUTOMOC ON)
target_compile_definitions(${TEST_TARGET} PRIVATE QT_STATICPLUGIN)
# The choice of the display is plain code of the backend, tested on its own.
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/xpPicture/platform/qt/DisplayChoice.cpp)
