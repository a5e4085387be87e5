/*
 * Builds the whole manual page as one roff string from the command grammar, the rule texts and the
 * module's location. ManPage appends the sections in page order, each from a helper that returns
 * finished text, so the helpers share no state. Plain text goes through Text, typed words through
 * Literal and prose with backquotes through Marked, once each: a second pass would escape the
 * backslashes of the first. roff knows a request such as .PP by its place at the start of a line,
 * so text must end with a newline before the next request.
 */
#include "cli/manual/man_page.h"

#include "cli/files/module_location.h"
#include "cli/manual/rules.h"

namespace {

// Text as roff prints it: backslashes escaped, and a line that would start with a
// control character ('.' or '\'') made plain text.
std::string Text(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // \& prints nothing but takes the first place on the line, so ".ul" becomes "\&.ul" and is
    // printed, where roff would otherwise run it as a request.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    // Follows the input character, not what was written for it. The start of the text counts as a
    // line start even when a caller puts it in the middle of a line, where the extra \& has no
    // width.
    lineStart = c == '\n';
  }
  return out;
}

// A word the user types (an option, a command, a value): hyphens are minus signs.
std::string Literal(const std::string& word) {
  std::string out;
  // Text runs first: were the hyphens escaped before it, their backslashes would be turned into
  // \e. "--out-dir" comes out as "\-\-out\-dir".
  for (char c : Text(word)) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

// Both end by going back to roman, not to the font before, so neither can be nested in the other.
std::string Bold(const std::string& word) { return "\\fB" + Literal(word) + "\\fR"; }
std::string Italic(const std::string& word) { return "\\fI" + Literal(word) + "\\fR"; }

// A value's name, in italics, with a place to break the line after each '|' and ','
// (a long list of choices would not fit a line).
std::string ValueWord(const std::string& value) {
  std::string out;
  for (char c : Literal(value)) {
    out += c;
    // \: is a break point without width or hyphen, added after Literal so that its backslash stays
    // an escape: "wav|raw" becomes "wav|\:raw".
    if (c == '|' || c == ',') out += "\\:";
  }
  return "\\fI" + out + "\\fR";
}

// Text whose `backquoted` words are what the user types: those in bold.
std::string Marked(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', start)) {
    const size_t close = text.find('`', open + 1);
    // A backquote without a partner ends the search with start still before it, so the rest of the
    // text, that backquote included, is printed as plain text below.
    if (close == std::string::npos) break;
    out += Text(text.substr(start, open - start)) + Bold(text.substr(open + 1, close - open - 1));
    start = close + 1;
  }
  return out + Text(text.substr(start));
}

std::string Paragraphs(const std::vector<std::string>& paragraphs) {
  std::string out;
  for (const std::string& paragraph : paragraphs) out += ".PP\n" + Marked(paragraph) + "\n";
  return out;
}

// .nf keeps the example line from being filled into its neighbours, and .RS 4 indents it; both are
// undone before the next block, or the rest of the page would stay that way.
std::string ExampleBlock(const std::vector<CommandExample>& examples) {
  std::string out;
  for (const CommandExample& example : examples)
    out += ".PP\n" + Text(example.does) + ":\n.nf\n.RS 4\n" + Literal(example.line) + "\n.RE\n.fi\n";
  return out;
}

// .TP takes the one line after it as the tag, so names and value name are joined into a single
// line: "-v,--verbose" gives both names in bold with ", " between. The long help starts a new
// paragraph with .IP, which keeps the entry's indent where .PP would end it.
std::string OptionEntry(const OptionRecord& option) {
  std::string head;
  for (const std::string& name : option.NameList()) head += (head.empty() ? "" : ", ") + Bold(name);
  const std::string value = option.ShownValueName();
  if (!value.empty()) head += " " + ValueWord(value);
  std::string out = ".TP\n" + head + "\n" + Text(option.help) + "\n";
  if (!option.longHelp.empty()) out += ".IP\n" + Marked(option.longHelp) + "\n";
  if (!option.defaultValue.empty()) out += ".br\nDefault: " + Bold(option.defaultValue) + ".\n";
  return out;
}

// The dots go inside the brackets: an optional repeated operand IN reads "[IN...]", a required one
// "IN...".
std::string ArgumentWord(const OptionRecord& operand) {
  const std::string word = Italic(operand.names) + (operand.IsRepeated() ? "..." : "");
  return operand.required ? word : "[" + word + "]";
}

// Options of category kAlone, --help among them, do not count, so a command that has no others
// shows no [OPTIONS] in its synopsis.
bool HasOptions(const CommandLineGrammar::CommandOptions& command) {
  for (const OptionRecord& option : command.options)
    if (!option.IsOperand() && option.category != OptionCategory::kAlone) return true;
  return false;
}

std::string CommandSynopsis(const std::string& program, const CommandLineGrammar::CommandOptions& command) {
  std::string line = Bold(program) + " " + Bold(command.row->name);
  if (HasOptions(command)) line += " [" + Italic("OPTIONS") + "]";
  for (const OptionRecord& option : command.options)
    if (option.IsOperand()) line += " " + ArgumentWord(option);
  return line;
}

