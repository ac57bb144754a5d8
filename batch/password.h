#pragma once
// The password of the batch run: from the environment variable, or a line of standard input
// (--password-stdin), asked for without echo when that input is a terminal.
#include "batch/batchoptions.h"
#include "batch/batchrun.h"

#include <optional>
#include <QIODevice>
#include <QString>

namespace exam::batch {

// The password, or nothing when none was given: standard input closed or empty (no line at all),
// or the variable unset or empty. An empty line is an empty password. The prompt goes where the
// person typing sees it: standard error when that is a terminal, else standard output when that
// one is (the errors redirected to a file must not take the prompt with them).
std::optional<QString> readPassword(const BatchOptions &options,
                                    const BatchEnvironment &environment, QIODevice &input,
                                    QIODevice &output, QIODevice &errors);

} // namespace exam::batch
