// The file open and save dialogs, our own: the current folder, its folders (with ".." to go
// up) and its files filtered by a pattern, a name field, and on saving the question whether
// to replace a file that exists. The films screens choose and save films with them.
#pragma once

#include <cstddef>
#include <string>

#include "ui/controls.h"

namespace ui {

enum : unsigned {
    OFN_OVERWRITEPROMPT = 0x00000002,  // saving over a file asks first
    OFN_PATHMUSTEXIST = 0x00000800,    // the chosen file's folder must exist
    OFN_FILEMUSTEXIST = 0x00001000,    // opening needs a file that exists
};

// What the caller asks for and gets back (the handheld's OPENFILENAME, as far as it is used).
struct FileDialog {
    // Pairs of a description and patterns, each part ended by '|' or '\0', as in
    // "Combat films (*.fli)|*.fli|"; several patterns are separated by ';'.
    std::string filter;
    std::string folder;            // where it opens (Windows-1252; '\' or '/'); "" the current
    std::string file;              // in: a proposed name; out: the chosen path
    std::string defaultExtension;  // without the dot, added to a name that has none
    size_t maxLength = 260;        // of the chosen path, its terminator included
    unsigned flags = 0;
    std::string title;  // "" for the language's "Open" / "Save as"
};

// Shows the dialog modally; true with dialog->file set to the chosen path when the user
// confirmed, false (file untouched) when cancelled.
bool GetOpenFileName(WindowHandle owner, FileDialog* dialog);
bool GetSaveFileName(WindowHandle owner, FileDialog* dialog);

enum : int {
    kFileFolderLabel = 1090,
    kFileFolderList = 1091,
    kFileList = 1120,
    kFileName = 1152,
    kFileType = 1089,
    kFileNextType = 1137,
};

}  // namespace ui
