/* libzarvendi: the Zarvendi conversion engine for programs in any language.
 *
 * Converts the seven German special letters of a byte string between the text types
 *   0 DOS, 1 Windows, 2 Standard (sz), 3 Standard (ss), 4 Mac-OS, 5 UTF-8,
 * and 255 (autodetect, as a source only); classifies a byte string; produces the statistics
 * text of the autodetection. Every other character is re-encoded into the target's encoding
 * (DOS as code page 850, Windows as Windows-1252, Mac-OS as Mac OS Roman, UTF-8); a
 * transliteration carries the encoding of its characters (see "Forms and encodings" below).
 * NUL bytes are ordinary bytes, except that zarvendi_convert_text refuses a binary source.
 *
 * Lengths are explicit, output buffers belong to the caller, every failure is a return code.
 * An output buffer must never overlap the source. Every function may be called from several
 * threads at once; a stream (zarvendi_stream_*) belongs to one thread at a time. Detection
 * and the statistics text over a source of 1 MiB or more count it in parts on a second
 * thread of the library's own, which has ended when the call returns.
 */
#ifndef ZARVENDI_H
#define ZARVENDI_H

#include <stddef.h>

#define ZARVENDI_VERSION_MAJOR 1
#define ZARVENDI_VERSION_MINOR 6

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
enum zarvendi_type {
  ZARVENDI_DOS = 0,
  ZARVENDI_WINDOWS = 1,
  ZARVENDI_STANDARD_SZ = 2,
  ZARVENDI_STANDARD_SS = 3,
  ZARVENDI_MACOS = 4,
  ZARVENDI_UTF8 = 5,
  ZARVENDI_AUTODETECT = 255
};

/* Return codes. */
enum zarvendi_result {
  ZARVENDI_OK = 0,
  ZARVENDI_ERROR_NULL_POINTER = -1,      /* a required pointer is null */
  ZARVENDI_ERROR_BAD_TYPE = -2,          /* a type outside 0-5 (255 as a source of
                                            zarvendi_convert only) */
  ZARVENDI_ERROR_OUTPUT_TOO_SMALL = -3,  /* *out_len holds the size needed */
  ZARVENDI_ERROR_CONVERSION_FAILED = -4, /* the engine could not convert or examine the text,
                                            or a stream was used after it ended */
  ZARVENDI_ERROR_TOO_LARGE = -5,         /* the source exceeds 2147483647 bytes */
  ZARVENDI_ERROR_NO_MEMORY = -6,         /* the job's buffers could not be allocated */
  ZARVENDI_ERROR_UNCONVERTIBLE = -7,     /* from UTF-8 into a code page: a character the code
                                            page lacks, or bytes that are not UTF-8 */
  ZARVENDI_ERROR_OVERLAP = -8,           /* the output buffer overlaps the source */
  ZARVENDI_ERROR_BAD_OPTION = -9,        /* a word to keep that is not one word, or an
                                            encoding or choice outside its enum */
  ZARVENDI_ERROR_BINARY = -10,           /* the source is binary (a NUL byte among its first
                                            65536 bytes): refused, nothing written */
  ZARVENDI_ERROR_MIXED = -11,            /* the source mixes valid UTF-8 with 8-bit text and
                                            no encoding was named: refused (see repair) */
  ZARVENDI_ERROR_FILE = -12,             /* a file could not be opened, read or written: the
                                            zarvendi_file_result tells errno and which file */
  ZARVENDI_ERROR_SAME_FILE = -13,        /* the target is the source file (also through a
                                            symbolic or a hard link): refused, nothing written */
  ZARVENDI_ERROR_CHANGED = -14,          /* converting in place, the file changed meanwhile:
                                            left as it was */
  ZARVENDI_ERROR_ENGINE_PATH = -15,      /* the environment variable ZARVENDI_ENGINE_PATH
                                            names no engine path (step, portable, sse2, avx2):
                                            every call that converts or examines a text, or
                                            opens a stream, refuses to run */
  ZARVENDI_ERROR_UNKNOWN_ENCODING = -16  /* a source of type 255 that detection finds no
                                            German form in (ZARVENDI_KIND_UNKNOWN: UTF-16,
                                            another Latin alphabet, Cyrillic): refused, nothing
                                            written; zarvendi_detect_text tells how sure.
                                            Name the source type to convert it all the same */
};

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

