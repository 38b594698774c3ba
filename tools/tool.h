// The subcommands of orvex-tool. Each cmd_*.cpp describes its verbs in a VerbTable and
// registers it with ORVEX_TOOL_COMMAND; main dispatches on the first argument, RunVerbs on
// the verb.
//
// Conventions every subcommand keeps: "--help" prints its usage and exits 0; bad input
// prints one line "orvex-tool <cmd>: <what is wrong>" on stderr and exits 2; a failure on
// good input (a file that cannot be written) exits 1.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "render/framebuffer.h"
#include "sim/master.h"

namespace tool {

using Args = std::vector<std::string>;  // the arguments after the subcommand's name

// What a verb is run with.
struct Call {
    Args args;          // the operands after the verb, its options taken out
    bool json = false;  // "--json" was given
    std::map<std::string, std::string> options;  // taken by the option hooks: flag to value

    bool Has(const std::string& flag) const { return options.count(flag) != 0; }
    // The value of an option taken, empty when it was not given.
    std::string Option(const std::string& flag) const;
};

// Takes options out of args into the call: kGoOn, or the exit code to stop with.
constexpr int kGoOn = -1;
using OptionsFn = int (*)(Args& args, Call* call);

constexpr int kAnyCount = 1 << 30;

// One verb of a subcommand.
struct Verb {
    const char* name;   // nullptr: the subcommand has no verbs, its operands follow it
    int minArgs = 0;    // operands after the verb
    int maxArgs = 0;    // kAnyCount: no limit
    bool json = false;  // "--json" is taken from its operands
    int (*run)(const Call& call) = nullptr;
    const char* usage = nullptr;  // after "orvex-tool "; nullptr: the table's moreUsage shows it
    const char* arity = "";       // the line for a wrong count of operands; %s is the verb
    OptionsFn options = nullptr;  // the verb's own options, taken before the count
};

struct VerbTable {
    const char* command;
    std::vector<Verb> verbs;
    const char* about = "";        // printed after the usage lines
    const char* noVerb = "";       // the line when no verb is given
    const char* unknownVerb = "";  // the line for a verb not in the table; %s is the verb
    OptionsFn before = nullptr;    // the subcommand's options, taken before the verb is found
    void (*moreUsage)() = nullptr;  // printed after about
};

// Prints the usage on "--help" (exit 0); finds the verb, takes its options and "--json",
// refuses a wrong count of operands with the verb's line (exit 2), and runs it.
int RunVerbs(const VerbTable& table, const Args& args);

struct Command {
    const char* name;
    const char* summary;  // one line for the overview
    const VerbTable* table;
};

// Registers at static-initialisation time; the list is sorted by name when printed.
struct Registrar {
    Registrar(const char* name, const char* summary, const VerbTable& table);
};

std::vector<Command>& Commands();

// Prints "orvex-tool <command>: <message>" on stderr and returns 2, for bad input.
int UsageError(const char* command, const std::string& message);

// Prints "orvex-tool <command>: <message>" on stderr and returns 1, for failures.
int Failure(const char* command, const std::string& message);

// Removes every occurrence of `flag` (such as "--json") from args; true if there was one.
bool TakeFlag(Args& args, const char* flag);

// The picture verbs shared by "obj render" and "img png" (cmd_render.cpp): args are those
// after the verb; errors are reported under `command`.
int RenderObjectToPng(const char* command, const Args& args);
int RenderImageToPng(const char* command, const Args& args);
void PrintObjectRenderUsage();  // the usage lines of "obj render"
void PrintImagePngUsage();      // and of "img png"

// A host for simulation windows whose every painted frame with a number that is a multiple
// of `every` is drawn and written as DIR/frame-NNNNN.png (cmd_frames.cpp); the others only
// do their frame work. For orvex-tool sim --frames and film render; it restarts the count.
// Which painted frames are drawn: those of mission times fromMs ... toMs (-1: no bound), and
// drawn as the mission showed them when flown (without the film player's overlay) or not.
struct FrameChoice {
    int64_t fromMs = -1, toMs = -1;
    bool asFlown = false;
};
sim::SimHost FramePicturesHost(const std::string& folder, int every, const FrameChoice& choice = {});
// The same, each frame drawn handed to `sink` (a FrameWidth() x FrameHeight() buffer).
using FrameSink = void (*)(const render::FrameBuffer& fb, const sim::Universe& universe, void* context);
sim::SimHost FrameSinkHost(FrameSink sink, void* context, int every, const FrameChoice& choice = {});
int FrameWidth();
int FrameHeight();
// A host whose every painted frame is drawn into a view-sized buffer and not kept (timedemo).
sim::SimHost FrameDrawingHost();

}  // namespace tool

#define ORVEX_TOOL_CONCAT2(a, b) a##b
#define ORVEX_TOOL_CONCAT(a, b) ORVEX_TOOL_CONCAT2(a, b)
#define ORVEX_TOOL_COMMAND(name, summary, table) \
    static ::tool::Registrar ORVEX_TOOL_CONCAT(registrar_, __LINE__)(name, summary, table)
