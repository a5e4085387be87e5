/*
 * Builds option records and derives from them the texts that are shown. The makers are layered:
 * Choice and OptionalValue start from Value, which starts from Flag, and each then sets the fields
 * that mark its own shape. ShownValueName later tells the shapes apart by which of those fields
 * are empty.
 */
#include "cli/base/option_record.h"

#include <utility>

// Splits at commas and drops empty pieces, so empty names give an empty list.
std::vector<std::string> OptionRecord::NameList() const {
  std::vector<std::string> list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    if (end > start) list.push_back(names.substr(start, end - start));
    // With "-t,--type" start goes 0, 3, 10; 10 is past the size of 9, which ends the loop.
    start = end + 1;
  }
  return list;
}

std::string OptionRecord::ShownValueName() const {
  // Tested first, because a record with an optional value normally has a valueName too: "DB" gives
  // "[=DB]".
  if (!valueAlone.empty()) return "[=" + valueName + "]";
  if (!valueName.empty() || choices.empty()) return valueName;
  std::string text;
  for (const std::string& choice : choices) text += (text.empty() ? "" : "|") + choice;
  return text;
}

const char* CategoryHeading(OptionCategory category) {
  switch (category) {
    case OptionCategory::kOperand: return "Operands";
    case OptionCategory::kInput: return "Input";
    case OptionCategory::kOutput: return "Output";
    case OptionCategory::kSound: return "Sound";
    case OptionCategory::kBatch: return "Many files";
    case OptionCategory::kReport: return "Report";
    case OptionCategory::kProgram: return "Program";
    case OptionCategory::kAlone: return "Help";
    // No default label, so that a compiler can warn of a category without a case.
    case OptionCategory::kHidden: break;
  }
  return "";
}

OptionRecord Operand(const std::string& name, OptionTarget target, const std::string& help, bool required) {
  OptionRecord record;
  record.names = name;
  record.help = help;
  record.category = OptionCategory::kOperand;
  record.required = required;
  record.target = std::move(target);
  return record;
}

OptionRecord Flag(const std::string& names, bool* target, const std::string& help, OptionCategory category) {
  OptionRecord record;
  record.names = names;
  record.help = help;
  record.category = category;
  record.target = target;
  return record;
}

OptionRecord Value(const std::string& names, const std::string& valueName, OptionTarget target, const std::string& help,
                   OptionCategory category) {
  OptionRecord record = Flag(names, nullptr, help, category);
  record.valueName = valueName;
  // Replaces the null bool pointer Flag stored; while that stays, IsFlag() answers true.
  record.target = std::move(target);
  return record;
}

OptionRecord Choice(const std::string& names, const std::vector<std::string>& choices, OptionTarget target,
                    const std::string& help, OptionCategory category) {
  // The empty valueName makes ShownValueName join the choices instead.
  OptionRecord record = Value(names, "", std::move(target), help, category);
  record.choices = choices;
  return record;
}

OptionRecord OptionalValue(const std::string& names, const std::string& valueName, const std::string& valueAlone,
                           OptionTarget target, const std::string& help, OptionCategory category) {
  OptionRecord record = Value(names, valueName, std::move(target), help, category);
  record.valueAlone = valueAlone;
  return record;
}
