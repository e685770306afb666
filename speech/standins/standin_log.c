#include "standin_log.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

void standin_log(const char* format, ...) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("PARLANCE_TEST_LOG", path, sizeof path);
  /* A length of sizeof path or more means the name did not fit and path was not filled. */
  if (length == 0 || length >= sizeof path) return;
  FILE* file = fopen(path, "ab");
  if (!file) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(file, format, arguments);
  va_end(arguments);
  fputc('\n', file);
  fclose(file);
}

long standin_number(const char* name, long fallback) {
  char value[32];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0 || length >= sizeof value) return fallback;
  return strtol(value, NULL, 0);
}

void standin_hex(const void* data, size_t count, char* out, size_t size) {
  const unsigned char* bytes = (const unsigned char*)data;
  size_t used = 0;
  out[0] = 0;
  /* A further byte needs " ff" and the zero, four characters; longer data is cut at a whole byte. */
  for (size_t i = 0; i < count && used + 4 < size; ++i) {
    used += (size_t)snprintf(out + used, size - used, i ? " %02x" : "%02x", bytes[i]);
  }
}

void standin_utf16(const wchar_t* text, char* out, size_t size) {
  size_t used = 0;
  if (!text) {
    snprintf(out, size, "null");
    return;
  }
  out[used++] = '"';
  for (; *text && used + 8 < size; ++text) {
    if (*text >= 0x20 && *text < 0x7f) {
      out[used++] = (char)*text;
    } else {
      used += (size_t)snprintf(out + used, size - used, "\\u%04x", (unsigned)*text);
    }
  }
  out[used++] = '"';
  out[used] = 0;
}
