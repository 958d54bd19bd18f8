// The folders a test program reads and writes, and the build it belongs to, defined in a small
// source file generated per test program (cmake/Kestomar.cmake), so that no other test source
// holds a path of this checkout and the compiler cache serves them to a clone in another folder.
#pragma once
extern const char* const kestomar_test_data_dir;
extern const char* const kestomar_source_dir;
extern const char* const kestomar_binary_dir;
extern const char* const kestomar_test_scratch_dir;
extern const bool kestomar_address_checked;
#define KESTOMAR_TEST_DATA kestomar_test_data_dir
#define KESTOMAR_SOURCE_DIR kestomar_source_dir
#define KESTOMAR_BINARY_DIR kestomar_binary_dir
#define KESTOMAR_TEST_SCRATCH kestomar_test_scratch_dir

// The address-checked build links its test programs from the plain build's objects of the tests'
// own sources (the libraries are checked; the tests' objects come from the compiler cache): a
// test that does less under the checkers asks at run time, not by the compiler's definitions. The
// race-checked build compiles its tests itself.
#define KESTOMAR_ADDRESS_CHECKED kestomar_address_checked
#if defined(__SANITIZE_THREAD__)
#define KESTOMAR_SANITIZED true
#else
#define KESTOMAR_SANITIZED kestomar_address_checked
#endif
