/*
 * Parses argv into a CommandLine, or into a one-line error text, and builds the text of --help. A
 * getopt_long loop looks up the table row for each option it meets, then sets that option's bit in
 * a local set and, where the row names one, a field of the result. Once the loop ends, the checks
 * that span several options run in a fixed order, from the bit set to the types, code pages and
 * file names, and later ones dereference values that earlier ones proved present. getopt_long
 * keeps its position in process-wide globals (optind, opterr, optopt, optarg), so two parses must
 * not run at the same time.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace zv::cli {

namespace {

// The options of zarvendi-convert. The table below is their only list: the parser, its
// conflict checks and --help are made from it.
enum class Opt : int {
  // The position of an enumerator is its bit number in an OptSet and its distance from kLongOnly
  // in Code(): From is bit 0, Omit bit 2, Version bit 29. New ones may go anywhere as long as the
  // last stays below 64, the width of the set.
  From,
  To,
  Omit,
  Substitute,
  LettersOnly,
  Repair,
  Capitals,
  KeepWords,
  Swiss,
  RulesOnly,
  Output,
  InPlace,
  OutputDir,
  Recursive,
  Jobs,
  PreserveTimes,
  DryRun,
  Sync,
  NoSync,
  Changes,
  Verbose,
  Quiet,
  Binary,
  Progress,
  NoProgress,
  Detect,
  Stats,
  List,
  Help,
  Version
};

using OptSet = std::uint64_t;
// Set({Opt::From, Opt::Omit}) is 1 | 4 = 5. The 1 is shifted as an OptSet because a plain int
// could not reach the bits above 31. Being constexpr, the masks can stand in the constant option
// table.
constexpr OptSet Set(std::initializer_list<Opt> opts) {
  OptSet set = 0;
  for (const Opt o : opts) set |= OptSet{1} << static_cast<int>(o);
  return set;
}
// Moves the wanted bit to the bottom and keeps only that one: Has(5, Opt::Omit) computes 5 >> 2 =
// 1, which is true, while Has(5, Opt::To) computes 5 >> 1 = 2, whose lowest bit is 0.
constexpr bool Has(OptSet set, Opt o) { return (set >> static_cast<int>(o)) & 1; }

// What only a conversion takes: --detect and --stats take none of it. --progress and
// --no-progress are not among it: a script may give either to every run.
constexpr OptSet kConverting =
    Set({Opt::From,      Opt::To,        Opt::Omit,      Opt::Substitute, Opt::LettersOnly,
         Opt::Repair,    Opt::Capitals,  Opt::KeepWords, Opt::Swiss,      Opt::Output,
         Opt::InPlace,   Opt::OutputDir, Opt::Recursive, Opt::Jobs,       Opt::PreserveTimes,
         Opt::DryRun,    Opt::Changes,   Opt::Verbose,   Opt::Quiet,      Opt::Binary,
         Opt::RulesOnly, Opt::Sync,      Opt::NoSync});
// What --detect takes besides: -r, with several files and folders.
constexpr OptSet kDetecting = kConverting & ~Set({Opt::Recursive});

// One row describes an option completely. It needs at least one of shortName and longName, since
// Shown() builds a string from longName when there is no letter. An option with neither flag nor
// argName leaves only its bit in the set, unless ParseCommandLine has a branch of its own for it,
// as for --progress.
struct OptionRow {
  Opt id;
  char shortName;           // '\0': none
  const char* longName;     // nullptr: none
  const char* argName;      // nullptr: the option takes no value
  // A pointer to member, so that the constant table can name a field without knowing which
  // CommandLine will be filled; the parser applies it to its own object.
  bool CommandLine::*flag;  // what an option without a value switches on, or nullptr
  // A clash is entered in one of the two rows only: -c lists --substitute, and the row of
  // --substitute lists nothing. The row that holds the entry supplies the first name in the
  // message.
  OptSet excludes;          // options that may not be given with this one
  OptSet needsOneOf;        // when not empty: this one needs one of these as well
  const char* help;         // its text in --help; lines after the first are indented by it
  // Other names that iconv's users type: a letter, a long name (or '\0', nullptr).
  char otherShortName = '\0';
  // Both alternative names have defaults, so a row without them simply ends after its help text.
  const char* otherLongName = nullptr;
};

// The order of the rows is visible to the user: --help prints them in it, messages list names in
// it, and the first row with a conflict is the one reported. The masks work across rows: -r
// accepts --detect as its partner and kDetecting leaves -r out, so the two go together, while
// --stats excludes all of kConverting and so refuses -r.
constexpr OptionRow kOptions[] = {
    {Opt::From, 'f', "from", "FROM", nullptr, 0, 0,
     "source type: a name or number from --list, FORM:ENCODING\n"
     "(ss:utf8), or auto (255): form and encoding found from the text",
     '\0', "from-code"},
    {Opt::To, 't', "to", "TO", nullptr, 0, 0,
     "target type: a name or number from --list, or FORM:ENCODING;\n"
     "the same type and encoding as FROM is allowed and\n"
     "copies the text unchanged, as iconv does (UTF-8 into UTF-8\n"
     "writes a vowel + U+0308 as its one letter)",
     '\0', "to-code"},
    {Opt::Omit, 'c', nullptr, nullptr, &CommandLine::omitUnconvertible, Set({Opt::Substitute}), 0,
     "leave out the characters that the target lacks and bytes that\n"
     "are not UTF-8, instead of failing (as iconv -c does)"},
    {Opt::Substitute, 0, "substitute", nullptr, &CommandLine::substitute, 0, 0,
     "write a plain stand-in for a character that the target lacks,\n"
     "as iconv's //TRANSLIT does (\xE2\x94\x80 \xE2\x86\x92 -, \xC2\xAB \xE2\x86\x92 <<, "
     "\xE2\x82\xAC \xE2\x86\x92 EUR,\n"
     "\xE2\x80\xA6 \xE2\x86\x92 ...; ? where none is known)"},
    {Opt::LettersOnly, 0, "letters-only", nullptr, &CommandLine::lettersOnly,
     Set({Opt::Repair, Opt::Substitute}), 0,
     "change only the seven letters and pass every other byte\n"
     "unchanged between character sets, as earlier versions did"},
    {Opt::Repair, 0, "repair", nullptr, &CommandLine::repair, 0, 0,
     "convert a text that mixes UTF-8 lines with 8-bit lines line by\n"
     "line, each from the encoding it is valid in"},
    {Opt::Capitals, 0, "capitals", nullptr, &CommandLine::capitals, 0, 0,
     "restore in words written wholly in capitals too: AE, OE, UE\n"
     "(and SS or SZ) are judged as in the word written with a capital\n"
     "first letter, and written back in capitals, \xC3\x9F as SS\n"
     "(MUELLER \xE2\x86\x92 M\xC3\x9CLLER, ISRAEL stays)"},
    {Opt::KeepWords, 0, "keep-words", "FILE", nullptr, 0, 0,
     "never change the words in FILE (UTF-8, one word a line, as\n"
     "written; # begins a comment); may be given several times"},
    {Opt::Swiss, 0, "swiss", nullptr, &CommandLine::swiss, 0, 0,
     "never write \xC3\x9F: ss and sz stay (Swiss texts)"},
    {Opt::RulesOnly, 0, "rules-only", nullptr, &CommandLine::rulesOnly, 0, 0,
     "let the rules decide in e-mail addresses, URLs and file names\n"
     "too (by default a run of characters without blanks that holds\n"
     "one, such as michael@guug.de or aerger.html, stays as written)"},
    {Opt::Output, 'o', "output", "OUT", nullptr, 0, 0,
     "write to OUT (\"-\": standard output); a regular file is written\n"
     "into a temporary file beside it, which replaces it (keeping its\n"
     "mode) only once every input was converted: after a failure OUT\n"
     "is as it was, or does not exist when it did not"},
    {Opt::InPlace, 'i', "in-place", nullptr, &CommandLine::inPlace, Set({Opt::Output}), 0,
     "convert each FILE into itself: the result goes to a temporary\n"
     "file beside it, which replaces the file (keeping its mode) only\n"
     "once the whole file was converted; a file that another program\n"
     "changed meanwhile is left as it was, and the run fails; the\n"
     "owner, ACL and extended attributes are kept, and the file's\n"
     "other hard links keep the old text"},
    {Opt::OutputDir, 0, "output-dir", "DIR", nullptr, Set({Opt::Output, Opt::InPlace}), 0,
     "convert each FILE into DIR under its own name, written as\n"
     "-o writes a file (made whole or not at all)"},
    {Opt::Recursive, 'r', "recursive", nullptr, &CommandLine::recursive, 0,
     Set({Opt::OutputDir, Opt::InPlace, Opt::DryRun, Opt::Detect}),
     "a folder stands for the files below it, which keep their paths\n"
     "under DIR; links to folders are not followed, and pipes,\n"
     "sockets, devices and leftover temporaries of this program\n"
     "(.NAME.zarvendi-XXXXXX) are skipped with a line"},
    {Opt::Jobs, 'j', "jobs", "N", nullptr, 0, 0,
     "convert N files at once (default: one per processor; no bar)"},
    {Opt::PreserveTimes, 'p', "preserve-timestamps", nullptr, &CommandLine::preserveTimes, 0,
     Set({Opt::InPlace, Opt::OutputDir}),
     "keep the times of each file (-i), or give them to\n"
     "its output (--output-dir)"},
    {Opt::DryRun, 'n', "dry-run", nullptr, &CommandLine::dryRun, 0, 0,
     "write nothing; print what each file would become, e.g.\n"
     "\"brief.txt: ss \xE2\x86\x92 utf8, 4 letters changed\""},
    {Opt::Sync, 0, "sync", nullptr, &CommandLine::syncEach, Set({Opt::NoSync}), 0,
     "flush every written file to the disk on its own before it\n"
     "takes its name (slow with many small files)"},
    {Opt::NoSync, 0, "no-sync", nullptr, &CommandLine::noSync, 0, 0,
     "flush nothing: a crash may leave a replaced file empty; by\n"
     "default, files that replace others are flushed together in\n"
     "groups before they take their names (old or new text after a\n"
     "crash, never an empty file), new files once at the end"},
    {Opt::Changes, 0, "changes", nullptr, &CommandLine::changes, 0,
     Set({Opt::Output, Opt::InPlace, Opt::OutputDir, Opt::DryRun}),
     "print every changed word with its file and line, e.g.\n"
     "\"brief.txt:12: Kapitaen \xE2\x86\x92 Kapit\xC3\xA4n\" (needs -o, -i,\n"
     "--output-dir or --dry-run: the text must not go to standard\n"
     "output as well)"},
    {Opt::Verbose, 'v', "verbose", nullptr, &CommandLine::verbose, 0, 0,
     "tell each file's type and how many letters changed"},
    {Opt::Quiet, 'q', "quiet", nullptr, &CommandLine::quiet, 0, 0,
     "no summary and no lines for skipped files", 's', "silent"},
    {Opt::Binary, 0, "binary", nullptr, &CommandLine::binary, 0, 0,
     "convert binary files too (see below)"},
    {Opt::Progress, 0, "progress", nullptr, nullptr, 0, 0,
     "draw a progress bar on standard error (for inputs of known size)"},
    {Opt::NoProgress, 0, "no-progress", nullptr, nullptr, 0, 0,
     "no progress bar; without either option a bar is drawn when\n"
     "standard error is a terminal, standard output is not, and the\n"
     "input is a file over 4 MiB"},
    {Opt::Detect, 0, "detect", nullptr, &CommandLine::detect, kDetecting, 0,
     "print the detected type of each input, e.g. \"ss 3 utf8 87%\",\n"
     "or \"unknown 90%\" for a text that no German form explains;\n"
     "with a name first (\"brief.txt: ...\") for every named input"},
    {Opt::Stats, 0, "stats", nullptr, &CommandLine::stats, kConverting, 0,
     "print the statistics text of each input, then a line with its\n"
     "UTF-8 evidence: \"UTF-8: valid, 12 multi-byte sequences\",\n"
     "\"UTF-8: valid, ASCII only\" or \"UTF-8: not valid\", followed\n"
     "by \", byte-order mark\" when the text begins with one"},
    {Opt::List, 'l', "list", nullptr, nullptr, 0, 0, "list the types and their other names"},
    {Opt::Help, 'h', "help", nullptr, nullptr, 0, 0, "show this help"},
    {Opt::Version, 0, "version", nullptr, nullptr, 0, 0,
     "show the version; with -v also the version of the engine and\n"
     "the path it takes (see ZARVENDI_ENGINE_PATH below)"},
};

// The name of an option in messages: "-f" where it has a short one, else "--stats".
std::string Shown(const OptionRow& o) {
  // The braces matter: they make a string of the two characters. With parentheses the first
  // argument would be a count, giving 45 copies of the letter, 45 being the code of '-'.
  return o.shortName ? std::string{'-', o.shortName} : "--" + std::string(o.longName);
}

// Names as a message lists them: "-o, -i, --output-dir or --dry-run".
std::string ShownList(OptSet set) {
  // The names are collected first because the separator before the last one depends on how many
  // there are.
  std::vector<std::string> names;
  // Walks the table, not the command line, so the names come in table order whatever order the
  // user typed.
  for (const OptionRow& o : kOptions)
    if (Has(set, o.id)) names.push_back(Shown(o));
  std::string text;
  // With four names, index 3 meets i + 1 == 4 and gets " or ", while 1 and 2 get a comma. The test
  // for i == 0 has to come first: with a single name i + 1 == names.size() holds as well, and the
  // text would begin with " or ".
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// The option as the user chose it, for messages: "--to-code" or "-s" when one of those was
// typed. longName is what getopt_long took, typedLong the argument when it began with "--"
// (an option lacking its value), letter what getopt_long returned.
std::string TypedName(const OptionRow& o, const char* longName, std::string_view typedLong,
                      int letter) {
  // This is the name from the table entry that matched, so an abbreviation such as --subst appears
  // in full as --substitute.
  if (longName) return "--" + std::string(longName);
  if (!typedLong.empty()) {
    // Cuts off the dashes and a value: "--to=x" has '=' at 4, which leaves 2 characters, "to".
    // Without '=' find returns npos, and npos - 2 is still so large that substr takes the rest of
    // the argument.
    const std::string_view typed = typedLong.substr(2, typedLong.find('=') - 2);
    // The other name is chosen only when the typed text fits it and not the main one: "from-c"
    // begins only "from-code", whereas "fro" begins both and stays with "from". The null test
    // comes first because many rows have no other long name.
    const bool other = o.otherLongName && std::string_view(o.otherLongName).starts_with(typed) &&
                       !std::string_view(o.longName).starts_with(typed);
    return "--" + std::string(other ? o.otherLongName : o.longName);
  }
  // -q and -s lead to the same row, so only the returned letter tells which of them was typed.
  if (o.otherShortName && letter == o.otherShortName) return std::string{'-', o.otherShortName};
  return Shown(o);
}

// What getopt_long returns for an option: its letter, or a number above every byte.
constexpr int kLongOnly = 256;
// --from and -f both give 102, the code of 'f', and so end in the same row; --substitute has no
// letter and gives 256 + 3 = 259. Numbers from 256 up cannot collide with a letter or with the 1,
// ':' and '?' that getopt_long returns for its own purposes.
int Code(const OptionRow& o) {
  return o.shortName ? o.shortName : kLongOnly + static_cast<int>(o.id);
}

// Inverse of Code() that knows the second letters too; returns nullptr when no row fits. The test
// that otherShortName is set is needed because Refusal() may pass 0: without it, 0 would equal the
// '\0' of the first row and an unknown option would be taken for --from.
const OptionRow* ByCode(int code) {
  for (const OptionRow& o : kOptions)
    if (Code(o) == code || (o.otherShortName && o.otherShortName == code)) return &o;
  return nullptr;
}

// The tables of getopt_long, made from kOptions. The short options begin with "-" (every
// other argument comes back in its place, code 1) and ":" (a missing value is told apart).
struct GetoptTables {
  std::string shortOptions = "-:";
  // The entries only borrow their name pointers, which point to the string literals in kOptions
  // and so stay valid for the whole run.
  std::vector<option> longOptions;
  GetoptTables() {
    for (const OptionRow& o : kOptions) {
      // A colon after a letter tells getopt_long that it takes a value. With the present table the
      // string becomes "-:f:t:co:irj:pnvqslh", where q and s come from the same row.
      for (const char letter : {o.shortName, o.otherShortName})
        if (letter) shortOptions.append(1, letter).append(o.argName ? ":" : "");
      // The null flag pointer makes getopt_long return the code instead of storing it. Both names
      // of a row carry the same code and the same argument kind, so glibc accepts an abbreviation
      // that fits both, such as --fro, rather than calling it ambiguous.
      for (const char* name : {o.longName, o.otherLongName})
        if (name)
          longOptions.push_back(
              {name, o.argName ? required_argument : no_argument, nullptr, Code(o)});
    }
    // getopt_long is given no length and stops at this all-zero entry, so it must remain the last
    // one.
    longOptions.push_back({nullptr, 0, nullptr, 0});
  }
};

// Why getopt_long refused the argument `arg`: a value given to an option that takes none, an
// abbreviation of several long options, or no option at all.
std::string Refusal(std::string_view arg, int optopt) {
  if (arg.substr(0, 2) == "--") {
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    // optopt carries an option's code only when a known long option was given a value it does not
    // take, as in --sync=yes. For an unknown or ambiguous long name glibc sets it to 0, for which
    // ByCode() finds no row.
    if (const OptionRow* o = ByCode(optopt))
      return "option " + TypedName(*o, nullptr, arg, 0) + " takes no value";
    // Gathers every long name that begins with the typed text: --re yields "--repair,
    // --recursive".
    std::string matches;
    for (const OptionRow& o : kOptions)
      for (const char* longName : {o.longName, o.otherLongName})
        if (longName && std::string_view(longName).substr(0, name.size()) == name)
          matches.append(matches.empty() ? "" : ", ").append("--").append(longName);
    // A comma proves that at least two names matched; with fewer the option counts as unknown. The
    // empty name, from an argument such as --=x, begins every long name and would list them all,
    // so it is kept out.
    if (!name.empty() && matches.find(',') != std::string::npos)
      return "option '--" + std::string(name) + "' is ambiguous (" + matches + ")";
    return "unknown option '--" + std::string(name) + "' (see --help)";
  }
  return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "' (see --help)";
}

// What an option's value is called in the message when it is missing or bad.
std::string ValueWord(Opt id) {
  // The default wording fits --jobs, the one remaining option that takes a value. Another option
  // with a value needs its own case here, or its messages would ask for a number.
  switch (id) {
    case Opt::From:
    case Opt::To: return "a type";
    case Opt::Output: return "a file name";
    case Opt::KeepWords: return "a file";
    case Opt::OutputDir: return "a folder";
    default: return "a number from 1 to " + std::to_string(CommandLine::kMaxJobs);
  }
}

// Takes the value of an option into cl; false with *error set when it is bad.
bool TakeValue(Opt id, const std::string& shown, const std::string& value, CommandLine& cl,
               std::string* error) {
  // The types and the job count are judged completely in their own cases and return from there.
  // The three cases that take a name store it and break to the shared test for an empty value at
  // the end. So cl may already be changed when false is returned, and the caller has to discard
  // it.
  switch (id) {
    case Opt::From:
    case Opt::To: {
      // Both options share this case, and the flag picks which side's three fields are written.
      // They are replaced together, so when -f is repeated the last one holds completely, with no
      // code page left over from the earlier one.
      const bool source = id == Opt::From;
      const auto named = ParseNamedType(value, true);
      if (!named) {
        *error = std::string("unknown ") + (source ? "source" : "target") + " type '" + value +
                 "' (see --list)";
        return false;
      }
      // Tests the parsed type instead of the typed word, so each spelling that ParseNamedType
      // turns into Autodetect is refused for a target.
      if (!source && named->type == TextTypes::Autodetect) {
        *error = "'auto' is a source type only";
        return false;
      }
      (source ? cl.from : cl.to) = named->type;
      (source ? cl.fromEncoding : cl.toEncoding) = named->encoding;
      (source ? cl.fromCodePage : cl.toCodePage) = named->codePage;
      return true;
    }
    case Opt::KeepWords:
      if (value == "-") {
        *error = shown + " needs a file: standard input is the text";
        return false;
      }
      // Repeated options add up here, in the order given. A second -o is refused instead, and for
      // --output-dir the last value holds.
      cl.keepWordFiles.push_back(value);
      break;
    case Opt::Output:
      // Asks whether -o was given before, not what it named, so giving the same file twice is an
      // error too.
      if (cl.output) {
        *error = "only one output file may be given";
        return false;
      }
      cl.output = value;
      break;
    case Opt::OutputDir: cl.outputDir = value; break;
    case Opt::Jobs: {
      // The limit of four characters, together with the digit test below, keeps std::stoi from
      // throwing: it never sees an empty text, a letter or a number too large for int.
      bool number = !value.empty() && value.size() <= 4;
      for (const char c : value) number = number && c >= '0' && c <= '9';
      // Anything that is not a plain number becomes 0, which the range test refuses. So "", "-3",
      // "12345" and "0" all end in the same message, while "08" is read as 8.
      cl.jobs = number ? std::stoi(value) : 0;
      if (cl.jobs < 1 || cl.jobs > CommandLine::kMaxJobs) {
        *error = "option " + shown + " needs " + ValueWord(id);
        return false;
      }
      return true;
    }
    default: return true;
  }
  // Reached by values such as the one in --output=, where getopt_long does deliver a value but an
  // empty one. The wording equals the message for a missing value.
  if (value.empty()) {
    *error = "option " + shown + " needs " + ValueWord(id);
    return false;
  }
  return true;
}

// The options given that their neighbours in the table refuse, or that lack one they need.
bool CheckCombination(OptSet given, std::string* error) {
  // Checks each given option against its own row only, in table order, and stops at the first
  // problem. A clash entered on one side is therefore found whichever option was typed first. Only
  // bits are left at this point, so a typed --in-place is reported as -i.
  for (const OptionRow& o : kOptions) {
    if (!Has(given, o.id)) continue;
    // The intersection holds just the excluded options that were really given, so the message
    // names no others. For -c --substitute it is bit 3 alone: "-c cannot be combined with
    // --substitute".
    if (const OptSet clash = given & o.excludes) {
      *error = Shown(o) + " cannot be combined with " + ShownList(clash);
      return false;
    }
    // One bit in common is enough: -r with --detect passes. With -r and none of its partners the
    // whole mask is listed: "-r needs -i, --output-dir, -n or --detect". An empty mask means no
    // requirement and has to be tested first, since its intersection is empty as well.
    if (o.needsOneOf && !(given & o.needsOneOf)) {
      *error = Shown(o) + " needs " + ShownList(o.needsOneOf);
      return false;
    }
  }
  return true;
}

// The names that -i and --output-dir convert: named files, never standard input.
bool CheckFileNames(const CommandLine& cl, const std::string& option, std::string* error) {
  // Needs the complete list of inputs, so it can run only after the whole command line was read.
  if (cl.inputs.empty()) {
    *error = option + " needs the names of the files to convert";
    return false;
  }
  // A single "-" among real file names is enough to refuse the run, before anything is converted.
  if (std::find(cl.inputs.begin(), cl.inputs.end(), "-") != cl.inputs.end()) {
    *error = option + " cannot convert standard input";
    return false;
  }
  return true;
}

// The options part of --help: "  -f, --from FROM   source type ...", each text beginning in
// column 20 (or two blanks after a longer option) and its further lines indented to it.
std::string OptionsHelp() {
  constexpr std::size_t kColumn = 20;
  std::string text;
  for (const OptionRow& o : kOptions) {
    // An option without a letter gets six blanks, the width of "  -f, ", so that the long names
    // stand below each other. The comma is left out for -c, which has no long name to follow it.
    std::string left =
        o.shortName ? std::string("  -") + o.shortName + (o.longName ? ", " : "") : "      ";
    if (o.otherShortName) left.append("-").append(1, o.otherShortName).append(", ");
    if (o.longName) left.append("--").append(o.longName);
    if (o.otherLongName) left.append(", --").append(o.otherLongName);
    if (o.argName) left.append(" ").append(o.argName);
    // "  -r, --recursive" has 17 characters and gets 3 blanks. "  -q, -s, --quiet, --silent" has
    // 27, already past the column, and gets two, so the text never touches the option.
    left += left.size() < kColumn ? std::string(kColumn - left.size(), ' ') : "  ";
    text += left;
    for (const char* c = o.help; *c; ++c)
      text += *c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *c);
    // Ends the last line of the option's text; the help strings in the table therefore carry no
    // newline at their end.
    text += '\n';
  }
  return text;
}

}  // namespace

// Returns nullopt with *error set when an argument is refused. error must not be null, because it
// is written without a test. The partly filled result is dropped on failure, so a caller never
// sees half of a command line.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error) {
  // Built on the first call and kept for later ones, since the table it is made from is constant.
  static const GetoptTables tables;
  CommandLine cl;
  OptSet given = 0;
  optind = 0;  // a fresh scan: glibc starts over
  // Silences getopt_long's own messages on standard error, so that a refusal is told only through
  // *error.
  opterr = 0;
  for (;;) {
    // Reset for every argument because getopt_long leaves it untouched for a short option; an
    // index kept from an earlier long option would put the wrong name into a message.
    int longIndex = -1;  // set by getopt_long when it took a long option
    const int code =
        getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), &longIndex);
    if (code == -1) break;
    // Inputs are collected where they stand between the options, so they keep their typed order. A
    // lone "-" arrives here too and is stored like a file name.
    if (code == 1) {
      cl.inputs.emplace_back(optarg);
      continue;
    }
    // On a refusal the option itself is the last argument taken.
    const std::string_view last = argv[optind - 1];
    const bool typedLong = last.substr(0, 2) == "--";
    if (code == '?') {
      // A short option inside a cluster ("-rx") is named by its letter.
      *error = Refusal(typedLong ? last : std::string_view(), optopt);
      return std::nullopt;
    }
    // For a missing value the returned code is only the mark ':', and the option's own code is in
    // optopt. The row cannot be null here: each code that remains was put into getopt_long's
    // tables from kOptions.
    const OptionRow* row = ByCode(code == ':' ? optopt : code);
    // The option as the user chose it: "--to" or "-t".
    const std::string shown = TypedName(
        *row,
        longIndex >= 0 ? tables.longOptions[static_cast<std::size_t>(longIndex)].name : nullptr,
        typedLong ? last : std::string_view(), code == ':' ? optopt : code);
    // Comes after the naming so that the message can use the typed form: a final -f gives "option
    // -f needs a type".
    if (code == ':') {
      *error = "option " + shown + " needs " + ValueWord(row->id);
      return std::nullopt;
    }
    // Recorded for every accepted option, including those without a field in CommandLine. --help,
    // --version and --list are recognised below by this bit alone.
    given |= Set({row->id});
    if (row->flag)
      cl.*(row->flag) = true;
    else if (row->id == Opt::Progress || row->id == Opt::NoProgress)
      cl.progress =
          row->id == Opt::Progress ? CommandLine::Progress::On : CommandLine::Progress::Off;
    else if (row->argName && !TakeValue(row->id, shown, optarg, cl, error))
      return std::nullopt;
  }
  // Picks up what follows a "--", where getopt_long stops with optind at the next argument. This
  // lets a file whose name begins with a dash be given.
  for (int i = optind; i < argc; ++i) cl.inputs.emplace_back(argv[i]);

  // Decided before the combination check, so --version -v or --help beside clashing options still
  // works; an option refused in the loop above has already ended the parse. With several of the
  // three, help wins over version and version over list.
  if (Has(given, Opt::Help) || Has(given, Opt::Version) || Has(given, Opt::List)) {
    cl.action = Has(given, Opt::Help)      ? CommandLine::Action::Help
                : Has(given, Opt::Version) ? CommandLine::Action::Version
                                           : CommandLine::Action::List;
    return cl;
  }
  // Has to precede the return for --detect and --stats, because this is where they refuse options
  // such as -f or -o. The test of --changes further down relies on it too.
  if (!CheckCombination(given, error)) return std::nullopt;
  // Inspecting needs no source or target type, so it leaves before those are demanded. Both flags
  // may be set at once; the action is the same, and the flags tell what to print.
  if (cl.detect || cl.stats) {
    cl.action = CommandLine::Action::Inspect;
    return cl;
  }
  // The tests below dereference both types, so this must stay ahead of them. When both are
  // missing, the source is the one reported.
  if (!cl.from || !cl.to) {
    *error = !cl.from ? "missing source type (-f)" : "missing target type (-t)";
    return std::nullopt;
  }
  // Only whether the two sides' code pages can be served by a table matters here; the table itself
  // is not kept.
  if (!CodePageTable::ForConversion(cl.fromCodePage, cl.toCodePage, error)) return std::nullopt;
  // Two ways to a plain ascii target are refused before any text is read: --letters-only, and a
  // transliterated source, whose restored letters ascii cannot hold. So -f ss -t ascii stops here,
  // while -f utf8 -t ascii passes, and its characters are dealt with during the conversion.
  if (cl.toCodePage == CodePageTable::kAscii && !IsTransliterationType(*cl.to) &&
      (cl.lettersOnly || IsTransliterationType(*cl.from))) {
    *error = cl.lettersOnly ? "--letters-only writes the letters as bytes that ascii lacks"
                            : "restoring writes the letters, which ascii lacks";
    return std::nullopt;
  }
  // Autodetect in these two fields counts as no encoding having been named, so only an explicit
  // one on either side is refused.
  if (cl.lettersOnly &&
      (cl.fromEncoding != TextTypes::Autodetect || cl.toEncoding != TextTypes::Autodetect)) {
    *error = "--letters-only leaves every other byte as it is: it takes no FORM:ENCODING";
    return std::nullopt;
  }
  // Reading *cl.output without a test depends on CheckCombination: --changes was accepted only
  // with -o, -i, --output-dir or --dry-run, and when the run is not file by file, -o is the one
  // left. What is refused here is thus --changes -o -.
  if (cl.changes && !cl.FileByFile() && *cl.output == "-") {
    *error =
        "--changes prints to standard output, where the text goes: use -o, -i, "
        "--output-dir or --dry-run";
    return std::nullopt;
  }
  // The table excludes --output-dir together with -i, so at most one of these two checks applies.
  if (cl.outputDir && !CheckFileNames(cl, "--output-dir", error)) return std::nullopt;
  if (cl.inPlace && !CheckFileNames(cl, "-i", error)) return std::nullopt;
  return cl;
}

std::string UsageText() {
  // The text is UTF-8 spelled in hex escapes. A literal is broken off after an escape when the
  // next letter is a hex digit, as in "Stra\xC3\x9F" "e", because the escape would otherwise
  // swallow the e.
  std::string text =
      "Usage: zarvendi-convert -f FROM -t TO [-c] [--binary] [-o OUT] [FILE...]\n"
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
      "\n";
  // Only this middle part follows the option table. The usage lines, type names, examples and exit
  // codes around it are written by hand and have to be changed along with the behaviour they
  // describe.
  text += OptionsHelp();
  // The doubled backslashes in the printf example print as single ones, so that the user can paste
  // the line and the shell's printf makes the DOS bytes from it.
  text +=
      "\n"
      "Type names are read without regard to case; --list shows them all with their other\n"
      "names. DOS text is read and written through the whole table of code page 850, or of\n"
      "437 or 858 (850 with \xE2\x82\xAC at 0xD5) when a name of the two sides asks for it\n"
      "(cp437, cp858); Windows text through Windows-1252, or ISO-8859-1 (latin1: no \xE2\x82\xAC,\n"
      "0x80-0x9F control characters) or ISO-8859-15 (latin9). The two sides may not ask for\n"
      "two different tables. -t ascii writes plain ASCII: the letters, like any other\n"
      "character from 0x80 up, fail, are left out (-c) or become ae oe ue Ae Oe Ue ss\n"
      "(--substitute).\n"
      "\n"
      "-f auto and --detect answer both questions. The encoding: a text that is valid\n"
      "UTF-8 and holds at least one multi-byte character (a byte-order mark counts) is\n"
      "UTF-8; other 8-bit text is in the code page whose reading is most plausible for\n"
      "German text. The form: decided by counting the letters and pairs of each type.\n"
      "--detect prints \"ss 3 utf8 87%\" (type, number, encoding, how sure the form is;\n"
      "the encoding ascii for pairs in plain ASCII), \"ascii\" for a text without 8-bit\n"
      "bytes, letters or pairs, \"binary\", \"ss 3 mixed utf8+windows line 12\" for a\n"
      "mixed text, or \"unknown 90%\" for one that no German form explains (UTF-16,\n"
      "another alphabet such as Latin-2 or Cyrillic); a named input's line begins with\n"
      "its name. A byte-order mark passes unchanged, except into a character set, where\n"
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
      "      DOS \"caf\xC3\xA9 \xC2\xAB\xC3\xB6\xC2\xBB\" in Windows-1252: every character, not "
      "only \xC3\xB6\n"
      "  zarvendi-convert -f auto -t utf8 strasse.txt\n"
      "      an ss text saved in UTF-8 is found as ss:utf8: \"Strasse fuehrt ueber\" is\n"
      "      restored (\"Stra\xC3\x9F"
      "e f\xC3\xBChrt \xC3\xBC"
      "ber\")\n"
      "  zarvendi-convert -f ss -t windows strasse.txt\n"
      "      the same file wholly in Windows-1252, \"Caf\xC3\xA9 \xE2\x80\x93 "
      "\xE2\x80\x9EZum\xE2\x80\x9C\" as well\n"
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
      "The engine takes the fastest path through a text that the processor runs: avx2,\n"
      "sse2 or portable. ZARVENDI_ENGINE_PATH=step|portable|sse2|avx2 forces one (all give\n"
      "the same bytes); another value is a usage error.\n"
      "\n"
      "Exit status: 0 success, also when binary files were skipped; 1 a conversion or file\n"
      "failed (a character that cannot be converted is named as FILE:LINE:COLUMN, the\n"
      "column counted in characters; a mixed text as \"FILE: line 12: UTF-8 and 8-bit\n"
      "text mixed\"); 2 bad usage.\n";
  return text;
}

}  // namespace zv::cli
