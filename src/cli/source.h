#pragma once
// Turns a SOURCE argument of tovimar-cli into a loaded schema model. This is the one place
// that knows the forms a SOURCE may take; every command that reads a schema goes through it.
#include "schema/model.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class Progress;

// The forms of SOURCE, for the help texts (one line per form, indented by two blanks).
QString SourceFormsHelp();

enum class SourceKind { Snapshot, Script, Server, Unknown };
// Which form a SOURCE argument has.
SourceKind SourceKindOf(const QString& source);

// Schema cache use for the live servers and scripts loaded afterwards (--use-cache,
// --create-cache): a snapshot in the Schemas folder is read instead of the catalog while the
// database's fingerprint still matches, and written after a load from the catalog.
void SetSchemaCacheUse(bool useCache);
void SetSchemaCacheCreate(bool createCache);

// The side a SOURCE argument stands for: it chooses the environment variable a live server's
// password may come from.
enum class SourceSide { Source, Destination };

// The environment variable that holds the password of a side's live server:
// TOVIMAR_SOURCE_PASSWORD or TOVIMAR_DEST_PASSWORD.
const char* PasswordVariable(SourceSide side);

// The argument as it may be shown: a password in an address ("scheme://user:password@..."),
// also one with a mistyped scheme or none, is replaced by "***".
QString MaskedSource(const QString& source);

// Holds the models of one command and, when the command ends, closes their connections but
// leaves the models themselves to the end of the process: freeing a large model object by object
// takes a good share of a comparison's time, while the system takes all the memory back at once
// when the process exits. A simulated server behind a model's connection is left with it. The
// models stay reachable, so a leak checker does not report them.
class ModelsUntilExit {
public:
    ModelsUntilExit() = default;
    ModelsUntilExit(const ModelsUntilExit&) = delete;
    ModelsUntilExit& operator=(const ModelsUntilExit&) = delete;
    ~ModelsUntilExit();
    Tovimar_Database& Keep(std::unique_ptr<Tovimar_Database> db);

private:
    std::vector<std::unique_ptr<Tovimar_Database>> models_;
};

// Loads the schema named by source. Throws TovimarException when it cannot be loaded,
// CliUsageError when the argument has none of the known forms, OperationAborted when the user
// cancelled through progress. A script source is loaded from a simulated server that stays
// alive with the model's connection; a live server's model keeps its connection too. A live
// server's address that names a user without a password takes it from the side's environment
// variable, else asks for it without echo when stdin is a terminal, else uses none.
std::unique_ptr<Tovimar_Database> LoadSource(const QString& source, Progress& progress,
                                             SourceSide side = SourceSide::Source);

// LoadSource of the Source and then of the Destination, with the same errors; two snapshot
// files are read at the same time on two threads, the side `aside` on the second one. Memory
// that thread allocates serves only that thread once freed: the side the caller frees early
// is better read on the calling thread.
std::pair<std::unique_ptr<Tovimar_Database>, std::unique_ptr<Tovimar_Database>> LoadSourcePair(
    const QString& source, const QString& dest, Progress& progress, SourceSide aside = SourceSide::Destination);