/* Choices about restoring a transliterated text (source 2 or 3, or 255 detected as one of
 * them); a zeroed struct means none, as zarvendi_convert has it.
 *   capitals:   nonzero: in a word written wholly in capitals, AE, OE, UE and SS or SZ are
 *               judged as in the word written with a capital first letter and the rest in
 *               lower case, and written back in capitals, ß as SS (MUELLER -> MÜLLER).
 *   swiss:      nonzero: ß is never written; "ss" and "sz" stay.
 *   keep_words: keep_count NUL-terminated words that keep every pair they hold, compared as
 *               written (a word is a run of ASCII letters and bytes from 0x80 up); may be null
 *               when keep_count is 0.
 *   rules_only: nonzero: the rules decide the pairs of e-mail addresses, URLs and file names
 *               with an extension too. By default (0) those stay as written: every pair in a
 *               run of bytes above 0x20 that holds '@' between two letters or digits, "://",
 *               "www." or a name with an extension such as ".html", and every pair in such a
 *               run longer than 64 bytes (see zarvendi-convert(1), --rules-only). */
typedef struct zarvendi_options {
  int capitals;
  int swiss;
  const char* const* keep_words;
  size_t keep_count;
  int rules_only;
} zarvendi_options;

/* Reads a list of words to keep as zarvendi-convert --keep-words reads its file: one word a
 * line, compared as written; '#' begins a comment, blanks around a word and empty lines are
 * ignored, and so is a UTF-8 byte-order mark at the start. Writes the words, each closed by a
 * NUL, to out (sorted, each once) and their number to *count; *out_len is the room they take,
 * on ZARVENDI_OK and on ZARVENDI_ERROR_OUTPUT_TOO_SMALL alike (never more than text_len + 1).
 * ZARVENDI_ERROR_BAD_OPTION when a line holds something that is not one word (two words, a
 * digit, a hyphen), with that line (1-based) in zarvendi_last_failure's line; nothing is
 * written then. */
ZARVENDI_API int zarvendi_read_keep_words(const void* text, size_t text_len, char* out,
                                          size_t out_cap, size_t* out_len, size_t* count);

/* zarvendi_convert with restore options (null: none). ZARVENDI_ERROR_BAD_OPTION when a word
 * to keep is not one word. Detection is not affected by the options. */
ZARVENDI_API int zarvendi_convert_with_options(const void* src, size_t src_len, int src_type,
                                               int dest_type, const zarvendi_options* options,
                                               void* out, size_t out_cap, size_t* out_len);

/* Detects the text type of src_len bytes at src and stores it in *type
 * (one of 0-5; valid UTF-8 with at least one multi-byte sequence is 5, any other text is
 * decided by counting, and one without any hits counts as 3). */
ZARVENDI_API int zarvendi_detect(const void* src, size_t src_len, int* type);

/* Writes the statistics text of src_len bytes at src, closed by a NUL, to out (out_cap
 * bytes), for example "0:DOS:0 # 1:Windows:2 # 3:Standard (ss):0 # 2:Standard (sz):0 #
 * 4:Mac-OS:0 ##". *out_len receives the text's length without the NUL, on ZARVENDI_OK and on
 * ZARVENDI_ERROR_OUTPUT_TOO_SMALL alike: out needs *out_len + 1 bytes. */
ZARVENDI_API int zarvendi_statistics(const void* src, size_t src_len, char* out, size_t out_cap,
                                     size_t* out_len);

