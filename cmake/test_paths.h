// The folders a test program reads and writes, defined in a small source file generated per test
// program (cmake/Kestomar.cmake), so that no other test source holds a path of this checkout and
// the compiler cache serves them to a clone in another folder.
#pragma once
extern const char* const kestomar_test_data_dir;
extern const char* const kestomar_source_dir;
extern const char* const kestomar_binary_dir;
extern const char* const kestomar_test_scratch_dir;
#define KESTOMAR_TEST_DATA kestomar_test_data_dir
#define KESTOMAR_SOURCE_DIR kestomar_source_dir
#define KESTOMAR_BINARY_DIR kestomar_binary_dir
#define KESTOMAR_TEST_SCRATCH kestomar_test_scratch_dir

// What a test that does less under the checkers asks.
#if defined(__SANITIZE_ADDRESS__)
#define KESTOMAR_ADDRESS_CHECKED true
#else
#define KESTOMAR_ADDRESS_CHECKED false
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTOMAR_SANITIZED true
#else
#define KESTOMAR_SANITIZED false
#endif