// The command's operands, then its options by category, each category under a heading.
std::string CommandSection(const std::string& program, const CommandLineGrammar::CommandOptions& command) {
  std::string out = ".SS " + Literal(command.row->name) + "\n" + CommandSynopsis(program, command) + "\n.PP\n" +
                    Text(command.row->summary) + ".\n";
  for (const OptionRecord& option : command.options)
    if (option.IsOperand()) out += ".TP\n" + Italic(option.names) + "\n" + Text(option.help) + "\n";
  // Goes by the enum's numeric values, so the order of OptionCategory is the order of the
  // headings, and an option whose category lies outside kInput to kAlone is not printed here.
  for (int category = static_cast<int>(OptionCategory::kInput); category <= static_cast<int>(OptionCategory::kAlone);
       ++category) {
    std::string entries;
    for (const OptionRecord& option : command.options)
      if (static_cast<int>(option.category) == category) entries += OptionEntry(option);
    // A category without options gets no heading.
    if (entries.empty()) continue;
    out += ".PP\n" + std::string(CategoryHeading(static_cast<OptionCategory>(category))) + ":\n" + entries;
  }
  return out + Paragraphs(command.row->notes) + ExampleBlock(command.row->examples);
}

// One entry for each status, then what the statuses have in common.
std::string ExitStatusSection(const CommandLineGrammar& grammar) {
  std::string out = ".SH EXIT STATUS\n";
  for (const ExitStatus& status : grammar.exitStatuses)
    out += ".TP\n" + Bold(std::to_string(status.code)) + "\n" + Text(status.meaning) + ".\n";
  return out + Paragraphs(ExitStatusRules());
}

std::string RulesSectionText(const RulesSection& section) {
  return ".SH " + Literal(section.title) + "\n" + Paragraphs(section.paragraphs);
}

// What each command says of its output argument, after the naming rules.
std::string OutputNamesSection(const CommandLineGrammar& grammar, const RulesSection& rules) {
  // The entries come from operands named exactly "OUT"; an output operand under another name would
  // be missing here, though still listed in its command's section.
  std::string out = RulesSectionText(rules);
  for (const CommandLineGrammar::CommandOptions& command : grammar.commands)
    for (const OptionRecord& option : command.options)
      if (option.IsOperand() && option.names == "OUT")
        out += ".TP\n" + Bold(grammar.program + " " + command.row->name) + " ... " + Italic("OUT") + "\n" +
               Text(option.help) + ".\n";
  return out;
}

std::string EnvironmentSection() {
  // Already roff, not passed through Text: a backslash or a leading period added here has to be
  // escaped by hand.
  return ".SH ENVIRONMENT\n"
         ".TP\n.B TMPDIR\n"
         "The folder of the temporary copy of an input that can be read only once (standard input, a FIFO); "
         "/tmp when unset.\n"
         ".TP\n.B LD_LIBRARY_PATH\n"
         "Followed by the system's loader when a run first needs libsndfile (to read a sound file other than an "
         "AU file) or libsoxr (to change the frame rate).\n";
}

std::string FilesSection(const std::string& program) {
  // The module's name and folder come from the functions the page shares with module_location.h,
  // but the /usr example below is fixed text and does not follow a change of the installed folder.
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
  // Without .br roff would fill all the synopses into one paragraph.
  for (const CommandLineGrammar::CommandOptions& command : grammar.commands)
    out += ".br\n" + CommandSynopsis(grammar.program, command) + "\n";
  return out;
}

// "minihost: imports ... host." gives the name line "minihost \- imports ... host".
std::string NameLine(const CommandLineGrammar& grammar) {
  std::string summary = grammar.description;
  // The two extra characters are the ": " after the name. A description that does not start with
  // the name is kept whole.
  if (summary.compare(0, grammar.program.size() + 2, grammar.program + ": ") == 0)
    summary.erase(0, grammar.program.size() + 2);
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  return Literal(grammar.program) + " \\- " + Text(summary) + "\n";
}

}  // namespace

std::string ManPage(const CommandLineGrammar& grammar, const std::string& version) {
  // Only ASCII letters change, whatever the locale: "minihost" gives the title MINIHOST.
  std::string upper = grammar.program;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  // The first line is a roff comment and does not print. The date argument of .TH is empty, so no
  // build day enters the text. The NAME section has the "name \- summary" form that whatis indexes
  // read.
  std::string page = ".\\\" Written by `" + grammar.program +
                     " --generate man` from the option records that print --help.\n"
                     ".TH " +
                     upper + " 1 \"\" \"" + grammar.program + " " + version + "\" \"User Commands\"\n.SH NAME\n" +
                     NameLine(grammar) + ProgramSynopsis(grammar);
  page += ".SH DESCRIPTION\n" + Text(grammar.description) + "\n" + Paragraphs(grammar.notes);
  page += ".SH OPTIONS\nThe program's options, which may stand anywhere on the line:\n";
  for (const OptionRecord& option : grammar.options) page += OptionEntry(option);
  page += ".SH COMMANDS\n";
  for (const CommandLineGrammar::CommandOptions& command : grammar.commands)
    page += CommandSection(grammar.program, command);
  page += ExitStatusSection(grammar);
  // title is a char pointer, so one side is made a string to compare the text and not the address.
  // The title is the only link to rules.cpp: renamed there alone, the section would still print,
  // but without the commands' OUT entries.
  for (const RulesSection& section : RulesSections())
    page +=
        section.title == std::string("OUTPUT NAMES") ? OutputNamesSection(grammar, section) : RulesSectionText(section);
  page += EnvironmentSection() + FilesSection(grammar.program);
  return page + ".SH EXAMPLES\n" + ExampleBlock(grammar.examples);
}
