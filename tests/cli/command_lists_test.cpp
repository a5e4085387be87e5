// The lists of commands that people keep by hand agree with the table: README's tour,
// the list in docs/command-line.md and CONTRIBUTING's tree name every command and no
// other, and each command has the folder the tree says it has.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli/command.h"

namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(MINIHOST_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The part of text from the first line that holds start to the first line after it
// that holds end (or the end of text).
std::string Between(const std::string& text, const std::string& start, const std::string& end) {
  const size_t from = text.find(start);
  if (from == std::string::npos) return "";
  const size_t to = text.find(end, from + start.size());
  return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The words of text in backquotes, with a trailing '/' dropped (`info/`).
std::set<std::string> Quoted(const std::string& text) {
  std::set<std::string> words;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string word = text.substr(open + 1, close - open - 1);
    if (!word.empty() && word.back() == '/') word.pop_back();
    words.insert(word);
    open = close + 1;
  }
  return words;
}

std::set<std::string> TableNames() {
  std::set<std::string> names;
  for (const Command* command : Commands()) names.insert(command->name);
  return names;
}

std::string Listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

TEST(CommandLists, ReadmesTourNamesEveryCommand) {
  const std::string tour = Between(ReadSource("README.md"), "## A tour of the command line", "\n```\n\n");
  ASSERT_FALSE(tour.empty());
  // "minihost info FILE...", "minihost classes | registry": the words after the
  // program's name and after each bar.
  std::set<std::string> named;
  std::istringstream lines(tour);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("minihost ", 0) != 0) continue;
    std::istringstream words(line.substr(9));
    std::string word;
    words >> word;
    named.insert(word);
    while (words >> word)
      if (word == "|" && words >> word) named.insert(word);
  }
  EXPECT_EQ(Listed(named), Listed(TableNames()));
}

TEST(CommandLists, TheCommandLineDocListsEveryCommand) {
  const std::string list = Between(ReadSource("docs/command-line.md"), "takes a command and its files:", ".");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(Listed(Quoted(list)), Listed(TableNames()));
}

TEST(CommandLists, ContributingsTreeGivesEveryCommandItsFolder) {
  const std::string tree = Between(ReadSource("CONTRIBUTING.md"), "one folder per command (", ")");
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(Listed(Quoted(tree)), Listed(TableNames()));
  for (const std::string& name : TableNames()) {
    struct stat folder {};
    EXPECT_EQ(stat((std::string(MINIHOST_SOURCE_DIR) + "/cli/" + name).c_str(), &folder), 0) << name;
    EXPECT_TRUE(S_ISDIR(folder.st_mode)) << name;
  }
}

}  // namespace