/* Forms and encodings. A text has a form (the seven letters as letters, or the "ss" or "sz"
 * transliteration) and an encoding of all its characters. The types 0, 1, 4 and 5 are the
 * letters in that encoding; a transliterated type (2, 3) carries its encoding beside it. A
 * conversion keeps every character: the letters change form, every other character is
 * re-encoded (DOS as code page 850, or 437 or 858 when asked, Windows as Windows-1252, or
 * ISO-8859-1, ISO-8859-15 or ASCII when asked, Mac-OS as Mac OS Roman). A character the target
 * encoding lacks fails the conversion (ZARVENDI_ERROR_UNCONVERTIBLE) unless it is to be left out or
 * substituted; no output mixes two encodings. */
enum zarvendi_encoding {
  ZARVENDI_ENCODING_AUTO = 0, /* a source: found from the text; a target: the source's */
  ZARVENDI_ENCODING_DOS = 1,  /* code page 850 (437 or 858 with that dos_code_page) */
  ZARVENDI_ENCODING_WINDOWS = 2,
  ZARVENDI_ENCODING_MACOS = 3,
  ZARVENDI_ENCODING_UTF8 = 4
};
enum zarvendi_unconvertible {
  ZARVENDI_UNCONVERTIBLE_FAIL = 0,      /* the conversion fails on it */
  ZARVENDI_UNCONVERTIBLE_OMIT = 1,      /* it is left out */
  ZARVENDI_UNCONVERTIBLE_SUBSTITUTE = 2 /* a plain stand-in is written (- for an en dash,
                                           EUR for the euro sign, ? where none is known) */
};
/* One conversion. A zeroed struct with the two types set converts as zarvendi_convert does.
 *   src_encoding:  for a transliterated source, the encoding of its characters (AUTO: found
 *                  from the text: valid UTF-8 with a multi-byte sequence is UTF-8, other
 *                  8-bit text the code page whose reading is most plausible for German text,
 *                  Windows when nothing decides). Ignored for the other types.
 *   dest_encoding: for a transliterated target, the encoding to write (AUTO: the source's).
 *   dos_code_page: the table of the code page (a name's, from zarvendi_parse_type): 0 or 850
 *                  for each type's own, 437 or 858 for DOS, 28591 (ISO-8859-1), 28605
 *                  (ISO-8859-15) or 20127 (ASCII) for Windows; one that is not its type's is
 *                  ignored. ASCII is for a Windows target: the source reads as Windows-1252,
 *                  the target gets no byte from 0x80 up (the seven letters fail, are left out
 *                  or substituted as "ae", "Oe", "ss" like any other character); with a
 *                  transliterated source into a letter type, or letters_only,
 *                  ZARVENDI_ERROR_BAD_OPTION (and ZARVENDI_ERROR_CONVERSION_FAILED when a
 *                  source of type auto is found to be a transliteration).
 *   unconvertible: an enum zarvendi_unconvertible.
 *   letters_only:  nonzero: only the seven letters change and every other byte passes
 *                  unchanged, as before encodings were known (encodings are then ignored).
 *   repair:        nonzero: a UTF-8 source damaged by a program that read it in the wrong
 *                  encoding ("GrÃ¼ÃŸe", "M„rz"; the chains are listed in zarvendi(3)) has
 *                  that damage undone line by line first, and a source that mixes valid
 *                  UTF-8 lines with 8-bit lines converts each line from the encoding it is
 *                  valid in, instead of failing with ZARVENDI_ERROR_MIXED.
 *   restore:       the restore options, or null. */
typedef struct zarvendi_conversion {
  int src_type;
  int dest_type;
  int src_encoding;
  int dest_encoding;
  int dos_code_page;
  int unconvertible;
  int letters_only;
  int repair;
  const zarvendi_options* restore;
} zarvendi_conversion;

/* zarvendi_convert_with_options with forms and encodings. Refuses a binary source
 * (ZARVENDI_ERROR_BINARY), and a source of type 255 that detection finds of no German form
 * (ZARVENDI_ERROR_UNKNOWN_ENCODING; zarvendi_convert and zarvendi_convert_with_options convert
 * such a text as the type that detection counts, as they always did). out needs 3 * src_len bytes
 * at the most (4 * src_len with substitution); *out_len holds the size needed on
 * ZARVENDI_ERROR_OUTPUT_TOO_SMALL. */
