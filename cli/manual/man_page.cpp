/*
 * Lays the command line's grammar out as a roff man page. ManPage joins the sections in order, and
 * each section's helper returns whole lines of roff, or nothing when it has no entries. In the
 * body, prose from the grammar goes through Text and words the user types through Literal, before
 * macros and font changes are put around them. The program's footer is split into paragraphs
 * several times: each section picks its own kind, so a paragraph lands in one place.
 */
#include "cli/manual/man_page.h"

#include <sstream>

#include "cli/session/session.h"

namespace {

using Option = CommandLineGrammar::Option;
using Argument = CommandLineGrammar::Argument;
using Command = CommandLineGrammar::Command;

// Text as roff prints it: backslashes escaped, and a line that would start with a
// control character ('.' or '\'') made plain text.
std::string Text(const std::string& text) {
  std::string out;
  // True at first because callers mostly put the result at the start of a line; elsewhere the
  // added \& prints nothing.
  bool lineStart = true;
  for (char c : text) {
    // A line ".5 s" becomes "\&.5 s"; without this roff would take it for a request and not print
    // it.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// A word the user types (an option, a command, a value): hyphens are minus signs.
std::string Literal(const std::string& word) {
  // Hyphens are escaped after Text has run; the other way round, Text would turn the new
  // backslashes into \e. So --type becomes \-\-type.
  std::string out;
  for (char c : Text(word)) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

// Both take plain text, since they escape it themselves, and both end in the roman font, so one
// cannot be nested in the other.
std::string Bold(const std::string& word) { return "\\fB" + Literal(word) + "\\fR"; }
std::string Italic(const std::string& word) { return "\\fI" + Literal(word) + "\\fR"; }

std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> paragraphs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    // Four newlines in a row leave an empty piece between two separators, which is dropped.
    if (end > start) paragraphs.push_back(text.substr(start, end - start));
    // Steps over both newlines: in "a\n\nb" the first piece ends at 1 and the next starts at 3.
    // After the last piece this passes the end and stops the loop.
    start = end + 2;
  }
  return paragraphs;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A newline at the end of the text adds no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  // compare stops at the end of a shorter text, which then simply differs.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The footers of --help hold three kinds of paragraph: "Exit status: ...", a block of
// examples under "Example:" or "Examples:", and plain notes.
bool IsExitStatus(const std::string& paragraph) { return StartsWith(paragraph, "Exit status:"); }
bool IsExamples(const std::string& paragraph) {
  // The newline is part of the test, so a note that goes on after "Example:" on the same line
  // stays a plain paragraph.
  return StartsWith(paragraph, "Example:\n") || StartsWith(paragraph, "Examples:\n");
}

// The example lines of such a block, as displayed text.
std::string ExampleBlock(const std::string& paragraph) {
  const std::vector<std::string> lines = Lines(paragraph);
  // The first line is the heading, which exists because callers test IsExamples first. After it,
  // .nf keeps the line breaks and .RS 4 indents; both are undone at the end, in reverse order.
  std::string out = ".PP\n" + Text(lines.front()) + "\n.nf\n.RS 4\n";
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Drops the indentation of --help, as .RS gives the page's own. A line of spaces alone becomes
    // empty.
    line.erase(0, line.find_first_not_of(' '));
    out += Literal(line) + "\n";
  }
  return out + ".RE\n.fi\n";
}

std::string Notes(const std::string& footer) {
  std::string out;
  for (const std::string& paragraph : Paragraphs(footer)) {
    // Skipped here, as the page's EXIT STATUS section is made from the program's footer.
    if (IsExitStatus(paragraph)) continue;
    out += IsExamples(paragraph) ? ExampleBlock(paragraph) : ".PP\n" + Text(paragraph) + "\n";
  }
  return out;
}

std::string OptionEntry(const Option& option) {
  // .TP takes the one line after it as the entry's tag, so the names and the value's name must
  // share a line, as in "-t, --type wav|raw".
  std::string head;
  for (const std::string& name : option.names) head += (head.empty() ? "" : ", ") + Bold(name);
  if (!option.valueName.empty()) head += " " + Italic(option.valueName);
  std::string out = ".TP\n" + head + "\n" + Text(option.help) + "\n";
  // .br starts a new line within the same entry, where .PP would end its indentation.
  if (!option.defaultValue.empty()) out += ".br\nDefault: " + Bold(option.defaultValue) + ".\n";
  return out;
}

std::string ArgumentWord(const Argument& argument) {
  // The dots go inside the brackets: an optional, repeated FILE reads [FILE...].
  const std::string word = Italic(argument.name) + (argument.repeated ? "..." : "");
  return argument.required ? word : "[" + word + "]";
}

std::string CommandSynopsis(const std::string& program, const Command& command) {
  std::string line = Bold(program) + " " + Bold(command.name);
  // A single option is taken to be the help option, which the grammar lists with each command's
  // own, so it alone does not earn an [OPTIONS].
  if (command.options.size() > 1) line += " [" + Italic("OPTIONS") + "]";
  for (const Argument& argument : command.arguments) line += " " + ArgumentWord(argument);
  return line;
}

std::string CommandSection(const std::string& program, const Command& command) {
  // The period is added here, so a command's summary must come without one.
  std::string out = ".SS " + Literal(command.name) + "\n" + CommandSynopsis(program, command) + "\n.PP\n" +
                    Text(command.summary) + ".\n";
  for (const Argument& argument : command.arguments)
    out += ".TP\n" + Italic(argument.name) + "\n" + Text(argument.help) + "\n";
  for (const Option& option : command.options) out += OptionEntry(option);
  return out + Notes(command.footer);
}

// "0 done; 1 the run failed (...); 2 ..." as one entry for each status.
std::string ExitStatusSection(const std::string& footer) {
  std::string out;
  for (const std::string& paragraph : Paragraphs(footer)) {
    if (!IsExitStatus(paragraph)) continue;
    // "Exit status: 0 done; 1 the run failed." gives two entries: 0 with "done." and 1 with "the
    // run failed."
    std::string text = paragraph.substr(std::string("Exit status:").size());
    // The paragraph may be wrapped anywhere; the trimming and the split below look for spaces
    // only.
    for (char& c : text)
      if (c == '\n') c = ' ';
    size_t start = 0;
    while (start < text.size()) {
      // A semicolon always ends an item, so a status's description cannot hold one.
      size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      std::string item = text.substr(start, end - start);
      item.erase(0, item.find_first_not_of(' '));
      // Only the last item normally ends in a period; it is removed because each entry gets one
      // below.
      if (!item.empty() && item.back() == '.') item.pop_back();
      const size_t space = item.find(' ');
      // The first space parts the number from its meaning; an item without one, such as the empty
      // rest after a last semicolon, is left out.
      if (space != std::string::npos)
        out += ".TP\n" + Bold(item.substr(0, space)) + "\n" + Text(item.substr(space + 1)) + ".\n";
      start = end + 1;
    }
  }
  return out.empty() ? "" : ".SH EXIT STATUS\n" + out;
}

// The naming rule, from what each command says of its output argument.
std::string OutputNamesSection(const CommandLineGrammar& grammar) {
  // Goes by the argument name OUT, so an output argument under another name would not be listed.
  std::string out;
  for (const Command& command : grammar.commands)
    for (const Argument& argument : command.arguments)
      if (argument.name == "OUT")
        out += ".TP\n" + Bold(grammar.program + " " + command.name) + " ... " + Italic("OUT") + "\n" +
               Text(argument.help) + ".\n";
  if (out.empty()) return "";
  return ".SH OUTPUT NAMES\nAn output's name says what kind of file is written; a name that says another kind "
         "is refused before anything is read.\n" +
         out;
}

std::string EnvironmentSection() {
  // Fixed text, since the option tables say nothing of the environment: a change in what the
  // program uses there has to be made here too.
  return ".SH ENVIRONMENT\n"
         ".TP\n.B TMPDIR\n"
         "The folder of the temporary copy of an input that can be read only once (standard input, a FIFO); "
         "/tmp when unset.\n"
         ".TP\n.B LD_LIBRARY_PATH\n"
         "Followed by the system's loader when a run first needs libsndfile (to read a sound file other than an "
         "AU file) or libsoxr (to change the frame rate).\n";
}

std::string FilesSection(const std::string& program) {
  // The folder and file name come from the session's functions, while the /usr paths below are a
  // fixed example that must be kept in step with them.
  const std::string installed = std::string(InstalledModuleDir()) + "/" + ModuleFileName();
  return ".SH FILES\n"
         ".TP\n" +
         Italic(ModuleFileName()) + "\nThe plug-in module, beside the " + Bold(program) +
         " program: the one a run loads when " + Bold("--module") + " does not name one.\n.TP\n" + Italic(installed) +
         "\nThe plug-in module where an installation puts it, relative to the program's folder " + "(" +
         Italic("/usr/lib/minihost/") + " for " + Italic("/usr/bin/") +
         "): the one a run loads when none lies beside the program.\n";
}

std::string ProgramSynopsis(const CommandLineGrammar& grammar) {
  std::string out = ".SH SYNOPSIS\n" + Bold(grammar.program) + " [" + Italic("OPTIONS") + "] " + Italic("COMMAND") +
                    " [" + Italic("ARGUMENTS") + "]\n";
  // Without .br roff would run the commands' synopses together into one filled paragraph.
  for (const Command& command : grammar.commands) out += ".br\n" + CommandSynopsis(grammar.program, command) + "\n";
  return out;
}

// "minihost: imports ... host." gives the name line "minihost \- imports ... host".
std::string NameLine(const CommandLineGrammar& grammar) {
  std::string summary = grammar.description;
  // The 2 stands for the colon and space after the program's name.
  if (StartsWith(summary, grammar.program + ": ")) summary.erase(0, grammar.program.size() + 2);
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  // Tools such as apropos and whatis expect this form, with \- between the name and the summary.
  return Literal(grammar.program) + " \\- " + Text(summary) + "\n";
}

std::string Examples(const std::string& footer) {
  std::string out;
  // Only the program's own examples come here; a command's stay in its section, written by Notes.
  for (const std::string& paragraph : Paragraphs(footer))
    if (IsExamples(paragraph)) out += ExampleBlock(paragraph);
  return out.empty() ? "" : ".SH EXAMPLES\n" + out;
}

}  // namespace

std::string ManPage(const CommandLineGrammar& grammar, const std::string& version) {
  std::string upper = grammar.program;
  // Changes ASCII letters only, whatever the locale.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // The first line is a roff comment, which is not printed. The date in .TH is left empty, so the
  // text does not depend on the day it is made.
  std::string page = ".\\\" Written by `" + grammar.program +
                     " --generate man` from the option tables that print --help.\n"
                     ".TH " +
                     upper + " 1 \"\" \"" + grammar.program + " " + version + "\" \"User Commands\"\n.SH NAME\n" +
                     NameLine(grammar) + ProgramSynopsis(grammar);
  std::string notes;
  // Exit status and examples have sections of their own further down and would otherwise appear
  // twice.
  for (const std::string& paragraph : Paragraphs(grammar.footer))
    if (!IsExitStatus(paragraph) && !IsExamples(paragraph)) notes += ".PP\n" + Text(paragraph) + "\n";
  page += ".SH DESCRIPTION\n" + Text(grammar.description) + "\n" + notes;
  page += ".SH OPTIONS\nThe program's options, which may stand anywhere on the line:\n";
  for (const Option& option : grammar.options) page += OptionEntry(option);
  page += ".SH COMMANDS\n";
  for (const Command& command : grammar.commands) page += CommandSection(grammar.program, command);
  page += ExitStatusSection(grammar.footer) + OutputNamesSection(grammar) + EnvironmentSection() +
          FilesSection(grammar.program) + Examples(grammar.footer);
  return page;
}
