/*
 * Maps errno values to DOS codes through a fixed switch. A failed open goes through
 * dosOpenErrorCode first, which asks the file system which of two codes an ENOENT means and hands
 * other errors on to dosErrorCode.
 */
#include "shipfly/dos_error_codes.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

constexpr int fileNotFound = 2;
constexpr int pathNotFound = 3;
constexpr int tooManyOpenFiles = 4;
constexpr int accessDenied = 5;
constexpr int invalidHandle = 6;
constexpr int insufficientMemory = 8;
// Errors the device itself reports come as 150 plus the device's code.
constexpr int driveNotReady = 152;
constexpr int readFault = 161;
constexpr int generalFailure = 162;

bool isFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int dosErrorCode(int linuxError) {
  switch (linuxError) {
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return pathNotFound;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidHandle;
    case ENOMEM:
      return insufficientMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return driveNotReady;
    case EIO:
      return readFault;  // the program only ever reads
    default:
      return generalFailure;
  }
}

int dosOpenErrorCode(int linuxError, const std::string& path) {
  if (linuxError != ENOENT) return dosErrorCode(linuxError);
  const auto slash = path.rfind('/');
  // Without a folder part, or with only the root before the name, no folder can be missing, so it
  // is the file.
  if (slash == std::string::npos || slash == 0) return fileNotFound;
  // For "a/b/c.bmp" the folder "a/b" is looked up: 2 if it exists, 3 if not.
  return isFolder(path.substr(0, slash)) ? fileNotFound : pathNotFound;
}
