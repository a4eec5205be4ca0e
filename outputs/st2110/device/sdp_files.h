// Where an output's SDP files go and how they are written, so that no other
// user of the machine can read them from a link or redirect them: a folder of
// this user's own, created private and checked before each write, and each
// file written beside its target and renamed into place without following a
// link. A file is named after the output and its essence, so each Start
// rewrites the same files instead of adding new ones.
#pragma once

#include <string>

namespace kestrum::st2110 {

// $XDG_RUNTIME_DIR/kestrum-sdp where that is set, else /tmp/kestrum-sdp-<uid>.
std::string DefaultSdpFolder();

// "output<index>-<essence>.sdp": the same name at every Start of the output.
std::string SdpFileName(int listIndex, const std::string& essence);

// Writes `text` to `folder`/`name`. The folder is made (mode 0700) when it
// does not exist; it must be a directory, not a symbolic link, owned by this
// user and writable by no one else. The text goes to a new file beside the
// target (created exclusively, never through a link) and is renamed over it.
// Empty when written; otherwise one line that says why not.
std::string WriteSdpFile(const std::string& folder, const std::string& name, const std::string& text);

}  // namespace kestrum::st2110
