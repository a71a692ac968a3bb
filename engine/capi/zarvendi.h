/* libzarvendi: the Zarvendi conversion engine for programs in any language.
 *
 * Converts the seven German special letters of a byte string between the text types
 *   0 DOS, 1 Windows, 2 Standard (sz), 3 Standard (ss), 4 Mac-OS, 5 UTF-8,
 * and 255 (autodetect, as a source only); classifies a byte string; produces the statistics
 * text of the autodetection. Every other byte passes unchanged, except between UTF-8 and a
 * code page (0, 1, 4), where every character converts (DOS as code page 850, Windows as
 * Windows-1252, Mac-OS as Mac OS Roman); NUL bytes are ordinary bytes.
 *
 * Lengths are explicit, output buffers belong to the caller, every failure is a return code.
 * The functions keep no state between calls and may be called from several threads at once.
 */
#ifndef ZARVENDI_H
#define ZARVENDI_H

#include <stddef.h>

#if defined(_WIN32)
#define ZARVENDI_API __declspec(dllexport)
#elif defined(__GNUC__)
#define ZARVENDI_API __attribute__((visibility("default")))
#else
#define ZARVENDI_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Text types. */
#define ZARVENDI_DOS 0
#define ZARVENDI_WINDOWS 1
#define ZARVENDI_STANDARD_SZ 2
#define ZARVENDI_STANDARD_SS 3
#define ZARVENDI_MACOS 4
#define ZARVENDI_UTF8 5
#define ZARVENDI_AUTODETECT 255

/* Return codes. */
#define ZARVENDI_OK 0
#define ZARVENDI_ERROR_NULL_POINTER (-1)      /* a required pointer is null */
#define ZARVENDI_ERROR_BAD_TYPE (-2)          /* a type outside 0-5 (255 as a source) */
#define ZARVENDI_ERROR_OUTPUT_TOO_SMALL (-3)  /* *out_len holds the size needed */
#define ZARVENDI_ERROR_CONVERSION_FAILED (-4) /* the engine could not convert or examine the text */
#define ZARVENDI_ERROR_TOO_LARGE (-5)         /* the source exceeds 2147483647 bytes */
#define ZARVENDI_ERROR_NO_MEMORY (-6)         /* the job's buffers could not be allocated */
#define ZARVENDI_ERROR_UNCONVERTIBLE (-7)     /* from UTF-8 into a code page: a character the
                                                 code page lacks, or bytes that are not UTF-8 */
#define ZARVENDI_ERROR_OVERLAP (-8)           /* the output buffer overlaps the source */

/* Converts src_len bytes at src from src_type (255: detect it first) to dest_type and writes
 * the result to out, which holds out_cap bytes. On ZARVENDI_OK, *out_len is the number of
 * bytes written (no NUL is added). On ZARVENDI_ERROR_OUTPUT_TOO_SMALL, *out_len is the size
 * needed and out is left unchanged; out may be null when out_cap is 0, to ask for the size.
 * The result is never longer than 2 * src_len bytes, or 3 * src_len bytes when dest_type is
 * UTF-8 and src_type a code page or 255. src may be null only when src_len is 0. The output
 * buffer must not overlap the source: a conversion never works in place, and overlapping
 * buffers are refused with ZARVENDI_ERROR_OVERLAP. */
ZARVENDI_API int zarvendi_convert(const void* src, size_t src_len, int src_type, int dest_type,
                                  void* out, size_t out_cap, size_t* out_len);

/* Detects the text type of src_len bytes at src and stores it in *type
 * (one of 0-5; valid UTF-8 with at least one multi-byte sequence is 5, any other text is
 * decided by counting, and one without any hits counts as 3). */
ZARVENDI_API int zarvendi_detect(const void* src, size_t src_len, int* type);

/* Writes the statistics text of src_len bytes at src, closed by a NUL, to out (out_cap
 * bytes), for example "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 #
 * 4:Mac-OS:0 ##". *out_len receives the text's length without the NUL, or, on
 * ZARVENDI_ERROR_OUTPUT_TOO_SMALL, the size needed including it. */
ZARVENDI_API int zarvendi_statistics(const void* src, size_t src_len, char* out, size_t out_cap,
                                     size_t* out_len);

/* A short English description of a return code; never null. */
ZARVENDI_API const char* zarvendi_error_text(int code);

/* The library version as "major.minor". */
ZARVENDI_API const char* zarvendi_version(void);

#ifdef __cplusplus
}
#endif

#endif /* ZARVENDI_H */
