// The commands of qvxhost, one file each (cmd_NAME.cpp), listed in the
// table in qvxhost.cpp. A command gets its own name as argv[0] and the
// arguments after it, and returns the exit status; it reports failure by
// throwing (UsageError: exit 2, any other exception: exit 1), and main
// prints the one-line message.
#pragma once

namespace qvxhost {

int RunInfo(int argc, char** argv);
int RunRender(int argc, char** argv);
int RunPlot(int argc, char** argv);
int RunBench(int argc, char** argv);
int RunEditor(int argc, char** argv);

}  // namespace qvxhost
