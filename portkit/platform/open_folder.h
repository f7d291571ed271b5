// Opening a folder in the desktop's file manager (SDL_OpenURL with a file URL).
#pragma once

#include <string>

namespace Ship {

// "file://" and the absolute path, with the bytes a URL cannot carry as they
// are (spaces, '#', '%', '?', non-ASCII) written as %XX, so that the file
// manager opens exactly that folder.
std::string FileUrl(const std::string& absolutePath);

// Opens the folder (made absolute against the working folder); false when
// SDL could not hand it to the desktop.
bool OpenFolderInFileManager(const std::string& folder);

}  // namespace Ship
