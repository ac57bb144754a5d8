/*
 * Finds the login password, either from EXAM_ASSISTANT_PASSWORD or, with --password-stdin, from
 * the first line of the input device, and returns nullopt when there is none. When the input is a
 * terminal, it prompts for the password, turns echo off while the line is read and then writes the
 * newline that the hidden Enter did not show.
 */
#include "batch/password.h"

#include "batch/batchtexts.h"

namespace exam::batch {

std::optional<QString> readPassword(const BatchOptions &options,
                                    const BatchEnvironment &environment, QIODevice &input,
                                    QIODevice &output, QIODevice &errors)
{
    // Without --password-stdin the input is never read; an unset and an empty variable both give
    // nullopt.
    if (!options.passwordFromInput) {
        if (!environment.passwordVariable || environment.passwordVariable->isEmpty())
            return std::nullopt;
        return environment.passwordVariable;
    }
    const bool prompt = environment.inputIsTerminal;
    // The prompt goes to standard error unless standard output is the only terminal, so output
    // redirected to a file never receives it.
    QIODevice &screen =
        environment.errorsIsTerminal || !environment.outputIsTerminal ? errors : output;
    if (prompt) {
        screen.write(texts::PasswordPrompt.toUtf8());
        if (environment.setInputEcho)
            environment.setInputEcho(false);
    }
    QByteArray line = input.readLine();
    if (prompt) {
        if (environment.setInputEcho)
            environment.setInputEcho(true);
        screen.write("\n");
    }
    // An empty read means the input was closed or empty; a bare Enter reads as "\n" and so yields
    // an empty password rather than nullopt.
    if (line.isEmpty())
        return std::nullopt;
    // Strips LF and CR LF endings; for example, "abc\r\n" becomes "abc".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A line typed at a terminal goes through the terminal's decoder when one is given; piped
    // input is always read as UTF-8.
    return prompt && environment.decodeTypedLine ? environment.decodeTypedLine(line)
                                                 : QString::fromUtf8(line);
}

} // namespace exam::batch
