// A source of unknown length that must be read twice (-f auto on a pipe) is first copied to
// an anonymous temporary file in $TMPDIR (or /tmp): O_TMPFILE where the file system has it,
// otherwise mkstemp and an immediate unlink. The copy goes through one fixed buffer, so
// memory stays bounded whatever the length; the file disappears with its descriptor.
#pragma once

#include <memory>
#include <string>

#include "platform/PosixEndpointFile.h"

namespace zv::cli {

// Copies `source` (named `name` in messages) to its end into a new spool file and returns an
// endpoint over it, positioned at its start. nullptr with a one-line reason on a read error,
// a full disk or a folder that takes no files.
std::unique_ptr<PosixEndpointFile> SpoolToTempFile(PosixEndpointFile& source,
                                                   const std::string& name, std::string* error);

// The folder spool files go to.
std::string SpoolFolder();

}  // namespace zv::cli