ZARVENDI_API int zarvendi_convert_text(const void* src, size_t src_len,
                                       const zarvendi_conversion* conversion, void* out,
                                       size_t out_cap, size_t* out_len);

/* Where a conversion failed on a character: the last failure on this thread. */
typedef struct zarvendi_position {
  unsigned long long line;   /* 1-based */
  unsigned long long column; /* 1-based, in characters */
  unsigned long codepoint;   /* the character, or the first byte that is not UTF-8 */
} zarvendi_position;
ZARVENDI_API void zarvendi_last_position(zarvendi_position* position);

/* Why and where the last call on this thread failed. Every call that returns a code sets it:
   code 0 and the rest 0 after one that succeeded. The position is that of the character a
   conversion stopped on (ZARVENDI_ERROR_UNCONVERTIBLE; the line alone for
   ZARVENDI_ERROR_MIXED), and 0 for every other failure; system_error is the errno of a read,
   write or open that failed, else 0. */
typedef struct zarvendi_failure {
  int code;                  /* the call's return code */
  int system_error;          /* errno, or 0 */
  unsigned long long offset; /* of the character's first byte, from the start of the source */
  unsigned long long line;   /* 1-based */
  unsigned long long column; /* 1-based, in characters */
  unsigned long codepoint;   /* the character, or the first byte that is not UTF-8 */
} zarvendi_failure;
ZARVENDI_API void zarvendi_last_failure(zarvendi_failure* failure);

/* The damage of a wrong reading in the last zarvendi_convert_text or zarvendi_convert_file of
 * this thread, and what repair did about it:
 *   chain:      with repair, the damage undone; without, the damage that the conversion's
 *               look at the text saw (a source of type 255, or a transliteration whose
 *               encoding is AUTO, read as UTF-8), which repair would undo: worth a warning, as
 *               zarvendi-convert gives one. Named as zarvendi_detect_damage names it, a
 *               string of the library's own; "" for none.
 *   confidence: how sure the look is of chain, 0-100 (0 for none);
 *   lines:      how many lines repair changed (0 without repair);
 *   unrepaired: how many spots of damage repair could not read back and left as they were;
 *               the target keeps them, so they are worth telling the user.
 * All are zero and "" after a conversion that failed before it got that far, and after
 * zarvendi_convert, zarvendi_convert_with_options and the opening of a stream; the other
 * calls leave them as they are. */
typedef struct zarvendi_repair {
  const char* chain;
  int confidence;
  unsigned long long lines;
  size_t unrepaired;
} zarvendi_repair;
ZARVENDI_API void zarvendi_last_repair(zarvendi_repair* repair);
/* The spot index (from 0, below zarvendi_repair's unrepaired, in the text's order) that the
 * last repair left: its line and column in the source (1-based, the column in characters)
 * and its first character (or its first byte where that is not UTF-8). Returns ZARVENDI_OK,
 * ZARVENDI_ERROR_BAD_OPTION for an index past the last, or ZARVENDI_ERROR_NULL_POINTER. */
ZARVENDI_API int zarvendi_last_unrepaired(size_t index, zarvendi_position* spot);

