#ifndef ZARVIK_SERVER_OPTIONS_H
#define ZARVIK_SERVER_OPTIONS_H

// The client's options: the record every new model checker copies, the three
// option cells the server keeps beside it, the option keys, and the
// "setOptions" and "getOptionsInfo" commands.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "checker/server_options.h"

using checker::ServerOptions;

/// The options handed to every new model checker; changed only by
/// "setOptions".
extern ServerOptions serverOptions;
/// Zone form of the state texts, a ZoneFormat code as the client sent
/// it. Initially the minimal constraint set.
extern int32_t zoneFormat;
/// Stored by "setOptions"; nothing reads it. Initially false.
extern bool normalise;
/// Stored by "setOptions"; nothing reads it. Initially false.
extern bool storeFlag;

/// One option key and its numeric id (0 "order" ... 7 "storeFlag").
struct OptionEntry {
  const char *key;
  int32_t id;
};

/// The entry whose key equals the `length` characters at `key` exactly
/// (case-sensitive, whole key), or null.
/// Expects: `key` points to at least `length` characters.
const OptionEntry *lookupOption(const char *key, std::size_t length);

/// The decimal integer at the start of `text`, read like "%d" of formatted
/// input: leading white space skipped, an optional sign, then digits;
/// whatever follows the digits is ignored.
/// Throws ProtocolError "Bad integer value" when no digit is there or the
/// number does not fit in 32 bits.
/// Expects: `text` is not null and NUL-terminated.
int32_t readInt(const char *text);

/// 'T' or '1' is true, 'F' or '0' false.
/// Throws ProtocolError "Protocol violation: T, F, 0 or 1 expected" for any
/// other character.
bool readBool(char c);

/// Applies one option line "key value" (without its '\n') of a "setOptions"
/// block. An unknown key is ignored. When the value differs from the
/// current one, the model checker is dropped and the value stored.
/// Throws ProtocolError: "Syntax error" for a line longer than 98
/// characters or a key without a value; "Bad integer value",
/// "Protocol violation: T, F, 0 or 1 expected", "Invalid reduction",
/// "Invalid setting for trace option" or "Invalid zone format" for a value
/// the key does not accept. Nothing is stored then.
/// Expects: `line` is not the block's closing ".".
void setOption(const std::string &line);

/// "setOptions": reads option lines from `in` up to a line "." and applies
/// each at once (setOption); then answers "ok" and ".".
/// On a failing line, the rest of the block through its "." line is read and
/// dropped, so the next command is read in step, and the failure is thrown
/// on; the lines before it stay in effect. End of input before the "." is a
/// ProtocolError "Syntax error".
void handleSetOptions(std::istream &in, std::ostream &out);

/// "getOptionsInfo": answers "ok" and the XML description of the options a
/// client offers its user, as one escaped text. Reads nothing.
void handleGetOptionsInfo(std::istream &in, std::ostream &out);

#endif
