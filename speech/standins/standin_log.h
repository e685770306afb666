/* The stand-in readers' log: one line per call, appended to the file named by
   PARLANCE_TEST_LOG (nothing is written when it is not set). */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void standin_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* The integer in environment variable name, or fallback when it is unset. */
long standin_number(const char* name, long fallback);

/* Writes the bytes as two-digit hex pairs separated by spaces into out
   (room for size bytes). */
void standin_hex(const void* data, size_t count, char* out, size_t size);

/* Writes a zero-terminated UTF-16 text quoted, with printable ASCII as it is
   and every other code unit as \uXXXX; a null text as null. */
void standin_utf16(const wchar_t* text, char* out, size_t size);

#ifdef __cplusplus
}
#endif
