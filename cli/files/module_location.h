// Where the program finds the plug-in module: its file name, the folder an installation
// puts it in, and the path loaded when --module is not given.
#pragma once

#include <string>

// The module's file name (au_plugin.so, au_plugin.dll), and the folder an installation
// puts it in, relative to the program's folder ("../lib/minihost").
const char* ModuleFileName();
const char* InstalledModuleDir();
// The module the program loads when --module is not given: the file beside the
// running program, else the one in InstalledModuleDir(). Where neither is there, the
// one beside, and *alsoLookedIn (if given) is set to the other.
std::string DefaultModulePath(const char* argv0, std::string* alsoLookedIn = nullptr);