/* Files. zarvendi_convert_file converts the file src_path into dest_path as zarvendi-convert
 * writes files (-o, and -i for dest_path null):
 * - A regular dest_path is replaced whole: the result goes into a temporary file in its folder,
 *   which takes over its owner (where allowed), mode, extended attributes and ACL, and is
 *   renamed over it only once the whole file converted; until then dest_path is untouched and
 *   held under an exclusive flock. A dest_path that does not exist appears only whole, with
 *   the mode 0666 less the umask; its folder must exist. After any failure the target is as
 *   it was, or still missing, and no temporary is left.
 * - A symbolic link stays a link: the file it names is replaced (or made, for a link to a
 *   missing file).
 * - A named pipe or a device is written as it is (a pipe waits for its reader), as are
 *   /dev/stdout, /dev/stderr and /dev/fd/N; it gets the result only once it is whole.
 * - A dest_path that is the source file (the same device and inode, also through a link or a
 *   hard link) is refused with ZARVENDI_ERROR_SAME_FILE before anything is written.
 * - dest_path null converts src_path in place: the regular file it names (links followed) is
 *   replaced as above, unless it changed while it was converted (ZARVENDI_ERROR_CHANGED).
 *   Another kind of file is refused with ZARVENDI_ERROR_FILE and errno EINVAL.
 * The source is read under a shared flock. A source type of 255, or a transliterated one with
 * the encoding AUTO, is detected on the whole file first, as zarvendi_detect_text does; the
 * conversion then goes as zarvendi_convert_text: a binary source is refused
 * (ZARVENDI_ERROR_BINARY), a mixed one too unless repaired (ZARVENDI_ERROR_MIXED), one of type
 * 255 of no German form as well (ZARVENDI_ERROR_UNKNOWN_ENCODING; in place too, the file is
 * left as it was), and a
 * character that fails leaves its position for zarvendi_last_position. A regular file of
 * 32 MiB or more whose type is settled is converted in pieces, so memory stays small, unless
 * restore options or repair are given; a file converted whole may hold 2147483647 bytes at
 * the most (ZARVENDI_ERROR_TOO_LARGE).
 *
 * result may be null; otherwise it is filled on success and failure alike. */
typedef struct zarvendi_file_result {
  int src_type;        /* the source type: the detected one for 255 */
  int src_encoding;    /* the encoding of the source's characters, named or detected (an enum
                          zarvendi_encoding; AUTO where none was named or could be found) */
  int error_number;    /* ZARVENDI_ERROR_FILE: the errno of the failure, else 0 */
  int error_in_target; /* ZARVENDI_ERROR_FILE: nonzero when the target failed, 0 the source */
} zarvendi_file_result;
ZARVENDI_API int zarvendi_convert_file(const char* src_path, const char* dest_path,
                                       const zarvendi_conversion* conversion,
                                       zarvendi_file_result* result);

/* Whether name, a file name without its folder, is that of a temporary that
 * zarvendi_convert_file (or zarvendi-convert) writes a target into before it renames it over
 * the target: ".NAME.zarvendi-" and six letters or digits, or ".zarvendi-" and six alone for a
 * NAME too long to hold both. Returns the length of NAME, the target that the temporary
 * belongs to, which starts at name + 1 (0 for the mark alone), or -1 when name is none or
 * null. A folder walk takes no such file as an input. */
ZARVENDI_API long zarvendi_temporary_owner(const char* name);

/* Has SIGTERM, SIGHUP and SIGINT, where the calling program left them at their default
 * (ending the program), first remove the temporaries of the zarvendi_convert_file calls that
 * are running, then end the program as the default would. A signal that the program handles
 * or ignores is left as it is. Without this call the library installs no handler. */
ZARVENDI_API void zarvendi_remove_temporaries_on_signals(void);

/* What detection found: both questions answered. */
enum zarvendi_kind {
  ZARVENDI_KIND_TEXT = 0,   /* type and encoding hold */
  ZARVENDI_KIND_ASCII = 1,  /* no 8-bit byte and no letters or pairs: any type reads it */
  ZARVENDI_KIND_BINARY = 2, /* a NUL byte among the first 65536 bytes */
  ZARVENDI_KIND_MIXED = 3,  /* valid UTF-8 and other 8-bit text; line says where they part */
  ZARVENDI_KIND_UNKNOWN = 4 /* no German form explains it: UTF-16 (also with NUL bytes), another
                               Latin alphabet (Latin-2), Cyrillic; confidence says how sure */
};
typedef struct zarvendi_detection {
  int kind;                /* an enum zarvendi_kind */
  int type;                /* 0-5, as zarvendi_detect answers */
  int encoding;            /* an enum zarvendi_encoding (AUTO for ASCII and binary) */
  int confidence;          /* 0-100 */
  unsigned long long line; /* MIXED: the first line where the encodings part */
} zarvendi_detection;
ZARVENDI_API int zarvendi_detect_text(const void* src, size_t src_len,
                                      zarvendi_detection* detection);
