#include "cli/CommandLine.h"

#include <string_view>

namespace zv::cli {

namespace {

// "-f X", "-fX", "--from X" and "--from=X" all give X. Returns false when the option is not
// this one; sets *missing when it is but its value is absent.
bool TakeValue(std::string_view arg, std::string_view shortName, std::string_view longName,
               int& i, int argc, char** argv, std::string* value, bool* missing) {
  if (arg == shortName || arg == longName) {
    if (i + 1 >= argc) {
      *missing = true;
      return true;
    }
    *value = argv[++i];
    return true;
  }
  if (arg.size() > 2 && arg.substr(0, 2) == shortName) {
    *value = std::string(arg.substr(2));
    return true;
  }
  const std::string withEq = std::string(longName) + "=";
  if (arg.substr(0, withEq.size()) == withEq) {
    *value = std::string(arg.substr(withEq.size()));
    return true;
  }
  return false;
}

// The options that switch one thing on.
struct Flag {
  std::string_view shortName;  // empty for none
  std::string_view longName;   // empty for none
  bool CommandLine::*field;
};
constexpr Flag kFlags[] = {
    {"-r", "--recursive", &CommandLine::recursive},
    {"-q", "--quiet", &CommandLine::quiet},
    {"-v", "--verbose", &CommandLine::verbose},
    {"-n", "--dry-run", &CommandLine::dryRun},
    {"", "--changes", &CommandLine::changes},
    {"-p", "--preserve-timestamps", &CommandLine::preserveTimes},
    {"", "--detect", &CommandLine::detect},
    {"", "--stats", &CommandLine::stats},
    {"-c", "", &CommandLine::omitUnconvertible},
    {"", "--substitute", &CommandLine::substitute},
    {"", "--letters-only", &CommandLine::lettersOnly},
    {"", "--repair", &CommandLine::repair},
    {"", "--binary", &CommandLine::binary},
    {"", "--capitals", &CommandLine::capitals},
    {"", "--swiss", &CommandLine::swiss},
    {"-i", "--in-place", &CommandLine::inPlace},
};

const Flag* FindFlag(std::string_view arg) {
  for (const Flag& flag : kFlags)
    if (arg == flag.shortName || arg == flag.longName) return &flag;
  return nullptr;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error) {
  CommandLine cl;
  bool list = false, help = false, version = false, optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
      cl.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsDone = true;
      continue;
    }
    if (arg == "--list" || arg == "-l") {
      list = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    if (const Flag* flag = FindFlag(arg)) {
      cl.*(flag->field) = true;
      continue;
    }
    if (arg == "--progress" || arg == "--no-progress") {
      cl.progress = arg == "--progress" ? CommandLine::Progress::On : CommandLine::Progress::Off;
      continue;
    }
    std::string value;
    bool missing = false;
    if (TakeValue(arg, "-f", "--from", i, argc, argv, &value, &missing)) {
      if (missing) {
        *error = "option " + std::string(arg) + " needs a type";
        return std::nullopt;
      }
      const auto named = ParseNamedType(value, true);
      if (!named) {
        *error = "unknown source type '" + value + "' (see --list)";
        return std::nullopt;
      }
      cl.from = named->type;
      cl.fromEncoding = named->encoding;
      cl.fromDosCodePage = named->dosCodePage;
      continue;
    }
    if (TakeValue(arg, "-t", "--to", i, argc, argv, &value, &missing)) {
      if (missing) {
        *error = "option " + std::string(arg) + " needs a type";
        return std::nullopt;
      }
      const auto named = ParseNamedType(value, true);
      if (!named || named->type == TextTypes::Autodetect) {
        *error = named ? "'auto' is a source type only"
                      : "unknown target type '" + value + "' (see --list)";
        return std::nullopt;
      }
      cl.to = named->type;
      cl.toEncoding = named->encoding;
      cl.toDosCodePage = named->dosCodePage;
      continue;
    }
    if (TakeValue(arg, "--keep-words", "--keep-words", i, argc, argv, &value, &missing)) {
      if (missing) {
        *error = "option --keep-words needs a file";
        return std::nullopt;
      }
      cl.keepWordFiles.push_back(value);
      continue;
    }
    if (TakeValue(arg, "-o", "--output", i, argc, argv, &value, &missing)) {
      if (missing || value.empty()) {
        *error = "option " + std::string(arg) + " needs a file name";
        return std::nullopt;
      }
      if (cl.output) {
        *error = "only one output file may be given";
        return std::nullopt;
      }
      cl.output = value;
      continue;
    }
    if (TakeValue(arg, "--output-dir", "--output-dir", i, argc, argv, &value, &missing)) {
      if (missing || value.empty()) {
        *error = "option --output-dir needs a folder";
        return std::nullopt;
      }
      cl.outputDir = value;
      continue;
    }
    if (TakeValue(arg, "-j", "--jobs", i, argc, argv, &value, &missing)) {
      int n = 0;
      bool number = !missing && !value.empty() && value.size() <= 4;
      for (const char c : value) number = number && c >= '0' && c <= '9';
      if (number) n = std::stoi(value);
      if (!number || n < 1 || n > CommandLine::kMaxJobs) {
        *error = "option " + std::string(arg) + " needs a number from 1 to " +
                 std::to_string(CommandLine::kMaxJobs);
        return std::nullopt;
      }
      cl.jobs = n;
      continue;
    }
    *error = "unknown option '" + std::string(arg) + "' (see --help)";
    return std::nullopt;
  }

