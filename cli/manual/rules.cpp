/*
 * Holds the prose of the rules as constant text and hands it out by reference; nothing is computed
 * from it. ManPage prints each section in the order of the vector, its title as the heading, and
 * ExitStatusSection puts the paragraphs of ExitStatusRules after the list of statuses. Each
 * paragraph goes through Marked on its way, which sets backquoted words in bold and escapes what
 * roff would take for its own. So the text here is written plain, with backquotes as its one
 * markup and no roff escapes, which would be printed as typed.
 */
#include "cli/manual/rules.h"

// Each paragraph is one literal written over several lines, which clang-tidy takes for
// a list missing its commas.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const std::vector<RulesSection>& RulesSections() {
  // Neighbouring literals join with nothing between them, so each piece carries its own space at
  // the end, and a comma ends a paragraph: a missing one merges two paragraphs, a stray one cuts a
  // sentence in half. Backquotes must pair up within a paragraph, since Marked sees one at a time;
  // an odd one in the middle sets the wrong words in bold from there on. The size limit in
  // HEADERLESS G.711 is worked out by hand: 2^31-1 is 2,147,483,647, less the 24 bytes of an AU
  // header leaves 2,147,483,623.
  static const std::vector<RulesSection> sections = {
      {"OUTPUT NAMES",
       {
           "An output's name says what kind of file is written, and a name that says another kind is refused "
           "before anything is read, naming the command that writes that kind.",
           "`import` writes a WAV file of decoded sound to `OUT.wav`, and raw bytes to `OUT.raw`, `OUT.pcm`, or a "
           "name without an extension or with one that names no kind of sound file (`OUT.bin`). `--mode file` "
           "writes the AU file as it is, so `OUT.au` fits it, and `--mode data` of a mu-law or A-law file may be "
           "named `OUT.ul` or `OUT.al` (the name must fit the file's encoding), and `OUT.wav` then gets the data "
           "in a WAV file of the same encoding.",
           "`export` writes AU files to `OUT.au`, `OUT.snd` or a name without an extension, the same sound in a "
           "WAV file to `OUT.wav`, headerless G.711 to `OUT.ul`, `OUT.ulaw`, `OUT.mu` (mu-law) and `OUT.al`, "
           "`OUT.alaw` (A-law), and headerless 16-bit little-endian linear to `OUT.sln` (8000 Hz, mono) and its "
           "family (`OUT.sln16` at 16000 Hz, and so on). So `import in.au out.au` and `export a.wav b.flac` are "
           "refused. The names of sox's other headerless types (`.u8`, `.s8`, `.s16`, `.sw`, `.f32`, `.gsm`, "
           "`.vox` and the like) are refused as outputs of either command: sox would read any file under them as "
           "something it is not.",
           "Where the name cannot say the kind (`-`, a FIFO, a name without an extension), `import --type wav` "
           "asks for a WAV file and `--type raw` for the bytes, and `export --type` names the kind (`au`, `wav`, "
           "`ul`, `ulaw`, `al`, `alaw`, `sln`, `sln16` ...); without `--type`, `-` and names without an extension "
           "get raw bytes from `import` and an AU file from `export`. A name that says another kind than `--type` "
           "is refused (`import in.au out.raw --type wav`), and so is `--type wav` with `--mode file`, whose AU "
           "file a WAV file does not hold.",
       }},
      {"HEADERLESS G.711",
       {
           "As telephone systems and media streams keep it: an input named `.ul`, `.ulaw` or `.mu` is mu-law, and "
           "`.al` or `.alaw` A-law, at 8000 Hz, mono, as sox takes them; `--input ulaw,RATE,CHANNELS` or `--input "
           "alaw,RATE,CHANNELS` gives another shape, or the type of a file of any name.",
           "`import` has the module decode such input as it decodes the same bytes in an AU file (the host puts an "
           "AU header of its own making in front of the data), and `export` reads it so too. `export IN OUT.ul` "
           "writes exactly the bytes an AU export with `--compressor ulaw` writes after its header, and `OUT.al` "
           "those of `--compressor alaw`. Such output holds its one coding: `--compressor` and `-e` may name it "
           "(`export in.wav out.ul -e mu-law`) or be left out, and naming another coding, or `--bits` other than 8, "
           "is a usage error (exit status 2), in a batch once, before any file is read.",
           "The header and the sound behind it are read as one stream, which the host addresses up to 2^31-1 "
           "bytes, so headerless input the module reads (G.711, and every `--input` of `import`) may hold at most "
           "2,147,483,623 bytes; a larger file is refused with that limit.",
       }},
      {"BATCHES",
       {
           "With `--out-dir DIR`, every operand of `import` or `export` is an input, and each is written to "
           "`DIR/<its name without its extension>` with the extension of the kind written: `.au` for `export` "
           "(with `--type`, the type's own name: `.ulaw` for `--type ulaw`, `.ul` for `--type ul`, `.sln16`, "
           "`.wav` ...), `.wav` for `import` (`.raw` with `--type raw` or with `--mode data` without `--type wav`, "
           "`.au` with `--mode file`). DIR is made if missing.",
           "One process loads the module once and converts the files one after another, each as a single run "
           "would, with every option applying to each. `-j N` (`--jobs N`) shares the files among N worker "
           "processes, each with its own copy of the loaded module; `-j 0` starts one per processor, and the "
           "outputs never depend on N.",
           "A file that fails is reported in its own line and the others go on; the run then ends with a line "
           "that counts the failures, and exit status 1. Two inputs that would write the same output, an output "
           "that would be written over an input, and standard input among the inputs are usage errors (exit "
           "status 2) before anything is read or written; an output is known as an input by what it is (its "
           "device and file number), so a hard link to an input or the inputs' folder through a bind mount is "
           "refused too, and an empty `--out-dir` is refused as such. The error names every output that two or "
           "more inputs would write, with its inputs, up to 20 and then how many more. A signal that ends the run "
           "stops every worker, a stopped one too; none leaves a temporary file, and every output already "
           "finished stays whole. A "
           "worker whose parent is gone, even by SIGKILL, ends at once the same way.",
           "When the system will not start as many workers as asked (a process limit, `ulimit -u`), the run "
           "says why once, unless `--quiet`, and goes on in the workers it has, or in its one process. A worker "
           "that is lost fails only the file it was converting, which gets its own line; the other workers take "
           "the rest, and when none is left the run converts the rest itself. Every line a worker writes "
           "reaches stderr whole, however long, and on a terminal the progress line is cleared before it.",
           "`-n` (`--no-clobber`), for single runs and batches: an existing output is left as it is and said so, "
           "which is no failure, so a batch run again converts only what is new. It holds when the output takes "
           "its name, by a call that fails where the name exists: a file made under that name during the run is "
           "left as it is too, and of two `-n` runs racing for one name, exactly one writes it.",
           "`-u` (`--update`): an output is made only where it is missing or older than its input, by their "
           "modification times as `cp -u` compares them (an equal time is up to date), so that a touched input is "
           "converted again; an input or output without a time to compare (standard input, a link to nothing) is "
           "converted. With `-n` as well, `-n` wins: an existing output is never replaced. A single run says in "
           "one line that it left its output; a batch counts what it left in one line at its end (\"206 outputs "
           "exist; left as they were\"), and names each output it left with `--verbose`.",
       }},
  };
  // The list is built on the first call and lives until the program ends, so callers may keep
  // references into it. The option names, file extensions and exit statuses in the prose are plain
  // text, tied to no record: renaming an option or changing a status elsewhere leaves them as they
  // are, and they have to be changed here by hand. A new section needs only an entry in the list
  // to reach the man page, where it takes the same place among the rules as here.
  return sections;
}
// NOLINTEND(bugprone-suspicious-missing-comma)

const std::vector<std::string>& ExitStatusRules() {
  // One paragraph, not four: the only comma stands after the last literal. "Either failure" leans
  // on the entries printed just before it, which ExitStatuses gives: a failed run is status 1 or
  // 75, a usage error status 2. A status of some third kind would need this wording changed too.
  // The paragraph starts with .PP, which ends the indent of the last status entry, so it reads as
  // said of all of them and not of 75 alone.
  static const std::vector<std::string> rules = {
      "Either failure prints one line on stderr. A failed run names the file, what went wrong and the result code "
      "the module or the host reported; a usage error says what was wrong and where to look, with no result code. "
      "A warning (samples clipped, a damaged input read as far as it goes) is no failure.",
  };
  // As with RulesSections, the reference stays good for the whole run.
  return rules;
}
