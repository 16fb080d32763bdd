#pragma once

#include <string>

// The DOS error code of a failed file operation, from the Linux error number.
int dosErrorCode(int linuxError);

// The DOS error code of a failed open of `path`: DOS tells a missing file (2) from a
// missing folder on the way to it (3), where Linux says ENOENT for both.
int dosOpenErrorCode(int linuxError, const std::string& path);
