// The subcommands of orvex-tool. Each cmd_*.cpp registers its subcommand with
// ORVEX_TOOL_COMMAND; main dispatches on the first argument.
//
// Conventions every subcommand keeps: "--help" prints its usage and exits 0; bad input
// prints one line "orvex-tool <cmd>: <what is wrong>" on stderr and exits 2; a failure on
// good input (a file that cannot be written) exits 1.
#pragma once

#include <string>
#include <vector>

#include "sim/master.h"

namespace tool {

using Args = std::vector<std::string>;  // the arguments after the subcommand's name
using CommandFn = int (*)(const Args& args);

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    CommandFn run;
};

// Registers at static-initialisation time; the list is sorted by name when printed.
struct Registrar {
    Registrar(const char* name, const char* summary, CommandFn run);
};

std::vector<Command>& Commands();

// Prints "orvex-tool <command>: <message>" on stderr and returns 2, for bad input.
int UsageError(const char* command, const std::string& message);

// Prints "orvex-tool <command>: <message>" on stderr and returns 1, for failures.
int Failure(const char* command, const std::string& message);

// True when args holds "--help" (then the caller prints its usage).
bool WantsHelp(const Args& args);

// Removes every occurrence of `flag` (such as "--json") from args; true if there was one.
bool TakeFlag(Args& args, const char* flag);

// The picture verbs shared by "obj render" and "img png" (cmd_render.cpp): args are those
// after the verb; errors are reported under `command`.
int RenderObjectToPng(const char* command, const Args& args);
int RenderImageToPng(const char* command, const Args& args);
void PrintRenderUsage();

// A host for simulation windows whose every painted frame with a number that is a multiple
// of `every` is drawn and written as DIR/frame-NNNNN.png (cmd_frames.cpp); the others only
// do their frame work. For orvex-tool sim --frames and film render; it restarts the count.
sim::SimHost FramePicturesHost(const std::string& folder, int every);
// A host whose every painted frame is drawn into a view-sized buffer and not kept (timedemo).
sim::SimHost FrameDrawingHost();

}  // namespace tool

#define ORVEX_TOOL_CONCAT2(a, b) a##b
#define ORVEX_TOOL_CONCAT(a, b) ORVEX_TOOL_CONCAT2(a, b)
#define ORVEX_TOOL_COMMAND(name, summary, fn) \
    static ::tool::Registrar ORVEX_TOOL_CONCAT(registrar_, __LINE__)(name, summary, fn)
