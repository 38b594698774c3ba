// orvex-tool: the command-line tools for the game's files.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/headless.h"
#include "tools/tool.h"

namespace tool {

// The list is a static inside the function, created on first use, so a Registrar constructed
// during static initialisation finds it ready whatever order the files are initialised in.
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

// Only the address of the table is kept, so the table must outlive the list.
Registrar::Registrar(const char* name, const char* summary, const VerbTable& table) {
    Commands().push_back({name, summary, &table});
}

// Returns exit status 2, as main does for a missing or unknown command; Failure returns 1, which
// lets scripts tell the two apart.
int UsageError(const char* command, const std::string& message) {
    std::fprintf(stderr, "orvex-tool %s: %s\n", command, message.c_str());
    return 2;
}

int Failure(const char* command, const std::string& message) {
    std::fprintf(stderr, "orvex-tool %s: %s\n", command, message.c_str());
    return 1;
}

bool TakeFlag(Args& args, const char* flag) {
    auto end = std::remove(args.begin(), args.end(), std::string(flag));
    // std::remove only moves the kept arguments forward, so the flag was present if the new end
    // differs from the old. This must be read before erase invalidates the iterators.
    bool found = end != args.end();
    args.erase(end, args.end());
    return found;
}

std::string Call::Option(const std::string& flag) const {
    auto it = options.find(flag);
    return it == options.end() ? std::string() : it->second;
}

namespace {

std::string WithVerb(const char* line, const std::string& verb) {
    std::string s = line;
    size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, verb);
    return s;
}

void PrintUsage(const VerbTable& table) {
    const char* lead = "Usage: ";
    for (const Verb& v : table.verbs) {
        // A verb without a usage line stays out of the help. The first line printed gets "Usage:
        // ", later ones seven spaces to align with it.
        if (!v.usage) continue;
        std::printf("%sorvex-tool %s\n", lead, v.usage);
        lead = "       ";
    }
    std::fputs(table.about, stdout);
    if (table.moreUsage) table.moreUsage();
}

}  // namespace

int RunVerbs(const VerbTable& table, const Args& given) {
    // --help wins wherever it stands, before any hook runs or an argument is checked.
    if (std::find(given.begin(), given.end(), "--help") != given.end()) {
        PrintUsage(table);
        return 0;
    }
    Args args = given;
    Call call;
    if (table.before) {
        // Any result other than kGoOn ends the command with that value as its exit status.
        int stop = table.before(args, &call);
        if (stop != kGoOn) return stop;
    }
    const Verb* verb = nullptr;
    std::string name;
    // A first verb without a name means the command has no verbs, so the arguments stay whole.
    if (!table.verbs.empty() && !table.verbs[0].name) {
        verb = &table.verbs[0];
    } else {
        if (args.empty()) return UsageError(table.command, table.noVerb);
        name = args[0];
        args.erase(args.begin());
        for (const Verb& v : table.verbs)
            if (v.name && name == v.name) verb = &v;
        if (!verb) return UsageError(table.command, WithVerb(table.unknownVerb, name));
    }
    if (verb->options) {
        int stop = verb->options(args, &call);
        if (stop != kGoOn) return stop;
    }
    // Removed before the count below: with maxArgs 1, "a --json" passes. For a verb without JSON
    // output the flag stays and counts as an argument.
    if (verb->json && TakeFlag(args, "--json")) call.json = true;
    if (int(args.size()) < verb->minArgs || int(args.size()) > verb->maxArgs)
        return UsageError(table.command, WithVerb(verb->arity, name));
    call.args = std::move(args);
    return verb->run(call);
}

}  // namespace tool

namespace {

void PrintHelp() {
    std::printf("Usage: orvex-tool <command> [arguments]   (orvex-tool <command> --help)\n\n"
                "Commands:\n");
    // A copy, so sorting for display leaves the registration order alone.
    auto commands = tool::Commands();
    std::sort(commands.begin(), commands.end(),
              [](const tool::Command& a, const tool::Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : commands) std::printf("  %-10s %s\n", c.name, c.summary);
    std::printf("\nOptions:\n  --help     show this help\n  --version  show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Prints the same help as --help, but returns 2 because no command was given.
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("orvex-tool %s\n", ORVEX_VERSION);
        return 0;
    }
    // Tools run on the headless backend; a failure shown in a box also reaches stderr.
    platform::headless::EchoMessageBoxes(true);
    for (const auto& c : tool::Commands()) {
        if (first == c.name) return tool::RunVerbs(*c.table, tool::Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "orvex-tool: unknown command '%s' (try --help)\n", first.c_str());
    return 2;
}