  if (help) {
    cl.action = CommandLine::Action::Help;
    return cl;
  }
  if (version) {
    cl.action = CommandLine::Action::Version;
    return cl;
  }
  if (list) {
    cl.action = CommandLine::Action::List;
    return cl;
  }
  if (cl.detect || cl.stats) {
    if (cl.from || cl.to || cl.output || cl.inPlace || cl.omitUnconvertible || cl.binary ||
        cl.outputDir || cl.recursive || cl.dryRun || cl.changes || cl.preserveTimes ||
        cl.capitals || cl.swiss || !cl.keepWordFiles.empty() || cl.substitute ||
        cl.lettersOnly || cl.repair) {
      *error = "--detect and --stats take no -f, -t, -o, -i, -c, -r, -n, -p, --binary, "
               "--output-dir, --changes, --capitals, --swiss, --keep-words, --substitute, "
               "--letters-only or --repair";
      return std::nullopt;
    }
    cl.action = CommandLine::Action::Inspect;
    return cl;
  }
  if (!cl.from || !cl.to) {
    *error = !cl.from ? "missing source type (-f)" : "missing target type (-t)";
    return std::nullopt;
  }
  if (cl.omitUnconvertible && cl.substitute) {
    *error = "-c leaves out what --substitute replaces: give only one of them";
    return std::nullopt;
  }
  if (cl.lettersOnly && (cl.repair || cl.substitute || cl.fromEncoding != TextTypes::Autodetect ||
                         cl.toEncoding != TextTypes::Autodetect)) {
    *error = "--letters-only leaves every other byte as it is: it takes no --repair, "
             "--substitute or FORM:ENCODING";
    return std::nullopt;
  }
  if (cl.outputDir) {
    if (cl.output || cl.inPlace) {
      *error = "--output-dir takes no -o or -i";
      return std::nullopt;
    }
    if (cl.inputs.empty()) {
      *error = "--output-dir needs the names of the files to convert";
      return std::nullopt;
    }
    for (const auto& in : cl.inputs)
      if (in == "-") {
        *error = "--output-dir cannot convert standard input";
        return std::nullopt;
      }
  }
  if (cl.recursive && !cl.FileByFile()) {
    *error = "-r needs --output-dir, -i or --dry-run";
    return std::nullopt;
  }
  if (cl.preserveTimes && !cl.inPlace && !cl.outputDir) {
    *error = "-p needs -i or --output-dir";
    return std::nullopt;
  }
  if (cl.changes && !cl.FileByFile() && (!cl.output || *cl.output == "-")) {
    *error = "--changes prints to standard output, where the text goes: use -o, -i, "
             "--output-dir or --dry-run";
    return std::nullopt;
  }
  if (cl.inPlace) {
    if (cl.output) {
      *error = "-i writes each file back to itself and takes no -o";
      return std::nullopt;
    }
    if (cl.inputs.empty()) {
      *error = "-i needs the names of the files to convert";
      return std::nullopt;
    }
    for (const auto& in : cl.inputs)
      if (in == "-") {
        *error = "-i cannot convert standard input in place";
        return std::nullopt;
      }
  }
  return cl;
}

std::string UsageText() {
  return "Usage: zarvendi-convert -f FROM -t TO [-c] [--binary] [-o OUT] [FILE...]\n"
         "       zarvendi-convert -f FROM -t TO [OPTION...] -i FILE...\n"
         "       zarvendi-convert -f FROM -t TO [OPTION...] --output-dir DIR FILE...\n"
         "       zarvendi-convert --detect [--stats] [FILE...]\n"
         "       zarvendi-convert --stats [FILE...]\n"
         "       zarvendi-convert --list | --help | --version\n"
         "\n"
         "Converts the German letters \xC3\xA4 \xC3\x84 \xC3\xB6 \xC3\x96 \xC3\xBC \xC3\x9C "
         "\xC3\x9F between the DOS, Windows and Mac-OS\n"
         "character sets, UTF-8 and the transliterations \"ae ... sz\" and \"ae ... ss\".\n"
         "\n"
         "A text has a form and an encoding. The form is how the seven letters are written:\n"
         "as letters, or as \"ae ... ss\" (ss) or \"ae ... sz\" (sz). The encoding is how all\n"
         "its characters are stored: DOS (code page 850, or 437), Windows (Windows-1252),\n"
         "Mac-OS (Mac OS Roman) or UTF-8. The types dos, windows, mac and utf8 are the\n"
         "letters in that encoding; a transliteration names its encoding after a colon\n"
         "(ss:utf8, sz:dos), or has it found from the text. Every conversion keeps every\n"
         "character: the letters change form (restored by rules from a transliteration),\n"
         "every other character is converted into the target's encoding; a transliterated\n"
         "target keeps the source's encoding unless it names one. A character that the\n"
         "target lacks, or bytes that are not UTF-8 in UTF-8, stop the conversion (see -c\n"
         "and --substitute), and a text that mixes UTF-8 lines with 8-bit lines is refused\n"
         "(see --repair): the output is never a mixture. A letter written as its vowel and\n"
         "U+0308 counts as that letter; UTF-8 output always has the single character.\n"
         "\n"
         "Without FILE, or for \"-\", standard input is read; the result goes to standard\n"
         "output unless -o names a file. Several files are converted one after the other and\n"
         "their results joined, as cat would; with -i each file is converted into itself,\n"
         "with --output-dir into a file of its own. These two (and --dry-run) take the files\n"
         "one by one: a file that fails is told on one line and the others go on, and a\n"
         "last line sums up (\"298 converted, 1 skipped, 1 failed\") unless -q is given.\n"
         "\n"
         "  -f, --from FROM   source type: a name or number from --list, FORM:ENCODING\n"
         "                    (ss:utf8), or auto (255): form and encoding found from the text\n"
         "  -t, --to TO       target type: a name or number from --list, or FORM:ENCODING;\n"
         "                    the same type and encoding as FROM is allowed and\n"
         "                    copies the text unchanged, as iconv does (UTF-8 into UTF-8\n"
         "                    writes a vowel + U+0308 as its one letter)\n"
         "  -c                leave out the characters that the target lacks and bytes that\n"
         "                    are not UTF-8, instead of failing (as iconv -c does)\n"
         "      --substitute  write a plain stand-in for a character that the target lacks,\n"
         "                    as iconv's //TRANSLIT does (\xE2\x94\x80 \xE2\x86\x92 -, "
         "\xC2\xAB \xE2\x86\x92 <<, \xE2\x82\xAC \xE2\x86\x92 EUR,\n"
         "                    \xE2\x80\xA6 \xE2\x86\x92 ...; ? where none is known)\n"
         "      --letters-only  change only the seven letters and pass every other byte\n"
         "                    unchanged between character sets, as earlier versions did\n"
         "      --repair      convert a text that mixes UTF-8 lines with 8-bit lines line by\n"
         "                    line, each from the encoding it is valid in\n"
         "      --capitals    restore in words written wholly in capitals too: AE, OE, UE\n"
         "                    (and SS or SZ) are judged as in the word written with a capital\n"
         "                    first letter, and written back in capitals, \xC3\x9F as SS\n"
         "                    (MUELLER \xE2\x86\x92 M\xC3\x9CLLER, ISRAEL stays)\n"
         "      --keep-words FILE  never change the words in FILE (UTF-8, one word a line, as\n"
         "                    written; # begins a comment); may be given several times\n"
         "      --swiss       never write \xC3\x9F: ss and sz stay (Swiss texts)\n"
         "  -o, --output OUT  write to OUT (\"-\": standard output); a regular file is written\n"
         "                    into a temporary file beside it, which replaces it (keeping its\n"
         "                    mode) only once every input was converted: after a failure OUT\n"
         "                    is as it was, or does not exist when it did not\n"
         "  -i, --in-place    convert each FILE into itself: the result goes to a temporary\n"
         "                    file beside it, which replaces the file (keeping its mode) only\n"
         "                    once the whole file was converted; a file that another program\n"
         "                    changed meanwhile is left as it was, and the run fails; the\n"
         "                    owner, ACL and extended attributes are kept, and the file's\n"
         "                    other hard links keep the old text\n"
         "      --output-dir DIR  convert each FILE into DIR under its own name, written as\n"
         "                    -o writes a file (made whole or not at all)\n"
         "  -r, --recursive   a folder stands for the files below it, which keep their paths\n"
         "                    under DIR; links to folders are not followed, and pipes,\n"
         "                    sockets and devices are skipped with a line\n"
         "  -j, --jobs N      convert N files at once (default: one per processor; no bar)\n"
         "  -p, --preserve-timestamps  keep the times of each file (-i), or give them to\n"
         "                    its output (--output-dir)\n"
         "  -n, --dry-run     write nothing; print what each file would become, e.g.\n"
         "                    \"brief.txt: ss \xE2\x86\x92 utf8, 4 letters changed\"\n"
         "      --changes     print every changed word with its file and line, e.g.\n"
         "                    \"brief.txt:12: Kapitaen \xE2\x86\x92 Kapit\xC3\xA4n\" (needs -o, -i,\n"
         "                    --output-dir or --dry-run: the text must not go to standard\n"
         "                    output as well)\n"
         "  -v, --verbose     tell each file's type and how many letters changed\n"
         "  -q, --quiet       no summary and no lines for skipped files\n"
         "      --binary      convert binary files too (see below)\n"
         "      --progress    draw a progress bar on standard error (for inputs of known size)\n"
         "      --no-progress no progress bar; without either option a bar is drawn when\n"
         "                    standard error is a terminal, standard output is not, and the\n"
         "                    input is a file over 4 MiB\n"
         "      --detect      print the detected type of each input, e.g. \"ss 3\" or \"utf8 5\"\n"
         "      --stats       print the statistics text of each input, then a line with its\n"
         "                    UTF-8 evidence: \"UTF-8: valid, 12 multi-byte sequences\",\n"
         "                    \"UTF-8: valid, ASCII only\" or \"UTF-8: not valid\", followed\n"
         "                    by \", byte-order mark\" when the text begins with one\n"
         "      --list        list the types and their other names\n"
         "  -h, --help        show this help\n"
         "      --version     show the version\n"
         "\n"
         "Type names are read without regard to case. Other names: utf-8; cp850, ibm850,\n"
         "cp437, ibm437 (dos); cp1252, windows-1252, latin1, iso-8859-1 (windows, read as\n"
         "Windows-1252); macintosh, macroman (mac). DOS text is read and written through the\n"
         "whole table of code page 850, or of 437 when cp437 or ibm437 names one of the two\n"
         "sides.\n"
         "\n"
         "-f auto and --detect answer both questions. The encoding: a text that is valid\n"
         "UTF-8 and holds at least one multi-byte character (a byte-order mark counts) is\n"
         "UTF-8; other 8-bit text is in the code page whose reading is most plausible for\n"
         "German text. The form: decided by counting the letters and pairs of each type.\n"
         "--detect prints \"ss 3 utf8 87%\" (type, number, encoding, how sure the form is;\n"
         "the encoding ascii for pairs in plain ASCII), \"ascii\" for a text without 8-bit\n"
         "bytes, letters or pairs, \"binary\", or \"ss 3 mixed utf8+windows line 12\" for a\n"
         "mixed text. A byte-order mark passes unchanged, except into a character set, where\n"
         "a leading one is dropped.\n"
         "\n"
         "Examples:\n"
         "  zarvendi-convert -f dos -t utf8 alt.txt > neu.txt\n"
         "  zarvendi-convert -f utf8 -t windows -o win.txt brief.txt\n"
         "  zarvendi-convert -f ss -t utf8 brief-ascii.txt > brief.txt\n"
         "  zarvendi-convert -c -f utf8 -t cp437 notiz.txt > notiz.dos\n"
         "  zarvendi-convert -r -f dos -t utf8 --output-dir neu/ alt/\n"
         "  zarvendi-convert -r -n --changes -f ss -t utf8 briefe/\n"
         "\n"
         "What each kind of text becomes:\n"
         "  printf 'caf\\x82 \\xae\\x94\\xaf\\n' | zarvendi-convert -f dos -t windows\n"
         "      DOS \"caf\xC3\xA9 \xC2\xAB\xC3\xB6\xC2\xBB\" in Windows-1252: every character, not only \xC3\xB6\n"
         "  zarvendi-convert -f auto -t utf8 strasse.txt\n"
         "      an ss text saved in UTF-8 is found as ss:utf8: \"Strasse fuehrt ueber\" is\n"
         "      restored (\"Stra\xC3\x9F" "e f\xC3\xBChrt \xC3\xBC" "ber\")\n"
         "  zarvendi-convert -f ss -t windows strasse.txt\n"
         "      the same file wholly in Windows-1252, \"Caf\xC3\xA9 \xE2\x80\x93 \xE2\x80\x9EZum\xE2\x80\x9C\" as well\n"
         "  zarvendi-convert -f auto -t utf8 alt-dos.txt\n"
         "      a DOS text with few umlauts and some \xC3\xA9: valid UTF-8, \xC3\xA9 included\n"
         "  zarvendi-convert -f auto -t utf8 --repair gemischt.txt\n"
         "      UTF-8 lines and Windows lines in one file: refused without --repair\n"
         "  zarvendi-convert -f ss:utf8 -t sz:dos --substitute brief.txt\n"
         "      \"ae ... ss\" in UTF-8 into \"ae ... sz\" in code page 850, \xE2\x82\xAC as EUR\n"
         "\n"
         "Input is read in fixed-size pieces, so memory stays small whatever its length. -f auto,\n"
         "--detect and --stats read the text twice (once to look at its encoding, once to\n"
         "count or convert), and so may a transliterated source (to find its encoding); such an\n"
         "input that is not a regular file (a pipe, a terminal) is therefore first copied to an\n"
         "unnamed temporary file in $TMPDIR (/tmp when unset), which needs as much free space.\n"
         "\n"
         "A named FILE with a NUL byte in its first 64 KiB is a binary file: it is skipped,\n"
         "with one line on standard error, and left unchanged (with -o, OUT gets the other\n"
         "files). --binary converts it anyway. Standard input is always converted.\n"
         "\n"
         "Files are read under a shared lock: several runs may read one file at once, but a\n"
         "file that another run reads or writes is not written (-o, -i).\n"
         "\n"
         "Messages are one line each: \"zarvendi-convert: NAME: reason\".\n"
         "\n"
         "Exit status: 0 success, also when binary files were skipped; 1 a conversion or file\n"
         "failed (a character that cannot be converted is named as FILE:LINE:COLUMN, the\n"
         "column counted in characters; a mixed text as \"FILE: line 12: UTF-8 and 8-bit\n"
         "text mixed\"); 2 bad usage.\n";
}

}  // namespace zv::cli
