// A sound's duration as the command line prints it: seconds to the millisecond.
#pragma once

#include <string>

std::string DurationText(double seconds);
