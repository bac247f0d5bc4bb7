#ifndef ZARVIK_SERVER_MODEL_COMMANDS_H
#define ZARVIK_SERVER_MODEL_COMMANDS_H

// The commands that hand the server a model document, and the parts of
// their answers that they share.

#include <iosfwd>
#include <string>

namespace ZOLT {
class TimedAutomataSystem;
}

/// Reads and checks the XML model document `text` into `system` (which the
/// caller owns and passes empty), then writes "ok", the error list, the
/// warning list and ".". Returns whether there was no error. A document
/// that breaks the element structure raises std::runtime_error before
/// anything is written.
bool loadModelAndAnswer(const std::string &text, ZOLT::TimedAutomataSystem &system,
                        std::ostream &out);

/// Writes the process part of a model answer: for each process of the
/// system in order, its name, its template's name, each parameter's name
/// followed by its argument as escaped text (in parameter order), and ".";
/// then the closing ".".
void writeProcesses(std::ostream &out, const ZOLT::TimedAutomataSystem &system);

/// "newXMLSystem2": drops the model checker, reads the document as a text
/// block and answers the diagnostics; with errors, "0" (the previous model
/// stays current). Without errors it builds a model checker over the new
/// model and only then adopts both (deleting the previous model), and
/// answers "1", the variable names, the clock names (the reference clock
/// first, the hidden clock left out) and the process part.
/// The answer is written only once it is complete: a failure (the block cut
/// off by the end of input: ProtocolError "Protocol violation when
/// receiving system"; a broken document; whatever building the model
/// checker throws) is answered by the error alone, and the previous model
/// then stays current.
void handleNewXMLSystem2(std::istream &in, std::ostream &out);

/// "syntaxCheck": reads the document as a text block, checks it on a
/// scratch system and answers the diagnostics, then "0", or "1", two empty
/// word lists and the process part. Touches none of the server's state.
/// Throws ProtocolError "Protocol violation when receiving system" when the
/// block is cut off by the end of input (nothing written then).
void handleSyntaxCheck(std::istream &in, std::ostream &out);

#endif