/* zarvendi_detect_text (detection may be null), and the damage that a program did to the
 * text by reading it in the wrong encoding and saving what it saw, which repair undoes:
 * *chain the name of the chain ("utf8>windows", "utf8>windows>windows", "dos>windows"; the
 * list is in zarvendi(3)), a string of the library's own, or "" when the text shows none;
 * *confidence how sure detection is of it, 0-100 (0 for none). chain and confidence may be
 * null. */
ZARVENDI_API int zarvendi_detect_damage(const void* src, size_t src_len,
                                        zarvendi_detection* detection, const char** chain,
                                        int* confidence);

/* Converting a text that arrives in pieces: open a stream for a source and a target type
 * (not 255: detect the type on a sample first), feed it the pieces in order, then finish it,
 * and close it. The bytes written by all the calls together are exactly those of
 * zarvendi_convert over the whole text, however the text was cut (inside a pair, a word or a
 * UTF-8 sequence alike). A feed may hold back up to 99 source bytes and 100 target bytes, which
 * the rules need to see; finish writes them.
 *
 * Each feed takes all src_len bytes. Its out needs room for
 *   3 * src_len + ZARVENDI_STREAM_SLACK bytes (2 * src_len + ZARVENDI_STREAM_SLACK unless the
 *   target is UTF-8 and the source a code page),
 * and finish for ZARVENDI_STREAM_SLACK bytes; with less, the call returns
 * ZARVENDI_ERROR_OUTPUT_TOO_SMALL with the room needed in *out_len and takes nothing. After a
 * failure (ZARVENDI_ERROR_UNCONVERTIBLE, with what was converted before it in out) and after
 * finish, the stream takes nothing more (ZARVENDI_ERROR_CONVERSION_FAILED); close it. */
#define ZARVENDI_STREAM_SLACK 400
typedef struct zarvendi_stream zarvendi_stream;
ZARVENDI_API int zarvendi_stream_open(int src_type, int dest_type, zarvendi_stream** stream);
ZARVENDI_API int zarvendi_stream_feed(zarvendi_stream* stream, const void* src, size_t src_len,
                                      void* out, size_t out_cap, size_t* out_len);
ZARVENDI_API int zarvendi_stream_finish(zarvendi_stream* stream, void* out, size_t out_cap,
                                        size_t* out_len);
/* A stream over a zarvendi_conversion. Its source type must not be 255, and repair is refused
 * (ZARVENDI_ERROR_BAD_OPTION). A feed that brings a NUL byte among the text's first 65536
 * bytes fails with ZARVENDI_ERROR_BINARY, as zarvendi_convert_text refuses such a text. A stream
 * has no whole text to look at: a transliterated source whose encoding is AUTO is read as UTF-8
 * where its bytes are valid UTF-8 and as Windows-1252 elsewhere, and written in the target's
 * encoding (a transliterated target without a named encoding keeps the bytes as they are). Name the
 * encoding where it is known. Feeds may need up to 4 times the room above; zarvendi_stream_bound
 * tells the exact room for a feed. After a failure every further call returns
 * ZARVENDI_ERROR_CONVERSION_FAILED. */
ZARVENDI_API int zarvendi_stream_open_text(const zarvendi_conversion* conversion,
                                           zarvendi_stream** stream);
/* The room that a feed of src_len bytes needs on this stream. */
ZARVENDI_API size_t zarvendi_stream_bound(const zarvendi_stream* stream, size_t src_len);
/* Frees the stream; null is allowed. */
ZARVENDI_API void zarvendi_stream_close(zarvendi_stream* stream);

