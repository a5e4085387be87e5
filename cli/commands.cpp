/*
 * Ties each command's name to its help text, option binder, argument check and run function in one
 * table, which the parser and the help both read. CommandTable makes a subcommand from each row
 * and calls the row's binder to fill CommandArgs. The lambdas then pick the command's own record
 * out of those arguments and pass it on.
 */
#include "cli/command.h"

#include "cli/command_options.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/session/session.h"

const std::vector<Command>& Commands() {
  // Built once, on the first call, and const, so pointers to rows stay good afterwards. The rows
  // marked true dereference r.session when run; version and help, marked false, never touch it. A
  // null binder or check means the command has none.
  static const std::vector<Command> commands = {
      {"info", "the header of each AU file, as the plug-in parses it and as the file says it",
       "minihost info tone.au voice.au --json", true, AddInfoOptions, nullptr,
       [](const CommandRun& r) { RunInfo(*r.session, r.args.info, r.out, r.err); }},
      {"import", "read an AU file through the plug-in into a WAV file or raw bytes",
       "minihost import tone.au tone.wav\n"
       "minihost import tone.au - --type wav | sox -t wav - tone.flac\n"
       "minihost import calls/*.au --out-dir wav/ --no-clobber",
       true, AddImportOptions, [](const CommandArgs& a) { CheckImportArgs(a.import); },
       [](const CommandRun& r) { RunImport(*r.session, r.args.import, r.out, r.err); }},
      {"export", "write a sound file as an AU file through the plug-in",
       "minihost export sweep.wav sweep.au --rate keep --channels keep --bits 16\n"
       "minihost export voice.raw voice.au --input s16le,8000,1\n"
       "minihost export prompts/*.wav --out-dir ulaw/ --type ul --jobs 0",
       true, AddExportOptions, [](const CommandArgs& a) { CheckExportArgs(a.exportArgs); },
       [](const CommandRun& r) { RunExport(*r.session, r.args.exportArgs, r.out, r.err); }},
      {"classes", "the classes and interfaces the module declares", "minihost classes", true, nullptr, nullptr,
       [](const CommandRun& r) { RunClasses(*r.session, r.out); }},
      {"registry", "the registry entries of the module and the host", "minihost registry", true, nullptr, nullptr,
       [](const CommandRun& r) { RunRegistry(*r.session, r.out); }},
      {"version", "the versions of this program and the libraries it runs with", "minihost version", false, nullptr,
       nullptr, [](const CommandRun& r) { PrintVersion(r.out); }},
      {"help", "the help of the program or of one command", "minihost help export", false, AddHelpOptions, nullptr,
       [](const CommandRun& r) { r.out << r.table.Help(r.args.help.command); }},
  };
  return commands;
}

// Matches the whole name, case included: "Info" finds nothing. An empty name also gives null,
// which makes CommandTable::Parse build every option table.
const Command* FindCommand(const std::string& name) {
  // Bound by reference, since the address of a copy would dangle after the return.
  for (const Command& command : Commands())
    if (name == command.name) return &command;
  return nullptr;
}
