// Build step: compiles foundation/strings.tsv into a C++ table of Windows-1252 texts.
// Usage: orvex_strings_gen SOURCE.tsv OUTPUT.cpp   (exit 1 with a message on a bad table)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/gen/string_table_source.h"

namespace {

std::string Escape(const std::string& text) {
    std::string out;
    char buffer[8];
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            // Octal, so that a following digit or letter never joins the escape ('?' too,
            // so that no trigraph forms).
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvex_strings_gen SOURCE.tsv OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orvex_strings_gen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::vector<foundation::strings_source::Text> texts;
    std::string error;
    if (!foundation::strings_source::ParseStringTable(source.str(), nullptr, &texts, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from foundation/strings.tsv by orvex_strings_gen; do not edit.\n"
           "#include \"foundation/strings.h\"\n\n"
           "namespace foundation::detail {\n\n"
           "extern const StringEntry kStringTable[];\n"
           "extern const size_t kStringTableSize;\n\n"
           "const StringEntry kStringTable[] = {\n";
    for (const auto& t : texts) out << "    {" << t.id << ", \"" << Escape(t.text) << "\"},\n";
    out << "};\n\nconst size_t kStringTableSize = " << texts.size() << ";\n\n"
        << "}  // namespace foundation::detail\n";
    // Rewrite only on a change, so an unchanged table does not rebuild its users.
    std::string text = out.str();
    std::ifstream old(argv[2], std::ios::binary);
    std::stringstream oldText;
    if (old) oldText << old.rdbuf();
    if (old && oldText.str() == text) return 0;
    old.close();
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::fprintf(stderr, "orvex_strings_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
