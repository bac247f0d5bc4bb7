#ifndef ZARVIK_SERVER_VERSION_H
#define ZARVIK_SERVER_VERSION_H

#include <iosfwd>
#include <string>

/// "ZARVIK version <release>, <Mon> <year> -- server.", with the release
/// name, build month and build year this server was built with.
std::string versionText();

/// "version": answers "ok" and versionText() as one escaped text. Reads
/// nothing.
void handleVersion(std::istream &in, std::ostream &out);

#endif
