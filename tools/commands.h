// The commands of the command line. Each throws CommandError on failure; output that
// is the command's result goes to `out`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class Session;

void RunInfo(Session& session, const std::vector<std::string>& words, std::ostream& out);
void RunImport(Session& session, const std::vector<std::string>& words, std::ostream& out);
void RunExport(Session& session, const std::vector<std::string>& words, std::ostream& out);
void RunClasses(Session& session, const std::vector<std::string>& words, std::ostream& out);
void RunRegistry(Session& session, const std::vector<std::string>& words, std::ostream& out);
