// What the command line asks of each command, as its options fill it in
// (cli/command_options.cpp). A field keeps its initial value when the option is not
// given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/files/raw_input_format.h"

struct GlobalArgs {
  std::string modulePath;  // empty: DefaultModulePath (cli/session/session.h)
  bool quiet = false;
  bool strict = false;   // refuse damaged input instead of reading what it holds
  std::string generate;  // hidden: "man" or "complete-bash", written from the tables
};

struct InfoArgs {
  std::vector<std::string> files;
  bool json = false;
};

// What the converting commands take besides their own options: the operands after
// IN OUT, and how a run of several files goes.
struct BatchArgs {
  std::vector<std::string> more;  // operands after OUT: inputs, with --out-dir
  std::string outDir;             // with it, every operand is an input
  int32_t jobs = 1;               // worker processes; 0: one per processor
  bool noClobber = false;         // an existing output is left as it is
};

struct ImportArgs {
  std::string in;
  std::string out;
  std::string receptor = "stream";
  std::string mode = "decoded";
  std::string type;   // "wav" or "raw"; empty: OUT's name decides
  RawInput rawInput;  // --input given (its type set): IN holds headerless sound of this shape
  BatchArgs batch;
};

// A frame rate or channel count for an export: the writer's default, the source's
// own ("keep"), or a number.
struct ShapeChoice {
  enum class Kind { kWriterDefault, kKeep, kValue };
  Kind kind = Kind::kWriterDefault;
  int32_t value = 0;
};

struct ExportArgs {
  std::string in;
  std::string out;
  ShapeChoice rate;
  ShapeChoice channels;
  int32_t bits = 0;        // 0: not given
  std::string compressor;  // empty: not given
  std::string type;        // "au", "ul" or "al"; empty: OUT's name decides
  std::string encoding;    // -e, sox's name of the encoding; empty: not given
  std::string quality;     // --quality q|l|m|h|v; empty: not given
  bool dither = false;     // triangular dither where samples are narrowed
  RawInput rawInput;       // --input given (its type set): IN holds headerless samples of this shape
  BatchArgs batch;
};

struct HelpArgs {
  std::string command;  // empty: the whole program
};

// Everything a line asks, whichever command it names.
struct CommandArgs {
  GlobalArgs global;
  bool versionAsked = false;  // --version
  InfoArgs info;
  ImportArgs import;
  ExportArgs exportArgs;
  HelpArgs help;
};