/* The type table: every type with its names, in the order 0-5, 255. zarvendi_parse_type
 * reads exactly these names, and front ends list them from here. */
enum zarvendi_type_kind {
  ZARVENDI_TYPE_KIND_ENCODING = 0,        /* the letters in an encoding (dos, windows, mac,
                                             utf8); its names name that encoding after a
                                             transliteration's colon too */
  ZARVENDI_TYPE_KIND_TRANSLITERATION = 1, /* sz, ss */
  ZARVENDI_TYPE_KIND_AUTO = 2             /* auto: detect the type (a source only) */
};
typedef struct zarvendi_type_info {
  int type;           /* its number: 0-5 or 255 */
  int kind;           /* an enum zarvendi_type_kind */
  int encoding;       /* an enum zarvendi_encoding: the type's own for ENCODING, else AUTO */
  const char* name;   /* the short name ("dos", "ss", "auto") */
  const char* label;  /* "DOS", "Standard (ss)", as the statistics text labels it; for auto
                         "detect the type (source only)" */
  size_t alias_count; /* its other names, read with zarvendi_type_alias */
} zarvendi_type_info;
/* The number of types in the table. */
ZARVENDI_API size_t zarvendi_type_count(void);
/* Row index (0 to zarvendi_type_count() - 1) of the table; ZARVENDI_ERROR_BAD_TYPE beyond it.
 * The strings are the library's own and live as long as it is loaded. */
ZARVENDI_API int zarvendi_type_at(size_t index, zarvendi_type_info* info);
/* Another name of the type in row index ("cp437"), with the table that it asks for (850 for
 * the type's own, 437, 858, 28591, 28605 or 20127: see dos_code_page); ZARVENDI_ERROR_BAD_TYPE when
 * either number is out of range. */
ZARVENDI_API int zarvendi_type_alias(size_t index, size_t alias, const char** name,
                                     int* dos_code_page);

/* A type as a user names it: a short name or another name of the type table, without regard
 * to case, or its number in ASCII digits; a transliteration may name its encoding after a
 * colon ("ss:utf8", "sz:cp437"). Stores the type, the encoding (an enum zarvendi_encoding) and
 * the table it asks for (as zarvendi_type_alias gives it). "auto" and 255 only with allow_auto.
 * ZARVENDI_ERROR_BAD_TYPE when unknown. */
ZARVENDI_API int zarvendi_parse_type(const char* name, int allow_auto, int* type, int* encoding,
                                     int* dos_code_page);

/* The table of a conversion from a source whose name asked for src_table into a target whose
 * name asked for dest_table (as zarvendi_parse_type gives them), for the conversion's
 * dos_code_page: the one that is not 850, or the one both ask for.
 * ZARVENDI_ERROR_BAD_OPTION when they ask for two different tables, or when the source asks
 * for 20127 (ASCII is a table for writing only); then *reason, if reason is not null, is a
 * one-line English text that says why, valid until the next call in the same thread. */
ZARVENDI_API int zarvendi_conversion_table(int src_table, int dest_table, int* table,
                                           const char** reason);

/* A file name as zarvendi-convert's one-line messages show it, for a program's own messages:
 * unchanged, unless it holds a control character (C0 or DEL), which would break the line or
 * reach the terminal; such a name is quoted as the shell reads it back ('a'$'\n''b.txt'). Writes
 * it, closed by a NUL, to out (out_cap bytes); *out_len receives its length without the NUL,
 * on ZARVENDI_OK and on ZARVENDI_ERROR_OUTPUT_TOO_SMALL alike: out needs *out_len + 1 bytes. */
ZARVENDI_API int zarvendi_shown_name(const char* name, char* out, size_t out_cap, size_t* out_len);

/* A short English description of a return code; never null. */
ZARVENDI_API const char* zarvendi_error_text(int code);

/* The library version as "major.minor". */
ZARVENDI_API const char* zarvendi_version(void);

#ifdef __cplusplus
}
#endif

#endif /* ZARVENDI_H */
